/*
 * Turns hook operations into calls on the myTarget plugin and lets the shared adapter base
 * translate the plugin's events back. `init` has to come first, since it starts the plugin and
 * begins listening; without the listening no load result would arrive. Interstitial shows go
 * straight to the plugin, while a rewarded show depends on `rewarded_video_preloaded`, which a
 * show also clears. The plugin pointer may be null, so the calls test it and then do no more than
 * log.
 */
#include "lib_ads/lib_ads_mytarget.hpp"

#include "app/globals.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// myTarget differs from the template only in its rewarded click, "clicked".
native_event_mapping mytarget_mapping() {
  native_event_mapping m = native_event_mapping::standard();
  m.rename("rewardedVideo", "left_app", "clicked");
  return m;
}

}  // namespace

lib_ads_mytarget::lib_ads_mytarget(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"mytarget", "MyTargetEvent", ""}, mytarget_mapping()) {
  // Stays null where no such plugin is available; the adapter can still be built and used, with
  // its plugin calls skipped.
  plugin_ = require_enterprise_plugin();
}

// This mask leaves out `show_banner`, which is not an override of the base interface but an extra
// method of this class.
std::uint32_t lib_ads_mytarget::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_banner | ad_operation::hide_banner | ad_operation::load_rewarded_video |
         ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

void lib_ads_mytarget::init(const engine::Value&) {
  debug("init");
  if (initialized) return;
  log_action("init");
  // Set before the plugin is called and also without a plugin, so a second `init` neither restarts
  // the network nor listens twice.
  initialized = true;
  if (plugin_) plugin_->call("init", {utils_.gdpr_consent, utils_.gdpr_request});
  listen();
}

void lib_ads_mytarget::load_interstitial(const hook& h) {
  debug("load_interstitial");
  if (h.sid.isNull()) return;
  log_action("interstitial_load");
  if (plugin_) plugin_->call("load_interstitial", {h.sid});
}

void lib_ads_mytarget::show_interstitial(const hook&) {
  debug("show_interstitial");
  log_action("interstitial_show");
  if (plugin_) plugin_->call("show_interstitial");
}

// Asks the plugin first whether it offers the operation, so a plugin build without banners leads
// to a debug line instead of a call it cannot serve.
void lib_ads_mytarget::banner_call(const char* operation, std::vector<engine::Value> args) {
  if (!plugin_) return;
  if (plugin_->offers(operation)) plugin_->call(operation, std::move(args));
  else debug(std::string(operation) + " not implemented");
}

void lib_ads_mytarget::load_banner(const hook& h) {
  debug("load_banner");
  if (h.sid.isNull()) return;
  log_action("banner_load");
  const engine::Value align = h.get("yAlign");
  // The plugin gets a position in each case: a hook without `yAlign` puts the banner at "top".
  banner_call("load_banner", {h.sid, align.isNull() ? engine::Value("top") : align});
}

void lib_ads_mytarget::show_banner() {
  debug("show_banner");
  banner_call("show_banner");
}

void lib_ads_mytarget::hide_banner() {
  debug("hide_banner");
  banner_call("hide_banner");
}

void lib_ads_mytarget::load_rewarded_video(const hook& h) {
  debug("load_rewarded_video");
  if (h.sid.isNull()) return;
  log_action("rewarded_load");
  if (plugin_) plugin_->call("load_video", {h.sid});
}

bool lib_ads_mytarget::is_rewarded_video_ready(const hook&) {
  debug("is_rewarded_video_ready: " + flag_text(rewarded_video_preloaded));
  // An unset flag means no load result has come yet and counts as not ready.
  return rewarded_video_preloaded.value_or(false);
}

void lib_ads_mytarget::show_rewarded_video(const hook&) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  if (!rewarded_video_preloaded.value_or(false)) return;
  // Cleared before the show, so one load pays for one show: a second call returns above until
  // another load sets the flag. The action is logged even when nothing is ready.
  rewarded_video_preloaded = false;
  if (plugin_) plugin_->call("show_video");
}

void lib_ads_mytarget::onSystemEvent(const std::string& type) { debug(type); }

// The hooks are read once, when the panel is built, and copied into the button actions, which run
// long after this method has returned.
std::shared_ptr<engine::Group> lib_ads_mytarget::test(double x, double y) {
  const engine::Value params = test_params();
  const hook banner = hook_from_record(params["banner_params"]);
  const hook interstitial = hook_from_record(params["interstitial_params"]);
  const hook rewarded = hook_from_record(params["rewarded_video_params"]);
  return test_panel(
      x, y,
      {
          {{"Init", [this] { init(engine::Value()); }}},
          {{"Show banner", [this, banner] { load_banner(banner); }}, {"Hide banner", [this] { hide_banner(); }}},
          {{"Load interstitial", [this, interstitial] { load_interstitial(interstitial); }},
           {"Show interstitial", [this, interstitial] { show_interstitial(interstitial); }}},
          {{"Load Rewarded", [this, rewarded] { load_rewarded_video(rewarded); }},
           {"Show Rewarded", [this, rewarded] { show_rewarded_video(rewarded); }},
           {"Rewarded Ready",
            [this, rewarded] {
              debug(std::string("video ready: ") + (is_rewarded_video_ready(rewarded) ? "true" : "false"));
            }}},
      });
}

}  // namespace ads
