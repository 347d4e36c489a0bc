/*
 * Sends loads, shows and readiness questions to the SuperAwesome plugin, each with the hook's
 * placement. Loads, interstitial shows and skippable shows share `placement_call`, which logs and
 * forwards without asking for readiness; a rewarded show asks through `loaded` first. `init` takes
 * effect once, sets the plugin's modes right after starting it, and then listens for its records.
 */
#include "lib_ads/lib_ads_superawesome.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// The plugin's interstitial is on screen at "displayed", a rewarded click is "clicked", an aborted
// rewarded video is not reported, and there are no banners.
native_event_mapping superawesome_mapping() {
  native_event_mapping mapping = native_event_mapping::standard();
  // Each step returns the mapping itself, so the changes chain; a rename keeps the entry and
  // changes only the native status it answers to.
  mapping.rename("interstitial", "opened", "displayed")
      .rename("rewardedVideo", "left_app", "clicked")
      .remove("rewardedVideo", "show_video_aborted");
  for (const char* status : {"loaded", "noads", "clicked"}) mapping.remove("banner", status);
  return mapping;
}

// Gives a string without the quotes JSON encoding would add: the string "abc" prints as abc, and
// the number 45 as 45.
std::string text_of(const engine::Value& v) { return v.isString() ? v.asString() : engine::json_encode(v); }

}  // namespace

lib_ads_superawesome::lib_ads_superawesome(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"superawesome", "SuperawesomeEvent", "SUPERAWESOME ADS EVENT:"},
                 superawesome_mapping()) {
  const app::Settings& s = app.settings();
  // The enterprise setting is needed on every platform. On "itunes" it is enough; elsewhere
  // `use_android_plugins` must hold too. Otherwise `plugin_` stays null.
  if (s.orvaneEnterprise && (s.targetPlatform == "itunes" || utils.use_android_plugins)) plugin_ = require_plugin();
}

std::uint32_t lib_ads_superawesome::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_video | ad_operation::show_video | ad_operation::load_rewarded_video |
         ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video;
}

// The parameters are ignored, since placements arrive later with each hook.
void lib_ads_superawesome::init(const engine::Value&) {
  debug("init");
  if (initialized) return;
  log_action("init");
  if (plugin_) {
    plugin_->call("init");
    plugin_->call("set_test_mode", {app_.settings().ads_test_mode});
    // Decided once: the setting is on only in ad-free iOS builds.
    if (app_.settings().parental_gate.value_or(false) && plugin_->offers("set_parental_gate_mode"))
      plugin_->call("set_parental_gate_mode", {true});
  }
  // Set with or without a plugin, so a later call returns at the test above. That test looks for a
  // stored value, not for true.
  initialized = true;
  listen();
}

void lib_ads_superawesome::placement_call(const char* name, const hook* h, const char* action,
                                          std::string_view operation) {
  debug(name);
  // The null test on `h` has to stand first, because the same condition then reads `h->pid`.
  if (!h || h->pid.isNull()) return;
  // Logged before the plugin test, so the action is counted even where no plugin takes the call.
  log_action(action);
  if (plugin_) plugin_->call(operation, {h->pid});
}

// Interstitial and skippable-video shows are not tested for readiness: the plugin handles an empty show.
void lib_ads_superawesome::load_interstitial(const hook* h) {
  placement_call("load_interstitial", h, "interstitial_load", "load_interstitial");
}
void lib_ads_superawesome::show_interstitial(const hook* h) {
  placement_call("show_interstitial", h, "interstitial_show", "show_interstitial");
}
void lib_ads_superawesome::load_video(const hook* h) {
  // In the plugin's naming "load_video" is the rewarded load, so a skippable video must use this
  // longer name; the shows follow the same split.
  placement_call("load_video", h, "interstitial_load", "load_skippable_video");
}
void lib_ads_superawesome::show_video(const hook* h) {
  placement_call("show_video", h, "interstitial_show", "show_skippable_video");
}
void lib_ads_superawesome::load_rewarded_video(const hook* h) {
  placement_call("load_rewarded_video", h, "rewarded_load", "load_video");
}

