/*
 * Runs interstitials over either a plugin or the host library, and rewarded videos over the plugin
 * alone. The constructor settles the backend by platform, and host() gives the library only while
 * there is no plugin, so a request never goes to both. init calls listen() for the results; a
 * rewarded load that cannot be made feeds a failure record into that same path. System events
 * become pause, resume and destroy commands for the host library.
 */
#include "lib_ads/lib_ads_chartboost.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "engine/runtime.hpp"
#include "lib_ads/adapter_backend.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "lib_ads/lib_pimvel_win.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

native_event_mapping chartboost_mapping() {
  native_event_mapping m = native_event_mapping::standard();
  for (const char* status : {"loaded", "noads", "clicked"}) m.remove("banner", status);
  // A failed interstitial load is reported as action "preload" with success false.
  m.add({"interstitial", "noads", "interstitial_noads", "preload", false});  // without the native info
  m.remove("rewardedVideo", "left_app");
  m.add({"rewardedVideo", "clicked", "rewarded_clicked", std::nullopt, std::nullopt});
  return m;
}

}  // namespace

lib_ads_chartboost::lib_ads_chartboost(app::App& app, lib_ads_utils& utils)
    : plugin_adapter(app, utils, {"chartboost", "ChartboostEvent", ""}, chartboost_mapping()) {
  const app::Settings& s = app.settings();
  // At most one branch runs. Windows gets no plugin even in an enterprise build and goes through
  // the library set up here; an itunes build that is not enterprise matches no branch and is left
  // without a plugin.
  if (s.targetPlatform == "itunes" && s.orvaneEnterprise) plugin_ = require_plugin();
  else if (s.targetPlatform == "windows") use_lib_pimvel_win(app);
  else if (s.orvaneEnterprise && utils.use_android_plugins) plugin_ = require_plugin();
}

std::uint32_t lib_ads_chartboost::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_rewarded_video | ad_operation::is_rewarded_video_ready |
         ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

native::PimvelLib* lib_ads_chartboost::host() const {
  // The plugin takes precedence; without one the result may be null, so callers test it.
  return plugin_ ? nullptr : app_.pimvelLib.offering("Chartboost");
}

native::PimvelLib* lib_ads_chartboost::host_for_life_cycle() const {
  // On itunes the life-cycle commands are held back even if a host library is present, while loads
  // and shows may still use it through host().
  return app_.settings().targetPlatform == "itunes" ? nullptr : host();
}

void lib_ads_chartboost::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;
  initialized = true;
  // A named null that both references below can bind to when the parameters are not an object.
  const engine::Value none;
  const engine::Value& pid = init_params.isObject() ? init_params["pid"] : none;
  const engine::Value& sid = init_params.isObject() ? init_params["sid"] : none;
  // Both ids are needed to start the plugin. If either is missing, nothing is started or logged as
  // an init, yet listen() still runs. The host library gets no start command here.
  if (!pid.isNull() && !sid.isNull()) {
    log_action("init");
    if (plugin_) plugin_->call("init", {pid, sid});
  }
  listen();
}

void lib_ads_chartboost::load_interstitial(const hook&) {
  debug("load_interstitial");
  log_action("interstitial_load");
  if (plugin_) plugin_->call("load");
  else if (auto* lib = host()) lib->Chartboost("load");
}

void lib_ads_chartboost::load_rewarded_video(const hook&) {
  debug("load_rewarded_video");
  log_action("rewarded_load");
  if (plugin_ && plugin_->offers("load_video")) {
    plugin_->call("load_video");
    return;
  }
  // No way to load one here: the failure is reported at once, through the adapter's own listener.
  engine::Value record(Json::objectValue);
  // Name and provider are filled in so that the record has the form of a native one and passes
  // through the normal mapping. The listener from init has to be in place for it to be handled.
  record["name"] = identity().event_name;
  record["provider"] = identity().network;
  record["type"] = "rewardedVideo";
  record["status"] = "noads";
  app_.rt.events().dispatch(identity().event_name, std::move(record));
}

bool lib_ads_chartboost::isLoaded() {
  if (plugin_) return plugin_answer(plugin_, "isLoaded");
  if (auto* lib = host()) return lib->Chartboost("isLoaded");
  return false;
}

bool lib_ads_chartboost::show_interstitial() {
  debug("show_interstitial");
  // Asked once and kept, so the log, the decision and the return value agree. The result says
  // whether a show was requested, not whether the ad appeared; the attempt is counted in analytics
  // even when nothing was loaded.
  const bool loaded = isLoaded();
  debug("show_interstitial " + flag_text(loaded));
  log_action("interstitial_show");
  if (!loaded) return false;
  if (plugin_) plugin_->call("show");
  else if (auto* lib = host()) lib->Chartboost("show");
  return true;
}

bool lib_ads_chartboost::is_rewarded_video_ready(const hook&) {
  return ask_rewarded_ready("is_video_loaded");
}

void lib_ads_chartboost::show_rewarded_video(const hook&) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // The offers test comes before the readiness question, so a plugin without rewarded videos is
  // not asked about them.
  if (plugin_ && plugin_->offers("show_video") && is_rewarded_video_ready()) plugin_->call("show_video");
}

void lib_ads_chartboost::on_pause(std::optional<bool> flag) {
  // A missing flag means resume: nullopt and false both send "on_resume", and only true sends
  // "on_pause".
  const bool pause = flag.value_or(false);
  debug("pause_chartboost " + flag_text(pause));
  if (auto* lib = host_for_life_cycle()) lib->Chartboost(pause ? "on_pause" : "on_resume");
}

void lib_ads_chartboost::on_destroy() {
  debug("destroy chartboost");
  if (auto* lib = host_for_life_cycle()) lib->Chartboost("destroy");
}

void lib_ads_chartboost::onSystemEvent(const std::string& type) {
  debug(type);
  // Other event types are logged and otherwise ignored.
  if (type == "applicationExit") on_destroy();
  else if (type == "applicationSuspend") on_pause(true);
  else if (type == "applicationResume") on_pause(false);
}

std::shared_ptr<engine::Group> lib_ads_chartboost::test(double x, double y) {
  const engine::Value params = test_params();
  return test_panel(
      x, y,
      {
          {{"Init", [this, params] { init(params["interstitial_params"]); }}},
          {{"Load interstitial", [this] { load_interstitial(); }}, {"Show interstitial", [this] { show_interstitial(); }}},
          {{"Load Rewarded", [this] { load_rewarded_video(); }},
           {"Show Rewarded", [this] { show_rewarded_video(); }},
           {"Rewarded Ready", [this] { debug("video ready: " + flag_text(is_rewarded_video_ready())); }}},
          {{"SDK logging",
            [this] {
              if (!plugin_) return;
              // An unset flag counts as off, so the first press sends true, the second false. The
              // plugin test above comes first so that the flag does not change without a plugin to
              // receive it.
              sdk_logging = !sdk_logging.value_or(false);
              plugin_->call("SetSDKLogging", {*sdk_logging});
            }}},
      });
}

}  // namespace ads
