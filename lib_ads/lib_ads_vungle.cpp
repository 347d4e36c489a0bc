/*
 * Drives the Vungle plugin for interstitials and rewarded videos, one placement per hook. Calls go
 * out through `plugin_`, and the plugin's later reports come back through the status table given
 * to the base class. On iOS a load also arms a one-shot check, kept by ad type in `check_timers_`;
 * a "loaded" report cancels it, otherwise it asks the plugin and dispatches the answer as a
 * preload result itself. init must come first, since it starts the SDK and begins listening for
 * reports. The test panel drives the same methods by hand.
 */
#include "lib_ads/lib_ads_vungle.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "engine/runtime.hpp"
#include "engine/widgets.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// This plugin reports a click on a rewarded video as "clicked", where the standard table has
// "left_app". Only the status changes: the row still logs "rewarded_clicked" and sends no unit
// event.
native_event_mapping vungle_mapping() {
  native_event_mapping mapping = native_event_mapping::standard();
  mapping.rename("rewardedVideo", "left_app", "clicked");
  return mapping;
}

std::string text_of(const engine::Value& v) { return v.isString() ? v.asString() : engine::json_encode(v); }

// Only null and an empty array count as no placements; a single id given as a string passes.
bool has_placements(const engine::Value& list) { return !list.isNull() && !(list.isArray() && list.empty()); }

// Looks at direct children only and stops at the first with that name, so the result is null when
// that child is not a push button.
std::shared_ptr<engine::PushButton> button_named(const engine::Group& panel, const std::string& name) {
  for (const auto& child : panel.children())
    if (child->name == name) return std::dynamic_pointer_cast<engine::PushButton>(child);
  return nullptr;
}

}  // namespace

// `plugin_` stays null unless the enterprise setting is on and the target is "itunes" or Android
// plugins are in use. The methods must therefore test it, directly or through loaded(), before
// calling it.
lib_ads_vungle::lib_ads_vungle(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"vungle", "VungleEvent", "VUNGLE ADS EVENT:"}, vungle_mapping()) {
  const app::Settings& s = app.settings();
  itunes_ = s.targetPlatform == "itunes";
  check_delay_ = itunes_ ? 15 : 10;
  if (s.orvaneEnterprise && (itunes_ || utils.use_android_plugins)) plugin_ = require_plugin();
}

// The same set is declared whether or not a plugin was found.
std::uint32_t lib_ads_vungle::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_rewarded_video | ad_operation::is_rewarded_video_ready |
         ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

void lib_ads_vungle::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;
  log_action("init");
  initialized = true;
  const engine::Value pid = init_params.isObject() ? init_params["pid"] : engine::Value();
  const engine::Value placements = init_params.isObject() ? init_params["sid"] : engine::Value();
  if (init_params.isObject()) debug("vungle placements " + text_of(placements));
  // Without the app id or any placement the SDK stays unstarted, and later calls do not retry.
  if (plugin_ && !pid.isNull() && has_placements(placements))
    plugin_->call("init", {pid, placements, utils_.gdpr_consent, utils_.gdpr_request});
  // Reached once, because `initialized` was set above, and also when the SDK was not started.
  listen();
}

// An answer that is not a boolean counts as not loaded.
bool lib_ads_vungle::loaded(const char* operation, const engine::Value& placement) {
  if (!plugin_ || placement.isNull()) return false;
  const engine::Value answer = plugin_->call(operation, {placement});
  return answer.isBool() && answer.asBool();
}

void lib_ads_vungle::load(const hook* h, const char* name, const char* action, const char* timer,
                          const char* operation) {
  debug(name);
  log_action(action);
  // The attempt has already been logged at this point, so analytics also count loads that stop
  // here for want of a plugin, hook or placement.
  if (!plugin_ || !h || h->sid.isNull()) return;
  // Armed before the plugin is called, so that a "loaded" handled during the call finds the timer
  // and cancels it; armed afterwards, the check would still fire and send a second result.
  if (itunes_) set_loaded_check_timer(true, timer, h->sid);
  plugin_->call(operation, {h->sid});
}

void lib_ads_vungle::load_interstitial(const hook* h) {
  load(h, "load_interstitial", "interstitial_load", "interstitial", "load_interstitial");
}

void lib_ads_vungle::load_rewarded_video(const hook* h) {
  // "rewardedVideo" is the timer's key and must equal the type in the status table, or
  // on_mapped_status could not cancel it; "load_video" is the plugin's own operation name.
  load(h, "load_rewarded_video", "rewarded_load", "rewardedVideo", "load_video");
}

// Not tested for readiness: a show of nothing loaded is left to the plugin.
void lib_ads_vungle::show_interstitial(const hook* h) {
  debug("show_interstitial");
  log_action("interstitial_show");
  if (plugin_ && h && !h->sid.isNull()) plugin_->call("show_interstitial", {h->sid});
}

bool lib_ads_vungle::is_rewarded_video_ready(const hook* h) {
  debug("is_rewarded_video_ready");
  return h && loaded("is_video_loaded", h->sid);
}

void lib_ads_vungle::show_rewarded_video(const hook* h) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // loaded() is true only with a plugin and a placement, so neither needs a test of its own here.
  if (h && loaded("is_video_loaded", h->sid)) plugin_->call("show_video", {h->sid});
}

