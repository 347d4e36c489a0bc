/*
 * Runs three kinds of Mobvista ads over one plugin: interstitials, skippable videos and rewarded
 * videos. Loads share the private load(), which insists on the hook's sid, and shows call the
 * plugin directly. Interstitial and skippable shows need nothing from the hook, while a rewarded
 * show needs both sid and tid and a fresh yes from the plugin. init() starts the SDK when an app
 * id and a key are at hand, and begins listening for events in either case.
 */
#include "lib_ads/lib_ads_mobvista.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// Mobvista differs from the template: no banners, and a rewarded click is "clicked".
native_event_mapping mobvista_mapping() {
  native_event_mapping m = native_event_mapping::standard();
  for (const char* status : {"loaded", "noads", "clicked"}) m.remove("banner", status);
  // The entry is renamed rather than removed and added again, so a rewarded click takes the place
  // of the standard "left_app".
  m.rename("rewardedVideo", "left_app", "clicked");
  return m;
}

}  // namespace

lib_ads_mobvista::lib_ads_mobvista(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"mobvista", "MobvistaEvent", "MOBVISTA NATIVE ADS EVENT:"}, mobvista_mapping()) {
  plugin_ = require_enterprise_plugin();
}

std::uint32_t lib_ads_mobvista::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_video | ad_operation::show_video | ad_operation::load_rewarded_video |
         ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

void lib_ads_mobvista::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;  // one start per run, even when it could not start the SDK
  log_action("init");
  initialized = true;
  const engine::Value pid = init_params.isObject() ? init_params["pid"] : engine::Value();
  const std::string& key = app_.settings().mobvista_sdk_key;
  // The app id comes from the caller and the key from the build settings. If either is absent the
  // SDK is not started, though initialized is already set and a later call returns early.
  if (plugin_ && !pid.isNull() && !key.empty())
    plugin_->call("init", {pid, key, utils_.gdpr_consent, utils_.gdpr_request});
  listen();
}

// Takes two names because the plugin's operation and the logged action differ: load_video() passes
// "load_skippable_video" and "video_load". A hook without a sid ends the load before it is logged.
// Without a plugin the load is still logged but goes nowhere.
void lib_ads_mobvista::load(const char* operation, const char* action, const hook& h) {
  if (h.sid.isNull()) return;
  log_action(action);
  if (plugin_) plugin_->call(operation, {h.sid});
}

void lib_ads_mobvista::load_interstitial(const hook& h) {
  debug("load_interstitial");
  load("load_interstitial", "interstitial_load", h);
}

void lib_ads_mobvista::show_interstitial(const hook&) {
  debug("show_interstitial");
  log_action("interstitial_show");
  if (plugin_) plugin_->call("show_interstitial");
}

void lib_ads_mobvista::load_video(const hook& h) {
  debug("load_video");
  // Mind the names: the plugin's "load_video" means a rewarded video, so the ordinary kind must
  // ask for "load_skippable_video".
  load("load_skippable_video", "video_load", h);
}

void lib_ads_mobvista::show_video(const hook&) {
  debug("show_video");
  log_action("video_show");
  if (plugin_) plugin_->call("show_skippable_video");
}

void lib_ads_mobvista::load_rewarded_video(const hook& h) {
  debug("load_rewarded_video");
  load("load_video", "rewarded_load", h);
}

bool lib_ads_mobvista::is_rewarded_video_ready(const hook& h) {
  debug("is_rewarded_video_ready");
  // Readiness belongs to one sid, so a hook without it is never ready. The tests run left to right
  // and the plugin is asked last.
  return plugin_ && !h.sid.isNull() && plugin_->call("is_video_loaded", {h.sid}).asBool();
}

void lib_ads_mobvista::show_rewarded_video(const hook& h) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // The readiness call also covers the plugin and the sid: once it is true, neither can be null on
  // the next line. The show was logged before this, so "rewarded_show" also counts requests that
  // end here.
  if (h.tid.isNull() || !is_rewarded_video_ready(h)) return;
  // The order matters to the plugin: tid first, then the sid that the load and the readiness
  // question used.
  plugin_->call("show_video", {h.tid, h.sid});
}

void lib_ads_mobvista::onSystemEvent(const std::string& type) { debug(type); }

std::shared_ptr<engine::Group> lib_ads_mobvista::test(double x, double y) {
  const engine::Value params = test_params();
  debug(engine::json_encode(params));
  // Each kind of ad has its own section in the test parameters. The hooks are copied into the
  // buttons, which outlive this method, and Init takes its pid from the interstitial section.
  const hook interstitial = hook_from_record(params["interstitial_params"]);
  const hook video = hook_from_record(params["video_params"]);
  const hook rewarded = hook_from_record(params["rewarded_video_params"]);
  return test_panel(
      x, y,
      {
          {{"Init", [this, params] { init(params["interstitial_params"]); }}},
          {{"Load interstitial", [this, interstitial] { load_interstitial(interstitial); }},
           {"Show interstitial", [this, interstitial] { show_interstitial(interstitial); }}},
          {{"Load Video", [this, video] { load_video(video); }},
           {"Show Video", [this, video] { show_video(video); }},
           {"Video Ready",
            [this] {
              // Asked of the plugin directly and without a sid, as the class has no readiness
              // method for skippable videos. Without a plugin the button does nothing.
              if (plugin_)
                debug(std::string("skippable video ready: ") +
                      (plugin_->call("is_skippable_video_loaded").asBool() ? "true" : "false"));
            }}},
          {{"Load Rewarded", [this, rewarded] { load_rewarded_video(rewarded); }},
           {"Show Rewarded", [this, rewarded] { show_rewarded_video(rewarded); }},
           {"Rewarded Ready",
            [this, rewarded] {
              debug(std::string("video ready: ") + (is_rewarded_video_ready(rewarded) ? "true" : "false"));
            }}},
      });
}

}  // namespace ads
