/*
 * Runs ironSource interstitials and rewarded videos over its plugin. init() must succeed before
 * events are heard, because only a real start sets the initialized flag and begins listening. Both
 * kinds of show ask the plugin whether an ad is loaded and do nothing when it is not. A rewarded
 * load sends no load command: it reads the plugin's readiness and dispatches the answer itself as
 * a "video_event". The methods taking a hook pointer do the work for the interface's reference
 * versions and for the test panel, where the hook may be null.
 */
#include "lib_ads/lib_ads_ironsource.hpp"

#include "app/globals.hpp"
#include "engine/runtime.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// One lasting null value, so that placement() and init() can return or bind a reference to it
// without pointing at a temporary.
const engine::Value kAbsent;

// ironSource differs from the template: no banners, its plugin's own rewarded load results are not
// used (loads answer from readiness), a rewarded view starts at "opened" and a click is "clicked".
native_event_mapping ironsource_mapping() {
  const std::string V = "rewardedVideo";
  native_event_mapping m = native_event_mapping::standard();
  for (const char* status : {"loaded", "noads", "clicked"}) m.remove("banner", status);
  // load_rewarded_video() already answers each load. Were "loaded" and "noads" kept here, a plugin
  // event could answer the same load a second time.
  m.remove(V, "loaded").remove(V, "noads").remove(V, "show_video_started").remove(V, "left_app");
  m.add({V, "opened", "rewarded_displayed", "displayed", std::nullopt});
  m.add({V, "clicked", "rewarded_clicked", std::nullopt, std::nullopt});
  return m;
}

// The returned reference points into the hook, so it is good only as long as the hook lives. A
// null pointer gives a null placement, which is still passed to the plugin.
const engine::Value& placement(const hook* h) { return h ? h->sid : kAbsent; }

}  // namespace

lib_ads_ironsource::lib_ads_ironsource(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"ironsource", "IronsourceEvent", ""}, ironsource_mapping()) {
  plugin_ = require_enterprise_plugin();
}

std::uint32_t lib_ads_ironsource::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_rewarded_video | ad_operation::is_rewarded_video_ready |
         ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

void lib_ads_ironsource::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;
  // Without an app key or a plugin the SDK stays unstarted, and the next settings retry it.
  log_action("init");
  const engine::Value& pid = init_params.isObject() ? init_params["pid"] : kAbsent;
  // Leaving here keeps initialized unset, so each failed attempt logs "init" again.
  if (pid.isNull() || !plugin_) return;
  plugin_->call("init", {pid, utils_.gdpr_consent, utils_.gdpr_request});
  initialized = true;
  listen();
}

void lib_ads_ironsource::load_interstitial(const hook* h) {
  debug("load_interstitial");
  // Only the presence of a hook matters; nothing in it is read, and the plugin's load takes no
  // placement.
  if (!h) return;
  log_action("interstitial_load");
  if (plugin_) plugin_->call("load_interstitial");
}

void lib_ads_ironsource::show_interstitial(const hook* h) {
  debug("show_interstitial");
  log_action("interstitial_show");
  // The show was logged above whether or not an ad is ready, so "interstitial_show" counts
  // requests.
  if (plugin_ && plugin_->call("is_interstitial_loaded").asBool()) plugin_->call("show_interstitial", {placement(h)});
}

// False without a plugin. Callers rely on that: after a true answer they use plugin_ with no check
// of their own.
bool lib_ads_ironsource::video_loaded() { return plugin_ && plugin_->call("is_video_loaded").asBool(); }

void lib_ads_ironsource::load_rewarded_video(const hook&) {
  debug("load_rewarded_video");
  log_action("rewarded_load");
  if (!plugin_) return;
  const bool loaded = video_loaded();
  log_action(loaded ? "rewarded_loaded" : "rewarded_noads");
  // The manager awaits this provider before it loads, so the answer may come from within the call.
  engine::Value answer(Json::objectValue);
  answer["action"] = "preload";
  answer["provider"] = identity().network;
  answer["success"] = loaded;
  // With a video ready, listeners get action "preload", provider "ironsource" and success true,
  // and the log has "rewarded_loaded". Otherwise success is false and the log has
  // "rewarded_noads". The log line comes first, ahead of whatever the listeners do in response.
  app_.rt.events().dispatch("video_event", std::move(answer));
}

bool lib_ads_ironsource::is_rewarded_video_ready(const hook&) {
  debug("is_rewarded_video_ready");
  return video_loaded();
}

void lib_ads_ironsource::show_rewarded_video(const hook* h) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  if (video_loaded()) plugin_->call("show_video", {placement(h)});
}

void lib_ads_ironsource::onSystemEvent(const std::string& type) { debug(type); }

std::shared_ptr<engine::Group> lib_ads_ironsource::test(double x, double y) {
  const engine::Value params = test_params();
  // The parameter type picks the pointer version of each overloaded method. The outer lambda uses
  // params by reference only while test() runs; the inner one copies this and op, so it can be
  // called later.
  const auto interstitial = [&](void (lib_ads_ironsource::*op)(const hook*)) {
    return with_params(params, "interstitial_params", [this, op](const hook* h) { (this->*op)(h); });
  };
  return test_panel(
      x, y,
      {
          {{"Init", [this, params] { init(params["interstitial_params"]); }}},
          {{"Load interstitial", interstitial(&lib_ads_ironsource::load_interstitial)},
           {"Show interstitial", interstitial(&lib_ads_ironsource::show_interstitial)},
           {"Interstitial Ready",
            [this] {
              // Asks the plugin directly, since the class has no readiness method for
              // interstitials.
              const bool ready = plugin_ && plugin_->call("is_interstitial_loaded").asBool();
              debug(std::string("interstitial ready: ") + (ready ? "true" : "false"));
            }}},
          {{"Load Rewarded", [this] { load_rewarded_video(hook{}); }},
           {"Show Rewarded",
            with_params(params, "rewarded_video_params", [this](const hook* h) { show_rewarded_video(h); })},
           {"Rewarded Ready", [this] { debug(std::string("video ready: ") + (video_loaded() ? "true" : "false")); }}},
          {{"Check integration", [this] { if (plugin_) plugin_->call("check_integration"); }}},
      });
}

}  // namespace ads