void lib_ads_vungle::set_loaded_check_timer(bool start, const std::optional<std::string>& name,
                                            const engine::Value& placement) {
  if (!name) {
    if (start) {
      debug("timer name not specified");
      return;
    }
    debug("cancel all check timers");
    for (auto& [type, slot] : check_timers_) {
      debug("cancel timer " + type);
      slot.cancel();
    }
    check_timers_.clear();
    return;
  }
  if (auto it = check_timers_.find(*name); it != check_timers_.end()) {
    debug("cancel timer " + *name);
    check_timers_.erase(it);  // the slot's end cancels its timer
  }
  // The pending timer of this type is already gone by now, so a start with a null placement acts
  // as a plain cancel.
  if (!start || placement.isNull()) return;
  // The delay is held in seconds and the timer takes milliseconds: 15 becomes 15000. The callback
  // holds copies of the type and placement, so the hook need not outlive the load; its `this`
  // stays valid because destroying the table cancels the timers.
  debug("start timer " + *name + " " + text_of(placement));
  // A fired entry stays in the table until the next start or cancel of its type.
  check_timers_[*name].start(app_.rt.timers(), 1000 * check_delay_, [this, type = *name, placement](int) {
    debug("execute timer " + type + " " + text_of(placement));
    if (!plugin_) return;
    const bool rewarded = type == "rewardedVideo";
    // Carries the same action and success flag as a mapped "loaded" or "noads" row, so listeners
    // receive a preload result either way. A negative answer is sent too, as a failed preload.
    engine::Value result(Json::objectValue);
    result["action"] = "preload";
    result["provider"] = identity().network;
    result["success"] = loaded(rewarded ? "is_video_loaded" : "is_interstitial_loaded", placement);
    app_.rt.events().dispatch(rewarded ? "video_event" : "interstitial_event", std::move(result));
  });
}

// A reported load ends its type's check; a "noads" leaves the timer running for a second answer.
void lib_ads_vungle::on_mapped_status(const native_status_row& row) {
  // The type is tested because other types have no check timer; the two named here are the table's
  // keys.
  if (row.status == "loaded" && (row.type == "interstitial" || row.type == "rewardedVideo"))
    set_loaded_check_timer(false, row.type);
}

void lib_ads_vungle::onSystemEvent(const std::string& type) {
  debug(type);
  // With no name given this cancels every pending check, so none fires during exit.
  if (type == "applicationExit") set_loaded_check_timer(false);
}

std::shared_ptr<engine::Group> lib_ads_vungle::test(double x, double y) {
  const engine::Value params = test_params();
  // Both hooks are copied into the button actions, which outlive this call; each action passes the
  // address of its own copy.
  const hook interstitial = hook_from_record(params["interstitial_params"]);
  const hook rewarded = hook_from_record(params["rewarded_video_params"]);
  const auto offered = [this](const char* operation) { return plugin_ && plugin_->offers(operation); };
  // The toggles relabel themselves; the panel is made after their actions, so they find it later.
  auto panel_ref = std::make_shared<std::weak_ptr<engine::Group>>();
  // The reference is weak because the panel owns the buttons and they own these actions; a strong
  // one would form a cycle that keeps the panel alive.
  const auto relabel = [panel_ref](const char* name, const std::string& label) {
    if (auto panel = panel_ref->lock())
      if (auto button = button_named(*panel, name)) button->setLabel(label);
  };
  std::vector<std::vector<test_button>> groups = {
      {{"Init", [this, params] { init(params["init_params"]); }}},
      {{"Load interstitial", [this, interstitial] { load_interstitial(&interstitial); }},
       {"Show interstitial", [this, interstitial] { show_interstitial(&interstitial); }},
       {"Interstitial ready",
        [this, interstitial] {
          debug(std::string("interstitial ready: ") +
                (loaded("is_interstitial_loaded", interstitial.sid) ? "true" : "false"));
        }}},
      {{"Load Rewarded", [this, rewarded] { load_rewarded_video(&rewarded); }},
       {"Show Rewarded", [this, rewarded] { show_rewarded_video(&rewarded); }},
       {"Rewarded Ready",
        [this, rewarded] {
          debug(std::string("video ready: ") + (is_rewarded_video_ready(&rewarded) ? "true" : "false"));
        }}},
  };
  if (offered("SetSDKLogging")) {
    groups.push_back({{"Logging toggle", [this, relabel] {
                         // Flipped before the call, so the plugin gets the new state while the
                         // label names what the next press will do: the first press sends true and
                         // then offers OFF.
                         logging_enabled = !logging_enabled;
                         plugin_->call("SetSDKLogging", {logging_enabled});
                         relabel("Logging toggle", logging_enabled ? "Turn SDK logging OFF" : "Turn SDK logging ON");
                       }}});
  }
  if (offered("get_gdpr_status")) {
    std::vector<test_button> gdpr = {{"Get GDPR Status", [this] {
                                        debug("GDPR status: " + text_of(plugin_->call("get_gdpr_status")));
                                      }}};
    if (offered("set_gdpr_status"))
      gdpr.push_back({"GDPR Status Toggle", [this, relabel] {
                        // Asked afresh at each press, since no copy of the status is kept here. A
                        // status of 1 leads to 4; anything else, a non-number included, leads to
                        // 1.
                        const engine::Value status = plugin_->call("get_gdpr_status");
                        const int next = status.isNumeric() && status.asDouble() == 1 ? 4 : 1;
                        plugin_->call("set_gdpr_status", {next});
                        relabel("GDPR Status Toggle", next == 1 ? "Set GDPR Consent to 0" : "Set GDPR Consent to 1");
                      }});
    groups.push_back(std::move(gdpr));
  }
  auto panel = test_panel(x, y, groups, 1, 0);
  *panel_ref = panel;
  return panel;
}

}  // namespace ads
