/*
 * Runs skippable and rewarded videos over the Unity Ads plugin. The network starts with the `pid`
 * given to `init`, while each load, show and readiness question names the hook's `sid`. Loads are
 * forwarded directly, but shows first ask the plugin whether the placement is loaded. The plugin
 * and the `sid` are tested in two helpers, so the public video methods need no checks.
 */
#include "lib_ads/lib_ads_unityads.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// Unity Ads differs from the template: its skippable video reports as "interstitial", is on screen at
// "displayed" and ends with "finished" (taken as the close); a failed load carries no info; no banners,
// no clicks, no rewarded playback error.
native_event_mapping unityads_mapping() {
  const std::string I = "interstitial", V = "rewardedVideo";
  native_event_mapping m = native_event_mapping::standard();
  for (const char* status : {"loaded", "noads", "clicked"}) m.remove("banner", status);
  // "opened" and "closed" make way for the "displayed" and "finished" entries added below;
  // "clicked" gets no replacement.
  m.remove(I, "opened").remove(I, "closed").remove(I, "clicked");
  m.add({I, "noads", "interstitial_noads", "preload", false});
  m.add({I, "displayed", "interstitial_displayed", "displayed", std::nullopt});
  m.add({I, "finished", "interstitial_closed", "closed", std::nullopt});
  m.remove(V, "show_video_error").remove(V, "left_app");
  return m;
}

}  // namespace

lib_ads_unityads::lib_ads_unityads(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {kNetwork, "UnityAdsEvent", "UNITY ADS EVENT:"}, unityads_mapping()) {
  // Each use of `plugin_` in this class is guarded by a null test, so the adapter also works
  // without a plugin.
  plugin_ = require_enterprise_plugin();
}

std::uint32_t lib_ads_unityads::operations() const {
  return ad_operation::init | ad_operation::load_video | ad_operation::show_video |
         ad_operation::load_rewarded_video | ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video;
}

void lib_ads_unityads::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;
  const engine::Value pid = init_params.isObject() ? init_params["pid"] : engine::Value();
  if (pid.isNull()) return;  // a later call with a game id may still start it
  log_action("init");
  // Set before the plugin test, so once a game id has been given, later calls stop early even if
  // there is no plugin.
  initialized = true;
  if (!plugin_) return;
  // The only place where this adapter passes on the test mode and the consent values. They are
  // taken as they stand now, so they have to be set before `init`.
  plugin_->call("init", {pid, app_.settings().ads_test_mode, utils_.gdpr_consent, utils_.gdpr_request});
  listen();
}

// The conditions are tested from left to right, so the plugin is asked only when it exists and the
// hook has a `sid`; otherwise the answer is false.
bool lib_ads_unityads::loaded(const char* operation, const hook& h) {
  return plugin_ && !h.sid.isNull() && plugin_->call(operation, {h.sid}).asBool();
}

// A hook without `sid` is dropped silently, though the callers have already logged their action.
void lib_ads_unityads::call_with_placement(const char* operation, const hook& h) {
  if (plugin_ && !h.sid.isNull()) plugin_->call(operation, {h.sid});
}

void lib_ads_unityads::load_video(const hook& h) {
  debug("load_video");
  log_action("interstitial_load");
  call_with_placement("load_skippable_video", h);
}

void lib_ads_unityads::show_video(const hook& h) {
  debug("show_video");
  log_action("interstitial_show");
  // A placement that is not loaded leaves only the logged action: analytics counts the attempt and
  // the plugin gets no show.
  if (loaded("is_skippable_video_loaded", h)) call_with_placement("show_skippable_video", h);
}

void lib_ads_unityads::load_rewarded_video(const hook& h) {
  debug("load_rewarded_video");
  log_action("rewarded_load");
  call_with_placement("load_video", h);
}

bool lib_ads_unityads::is_rewarded_video_ready(const hook& h) {
  const bool ready = loaded("is_video_loaded", h);
  // Written for each question, so the log also shows the false given when the plugin or the `sid`
  // is missing.
  debug(std::string("is_rewarded_video_ready: ") + (ready ? "true" : "false"));
  return ready;
}

void lib_ads_unityads::show_rewarded_video(const hook& h) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // "show_video" is the plugin's rewarded show; the skippable one has its own operation name.
  if (loaded("is_video_loaded", h)) call_with_placement("show_video", h);
}

void lib_ads_unityads::on_unknown_type(const std::string& type) {
  // The adapter keeps no placement of its own, so the line names the record's type.
  debug(type + " - placement type not set yet - load / show wasnt called yet");
}

std::shared_ptr<engine::Group> lib_ads_unityads::test(double x, double y) {
  // The callbacks copy these values, since the buttons are pressed after this method returns. The
  // Init button reads its `pid` from the "video_params" record, so without one there it starts
  // nothing.
  const engine::Value params = test_params();
  const hook video = hook_from_record(params["video_params"]);
  const hook rewarded = hook_from_record(params["rewarded_video_params"]);
  return test_panel(
      x, y,
      {
          {{"Init", [this, params] { init(params["video_params"]); }}},
          {{"Load video", [this, video] { load_video(video); }},
           {"Show video", [this, video] { show_video(video); }},
           {"is Video Ready",
            [this, video] {
              // Prints nothing without a plugin, unlike the rewarded button, whose method then
              // reports false.
              if (plugin_)
                debug(std::string("video ready: ") + (loaded("is_skippable_video_loaded", video) ? "true" : "false"));
            }}},
          {{"Load Rewarded", [this, rewarded] { load_rewarded_video(rewarded); }},
           {"Show Rewarded", [this, rewarded] { show_rewarded_video(rewarded); }},
           {"is Rewarded Ready", [this, rewarded] { is_rewarded_video_ready(rewarded); }}},
      });
}

}  // namespace ads