bool lib_ads_superawesome::loaded(std::string_view operation, const hook* h) {
  if (!plugin_ || !h || h->pid.isNull()) return false;
  const engine::Value answer = plugin_->call(operation, {h->pid});
  // An answer of another type, such as null, counts as not loaded.
  return answer.isBool() && answer.asBool();
}

bool lib_ads_superawesome::is_rewarded_video_ready(const hook* h) {
  debug("is_rewarded_video_ready");
  const bool ready = loaded("is_video_loaded", h);
  debug(std::string("is_rewarded_video_ready: ") + (ready ? "true" : "false"));
  return ready;
}

// Does not use `placement_call`, because the readiness question has to fall between the logged
// action and the plugin's show.
void lib_ads_superawesome::show_rewarded_video(const hook* h) {
  debug("show_rewarded_video");
  if (!h || h->pid.isNull()) return;
  log_action("rewarded_show");
  // `loaded` returns true only when there is a plugin, so `plugin_` needs no test of its own here.
  // If that guard in `loaded` is removed, this line must gain one.
  if (loaded("is_video_loaded", h)) plugin_->call("show_video", {h->pid});
  else debug("Rewarded not ready " + text_of(h->pid));
}

std::shared_ptr<engine::Group> lib_ads_superawesome::test(double x, double y) {
  const engine::Value params = test_params();
  const hook interstitial = hook_from_record(params["interstitial_params"]);
  const hook video = hook_from_record(params["video_params"]);
  const hook rewarded = hook_from_record(params["rewarded_video_params"]);
  // Builds a button callback that holds its own copy of the hook, so the address it passes on
  // stays valid after this method returns. The label and operation are kept as bare pointers and
  // must outlive the button, as the string literals used below do.
  const auto ready_line = [this](const char* label, const char* operation, hook h) {
    return [this, label, operation, h] {
      if (plugin_) debug(label + std::string(loaded(operation, &h) ? "true" : "false"));
    };
  };
  // Builds a callback that switches a plugin mode on or off, and does nothing when the plugin does
  // not offer that operation.
  const auto plugin_flag = [this](const char* operation, bool on) {
    return [this, operation, on] {
      if (plugin_ && plugin_->offers(operation)) plugin_->call(operation, {on});
    };
  };
  return test_panel(
      x, y,
      {
          {{"Init", [this, params] { init(params["interstitial_params"]); }}},
          {{"Load interstitial", [this, interstitial] { load_interstitial(&interstitial); }},
           {"Show interstitial", [this, interstitial] { show_interstitial(&interstitial); }},
           {"Interstitial ready", ready_line("interstitial ready: ", "is_interstitial_loaded", interstitial)}},
          {{"Load video", [this, video] { load_video(&video); }},
           {"Show video", [this, video] { show_video(&video); }},
           {"Video ready", ready_line("video ready: ", "is_skippable_video_loaded", video)}},
          {{"Load rewarded", [this, rewarded] { load_rewarded_video(&rewarded); }},
           {"Show rewarded", [this, rewarded] { show_rewarded_video(&rewarded); }},
           {"Rewarded ready",
            [this, rewarded] {
              // One press makes three debug calls: two inside the readiness method, for its name
              // and its answer, and this one.
              debug(std::string("rewarded ready: ") + (is_rewarded_video_ready(&rewarded) ? "true" : "false"));
            }}},
          {{"Parental gate on", plugin_flag("set_parental_gate_mode", true)},
           {"Parental gate off", plugin_flag("set_parental_gate_mode", false)}},
          {{"Test mode on", plugin_flag("set_test_mode", true)}, {"Test mode off", plugin_flag("set_test_mode", false)}},
      },
      1, 0);
}

}  // namespace ads
