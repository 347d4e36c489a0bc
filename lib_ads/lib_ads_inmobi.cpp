/*
 * Runs InMobi ads over a plugin that the constructor fetches only where the store and build allow
 * it. init() starts the SDK with an id from the app settings and then listens for events, which
 * the mapping below turns into log actions and results. Loads carry the placement id from the
 * hook, while shows carry none. A rewarded show asks the plugin about readiness first, but an
 * interstitial show does not. Banner commands take a path of their own, call_banner(), which copes
 * with a plugin that lacks them.
 */
#include "lib_ads/lib_ads_inmobi.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/adapter_backend.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

native_event_mapping inmobi_mapping() {
  native_event_mapping m = native_event_mapping::standard();
  m.remove("rewardedVideo", "left_app");
  // Replaces the "left_app" entry removed above: a click on a rewarded video arrives here as
  // "clicked" and is logged as "rewarded_clicked".
  m.add({"rewardedVideo", "clicked", "rewarded_clicked", std::nullopt, std::nullopt});
  return m;
}

}  // namespace

lib_ads_inmobi::lib_ads_inmobi(app::App& app, lib_ads_utils& utils)
    : plugin_adapter(app, utils, {"inmobi", "InMobiEvent", ""}, inmobi_mapping()) {
  // When the condition fails, plugin_ keeps the value the base class gave it, so every use below
  // tests it first.
  if (enterprise_plugin_store(app, utils)) plugin_ = require_plugin();
}

std::uint32_t lib_ads_inmobi::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_banner | ad_operation::hide_banner | ad_operation::load_rewarded_video |
         ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

// The parameter is ignored, as the SDK id comes from the settings.
void lib_ads_inmobi::init(const engine::Value&) {
  debug("init");
  if (initialized) return;
  log_action("init");
  // Set before the plugin and the id are checked, so a first call without them still uses up the
  // one start, and later calls return early.
  initialized = true;
  const std::string& sdk_id = app_.settings().inmobi_sdk_id;
  if (plugin_ && !sdk_id.empty()) {
    const int gdpr = utils_.gdpr_request ? 1 : 0;  // the plugin takes the request as a number
    debug("gdpr: " + std::to_string(gdpr));
    plugin_->call("init", {sdk_id, utils_.gdpr_consent, gdpr});
  }
  // Reached with or without a started SDK. It follows the plugin call, so the listener is not yet
  // in place while "init" runs.
  listen();
}

void lib_ads_inmobi::load_interstitial(const hook& h) {
  debug("load_interstitial");
  // The placement goes in twice: first as the value load_with() works from, then as the plugin's
  // own argument.
  load_with(h.pid, "interstitial_load", "load_interstitial", {h.pid});  // every load names its placement
}

void lib_ads_inmobi::load_rewarded_video(const hook& h) {
  debug("load_rewarded_video");
  // The plugin's word for a rewarded video is plain "video", as in "load_video", "is_video_loaded"
  // and "show_video".
  load_with(h.pid, "rewarded_load", "load_video", {h.pid});
}

void lib_ads_inmobi::show_interstitial(const hook&) {
  debug("show_interstitial");
  log_action("interstitial_show");
  if (plugin_) plugin_->call("show_interstitial");
}

bool lib_ads_inmobi::is_rewarded_video_ready(const hook&) {
  return ask_rewarded_ready("is_video_loaded");
}

void lib_ads_inmobi::show_rewarded_video(const hook& h) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // The log line above counts the request, not a view: it is written even when nothing is loaded
  // and the plugin is not called.
  if (plugin_ && is_rewarded_video_ready(h)) plugin_->call("show_video");
}

// With no plugin at all the result is the same as with one that lacks the operation: hide_banner()
// then writes "hide_banner not implemented".
void lib_ads_inmobi::call_banner(const char* operation, std::vector<engine::Value> args) {
  if (plugin_ && plugin_->offers(operation)) plugin_->call(operation, std::move(args));
  else debug(std::string(operation) + " not implemented");
}

void lib_ads_inmobi::load_banner(const hook& h) {
  debug("load_banner");
  // A load without a placement stops before it is logged, so "banner_load" counts only loads that
  // had one.
  if (h.pid.isNull()) return;
  log_action("banner_load");
  const engine::Value align = h.get("yAlign");
  // A hook that names no "yAlign" asks for a banner at the top.
  call_banner("load_banner", {h.pid, align.isNull() ? engine::Value("top") : align});
}

void lib_ads_inmobi::show_banner() {
  debug("show_banner");
  call_banner("show_banner");
}

void lib_ads_inmobi::hide_banner() {
  debug("hide_banner");
  call_banner("hide_banner");
}

void lib_ads_inmobi::onSystemEvent(const std::string& type) { debug(type); }

std::shared_ptr<engine::Group> lib_ads_inmobi::test(double x, double y) {
  const engine::Value params = test_params();
  // Hooks are built once here and copied into the buttons, which run after this method has
  // returned. Each button therefore reuses the same placement on every press.
  const hook banner = hook_from_record(params["banner_params"]);
  const hook interstitial = hook_from_record(params["interstitial_params"]);
  const hook rewarded = hook_from_record(params["rewarded_video_params"]);
  return test_panel(
      x, y,
      {
          {{"Init", [this, params] { init(params["interstitial_params"]); }}},
          {{"Show banner", [this, banner] { load_banner(banner); }}, {"Hide banner", [this] { hide_banner(); }}},
          {{"Load interstitial", [this, interstitial] { load_interstitial(interstitial); }},
           {"Show interstitial", [this, interstitial] { show_interstitial(interstitial); }},
           {"Interstitial ready",
            [this] { debug("interstitial ready: " + flag_text(plugin_answer(plugin_, "is_interstitial_loaded"))); }}},
          {{"Load Rewarded", [this, rewarded] { load_rewarded_video(rewarded); }},
           {"Show Rewarded", [this, rewarded] { show_rewarded_video(rewarded); }},
           {"Rewarded Ready", [this, rewarded] { debug("video ready: " + flag_text(is_rewarded_video_ready(rewarded))); }}},
      });
}

}  // namespace ads
