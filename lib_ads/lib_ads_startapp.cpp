/*
 * Turns the ad operations into named calls on the StartApp plugin and reads rewarded readiness
 * from its immediate answer. Calls and questions go through two private helpers that accept a
 * missing plugin, so the public methods work the same on platforms without one. `init` takes
 * effect once: it hands over the app id and then starts listening for the plugin's records.
 */
#include "lib_ads/lib_ads_startapp.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// The StartApp app id the test panel starts the network with.
constexpr const char* kTestAppId = "210000001";

native_event_mapping startapp_mapping() {
  native_event_mapping mapping = native_event_mapping::standard();
  mapping.rename("rewardedVideo", "left_app", "clicked");
  return mapping;
}

}  // namespace

// When the condition below fails, `plugin_` keeps its null default and the adapter still exists:
// its calls do nothing and its readiness is false.
lib_ads_startapp::lib_ads_startapp(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"startapp", "StartAppEvent", "STARTAPP ADS EVENT:"}, startapp_mapping()) {
  // Android only: no plugin on "itunes" or "windows", nor without the maker's enterprise plugins.
  if (app.settings().orvaneEnterprise && utils.use_android_plugins) plugin_ = require_plugin();
}

// `show_banner` is left out of this set, and no hook override leads to it; it can only be called
// directly on this class.
std::uint32_t lib_ads_startapp::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_banner | ad_operation::hide_banner | ad_operation::load_rewarded_video |
         ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

void lib_ads_startapp::call(std::string_view operation, std::vector<engine::Value> args) {
  if (plugin_) plugin_->call(operation, std::move(args));
}

bool lib_ads_startapp::plugin_answer(std::string_view operation) {
  if (!plugin_) return false;
  const engine::Value answer = plugin_->call(operation);
  // The type is tested first, so an answer that is not a boolean, null included, counts as false
  // and is not converted.
  return answer.isBool() && answer.asBool();
}

void lib_ads_startapp::init(const engine::Value& init_params) {
  debug("init");
  // Tests whether the optional holds a value, not what the value is: even a stored false would
  // stop a second start.
  if (initialized) return;
  log_action("init");
  initialized = true;
  // Parameters that are not an object are treated like an object without `pid`: the plugin gets no
  // "init", but the adapter still listens.
  const engine::Value pid = init_params.isObject() ? init_params["pid"] : engine::Value();
  if (!pid.isNull()) call("init", {pid});
  listen();
}

void lib_ads_startapp::load_interstitial() {
  debug("load_interstitial");
  log_action("interstitial_load");
  call("load_interstitial");
}

// Not tested for readiness: a show of nothing loaded is left to the plugin.
void lib_ads_startapp::show_interstitial() {
  debug("show_interstitial");
  log_action("interstitial_show");
  call("show_interstitial");
}

void lib_ads_startapp::load_banner(const hook* h) {
  debug("load_banner");
  log_action("banner_load");
  // Both a missing hook, as from the test panel, and a hook without `yAlign` end in "top"; a given
  // value such as "bottom" is passed on unchanged.
  const engine::Value align = h ? h->get("yAlign") : engine::Value();
  call("load_banner", {align.isNull() ? engine::Value("top") : align});
}

void lib_ads_startapp::show_banner() {
  debug("show_banner");
  call("show_banner");
}

void lib_ads_startapp::hide_banner() {
  debug("hide_banner");
  call("hide_banner");
}

void lib_ads_startapp::load_rewarded_video() {
  debug("load_rewarded_video");
  log_action("rewarded_load");
  call("load_video");
}

bool lib_ads_startapp::is_rewarded_video_ready() {
  debug("is_rewarded_video_ready");
  return plugin_answer("is_video_loaded");
}

void lib_ads_startapp::show_rewarded_video() {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // Asks the plugin at the moment of the show, after the action is logged, so a show with nothing
  // loaded is counted but not sent.
  if (plugin_answer("is_video_loaded")) call("show_video");
}

void lib_ads_startapp::onSystemEvent(const std::string& type) { debug(type); }

std::shared_ptr<engine::Group> lib_ads_startapp::test(double x, double y) {
  // The button callbacks copy this record because they run after this method has returned. They
  // also hold `this`, so the adapter has to outlive the panel's use.
  engine::Value app_id(Json::objectValue);
  app_id["pid"] = kTestAppId;
  return test_panel(
      x, y,
      {
          {{"Init", [this, app_id] { init(app_id); }}},
          {{"Show banner", [this] { load_banner(); }}, {"Hide banner", [this] { hide_banner(); }}},
          {{"Load interstitial", [this] { load_interstitial(); }},
           {"Show interstitial", [this] { show_interstitial(); }},
           {"Interstitial ready",
            [this] {
              // Without a plugin this button prints nothing, whereas the rewarded one below prints
              // false.
              if (plugin_)
                debug(std::string("interstitial ready: ") + (plugin_answer("is_interstitial_loaded") ? "true" : "false"));
            }}},
          {{"Load Rewarded", [this] { load_rewarded_video(); }},
           {"Show Rewarded", [this] { show_rewarded_video(); }},
           {"Rewarded Ready",
            [this] { debug(std::string("video ready: ") + (is_rewarded_video_ready() ? "true" : "false")); }}},
      });
}

}  // namespace ads
