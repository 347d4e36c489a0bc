/*
 * Runs Kidoz interstitials and rewarded videos over its plugin. Calls go out at once, and what
 * became of them arrives later as events that the long mapping below translates from Kidoz's own
 * status words. init() begins the listening and needs two ids to start the SDK. Loads and shows
 * ignore their hook. video_loaded() is the shared readiness question: the public check adds a
 * debug line to it, and a rewarded show uses it as its gate.
 */
#include "lib_ads/lib_ads_kidoz.hpp"

#include "app/globals.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// Kidoz differs from the template: failures are "failed" (without info), views start at "displayed",
// a reward is "reward" and a rewarded view ends with "closed"; panel views report as "panelView";
// clicks and the other rewarded endings are not reported.
native_event_mapping kidoz_mapping() {
  const std::string I = "interstitial", B = "banner", P = "panelView", V = "rewardedVideo";
  native_event_mapping m = native_event_mapping::standard();
  // The standard "noads" entry is dropped and a new one built, where the banner and rewarded lines
  // below rename theirs. A failed interstitial load is still logged as "interstitial_noads" and
  // ends as an unsuccessful "preload".
  m.remove(I, "noads").add({I, "failed", "interstitial_noads", "preload", false});
  m.rename(I, "opened", "displayed").remove(I, "clicked");
  m.rename(B, "noads", "failed").remove(B, "clicked");
  m.rename(V, "noads", "failed").rename(V, "show_video_finished", "reward");
  m.rename(V, "show_video_started", "displayed");
  m.remove(V, "show_video_error").remove(V, "show_video_aborted").remove(V, "left_app");
  // The reward and the end of the view are separate here: "reward" takes over the entry for a
  // finished video, while "closed" gets its own entry and ends the view with or without a reward.
  m.add({V, "closed", "rewarded_closed", "closed", std::nullopt});
  // Adds a type beside the standard ones, tied to "panel_event", and the four entries after it
  // belong to that type. No method of this adapter asks for a panel.
  m.add_type({P, "panel_event"});
  m.add({P, "loaded", "panel_loaded", "preload", true});
  m.add({P, "failed", "panel_noads", "preload", false});
  m.add({P, "closed", "panel_closed", "closed", std::nullopt});
  m.add({P, "displayed", "panel_displayed", "displayed", std::nullopt});
  return m;
}

// The base class wants a finished identity in the initializer list, so the field that departs from
// the other adapters is set in this helper. With the sender check off, an event is accepted even
// if it names another provider.
adapter_identity kidoz_identity() {
  adapter_identity id{"kidoz", "KidozEvent", ""};
  id.checks_sender = false;
  return id;
}

}  // namespace

lib_ads_kidoz::lib_ads_kidoz(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, kidoz_identity(), kidoz_mapping()) {
  plugin_ = require_enterprise_plugin();
}

std::uint32_t lib_ads_kidoz::operations() const {
  // There is no onSystemEvent bit, and the class does not override that method either.
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_rewarded_video | ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video;
}

void lib_ads_kidoz::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;  // one start per run, even when the ids were missing
  initialized = true;
  const engine::Value pid = init_params.isObject() ? init_params["pid"] : engine::Value();
  const engine::Value sid = init_params.isObject() ? init_params["sid"] : engine::Value();
  // Both ids are required. With a pid but no sid, nothing is logged and the plugin is not called,
  // yet the listening below still begins.
  if (!pid.isNull() && !sid.isNull()) {
    log_action("init");
    if (plugin_) plugin_->call("init", {pid, sid});
  }
  listen();
}

void lib_ads_kidoz::load_interstitial(const hook&) {
  debug("load_interstitial");
  log_action("interstitial_load");
  if (plugin_) plugin_->call("load_interstitial");
}

void lib_ads_kidoz::show_interstitial(const hook&) {
  debug("show_interstitial");
  log_action("interstitial_show");
  // No readiness check comes first, unlike show_rewarded_video(); the plugin gets the command even
  // if nothing was loaded.
  if (plugin_) plugin_->call("show_interstitial");
}

void lib_ads_kidoz::load_rewarded_video(const hook&) {
  debug("load_rewarded_video");
  log_action("rewarded_load");
  if (plugin_) plugin_->call("load_video");
}

// The null test comes first, so without a plugin the answer is false and plugin_ is never
// followed.
bool lib_ads_kidoz::video_loaded() { return plugin_ && plugin_->call("is_video_loaded").asBool(); }

bool lib_ads_kidoz::is_rewarded_video_ready(const hook&) {
  const bool ready = video_loaded();
  debug(std::string("is_rewarded_video_ready: ") + (ready ? "true" : "false"));
  return ready;
}

void lib_ads_kidoz::show_rewarded_video(const hook&) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // Uses video_loaded() instead of the public check to avoid an extra debug line. A true answer
  // also proves that plugin_ is set.
  if (video_loaded()) plugin_->call("show_video");
}

std::shared_ptr<engine::Group> lib_ads_kidoz::test(double x, double y) {
  const engine::Value params = test_params();
  // The methods declare no default hook, so the panel has to pass one. An empty hook will do, as
  // none of them reads it.
  const hook none;
  constexpr double kGroupGap = 0.5;  // one and a half steps between groups
  return test_panel(
      x, y,
      {
          {{"Kidoz Init", [this, params] { init(params["init_params"]); }}},
          {{"Load interstitial", [this, none] { load_interstitial(none); }},
           {"Show interstitial", [this, none] { show_interstitial(none); }},
           {"Interstitial ready",
            [this] {
              if (plugin_)
                debug(std::string("interstitial ready: ") +
                      (plugin_->call("is_interstitial_loaded").asBool() ? "true" : "false"));
            }}},
          {{"Load Rewarded", [this, none] { load_rewarded_video(none); }},
           {"Show Rewarded", [this, none] { show_rewarded_video(none); }},
           {"is Rewarded Ready", [this, none] { is_rewarded_video_ready(none); }}},
      },
      kGroupGap);
}

}  // namespace ads
