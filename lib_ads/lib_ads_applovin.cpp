/*
 * Forwards interstitial and rewarded-video requests to a native plugin, and does no more than log
 * them where the constructor obtained no plugin. Control starts at init, which hands the plugin
 * the consent values and then calls listen(), the way back for results; the mapping built here
 * translates those results. Loading and showing are separate calls. A rewarded show asks for
 * readiness first, while an interstitial show is passed on without asking.
 */
#include "lib_ads/lib_ads_applovin.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "engine/display.hpp"
#include "lib_ads/adapter_backend.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// Starts from the standard table and adjusts it. The banner rows go because operations() offers no
// banner; the added clicked row has an analytics name but neither an action nor a success value.
native_event_mapping applovin_mapping() {
  native_event_mapping m = native_event_mapping::standard();
  for (const char* status : {"loaded", "noads", "clicked"}) m.remove("banner", status);
  m.rename("interstitial", "opened", "displayed");
  m.remove("rewardedVideo", "show_video_aborted").remove("rewardedVideo", "left_app");
  m.add({"rewardedVideo", "clicked", "rewarded_clicked", std::nullopt, std::nullopt});
  return m;
}

}  // namespace

lib_ads_applovin::lib_ads_applovin(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"applovin", "ApplovinEvent", ""}, applovin_mapping()) {
  // Elsewhere plugin_ stays null: the methods below still write their debug and analytics entries
  // but call nothing native.
  if (enterprise_plugin_store(app, utils)) plugin_ = require_plugin();
}

std::uint32_t lib_ads_applovin::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_rewarded_video | ad_operation::is_rewarded_video_ready |
         ad_operation::show_rewarded_video;
}

void lib_ads_applovin::set_test_mode(bool on) {
  // The method counts as optional, so a plugin that does not offer it is left alone.
  if (plugin_ && plugin_->offers("set_test_mode")) plugin_->call("set_test_mode", {on});
}

void lib_ads_applovin::init(const engine::Value&) {
  debug("init");
  // A repeated call ends here, which keeps the plugin from being started twice and listen() from
  // running twice.
  if (initialized) return;
  log_action("init");
  initialized = true;
  if (plugin_) {
    plugin_->call("init", {utils_.gdpr_consent, utils_.gdpr_request});
    set_test_mode(app_.settings().ads_test_mode);
  }
  listen();
}

// The zone is optional: without one the plugin gets no value.
void lib_ads_applovin::load_interstitial(const hook& h) {
  debug("load_interstitial");
  log_action("interstitial_load");
  if (plugin_) plugin_->call("load_interstitial", {h.sid});
}

void lib_ads_applovin::load_rewarded_video(const hook& h) {
  debug("load_rewarded_video");
  log_action("rewarded_load");
  if (plugin_) plugin_->call("load_video", {h.sid});
}

void lib_ads_applovin::show_interstitial(const hook&) {
  debug("show_interstitial");
  log_action("interstitial_show");
  if (plugin_) plugin_->call("show_interstitial");
}

bool lib_ads_applovin::is_rewarded_video_ready(const hook&) {
  const bool ready = plugin_answer(plugin_, "is_video_loaded");
  debug("is_rewarded_video_ready: " + flag_text(ready));
  return ready;
}

void lib_ads_applovin::show_rewarded_video(const hook&) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // Leaving before the readiness question keeps the "not ready" message for the case where a
  // plugin exists.
  if (!plugin_) return;
  if (is_rewarded_video_ready()) plugin_->call("show_video");
  else debug("Rewarded not ready");
}

std::shared_ptr<engine::Group> lib_ads_applovin::test(double x, double y) {
  const engine::Value params = test_params();
  // Both hooks are copied into the button callbacks, which run after this function has returned.
  const hook interstitial = hook_from_record(params["interstitial_params"]);
  const hook rewarded = hook_from_record(params["rewarded_video_params"]);
  auto panel = test_panel(
      x, y,
      {
          {{"Init", [this] { init(); }}},
          {{"Load interstitial", [this, interstitial] { load_interstitial(interstitial); }},
           {"Show interstitial", [this] { show_interstitial(); }},
           {"is Interstitial Ready",
            [this] { debug("interstitial ready: " + flag_text(plugin_answer(plugin_, "is_interstitial_loaded"))); }}},
          {{"Load interstitial NO zone", [this] { load_interstitial(); }}},
          {{"Load Rewarded", [this, rewarded] { load_rewarded_video(rewarded); }},
           {"Show Rewarded", [this] { show_rewarded_video(); }},
           {"is Rewarded Ready", [this] { is_rewarded_video_ready(); }}},
          {{"Load Rewarded NO zone", [this] { load_rewarded_video(); }}},
          {{"Test mode on", [this] { set_test_mode(true); }}, {"Test mode off", [this] { set_test_mode(false); }}},
      });
  // This panel's first button stands at the top of the group, not 15 below it.
  constexpr double kFirst = 15;
  // Each child moves by the same amount, so the gaps between rows stay: a button at y 15 goes to
  // 0, one at 60 to 45.
  for (const auto& button : panel->children()) button->y -= kFirst;
  return panel;
}

}  // namespace ads
