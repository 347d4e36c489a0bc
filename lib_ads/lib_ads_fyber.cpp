/*
 * Drives Fyber ads through the backend the constructor set up, either a plugin or the library
 * behind app.pimvelLib. The ad methods write a debug line, log an action for loads and shows, and
 * hand a command to send(), which picks the backend. No command waits for its result: init()
 * starts the listening, and the events that arrive later are translated by the mapping passed to
 * the base class. A rewarded video's readiness is a remembered flag, rewarded_video_preloaded,
 * which a show clears.
 */
#include "lib_ads/lib_ads_fyber.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "lib_ads/lib_pimvel_win.hpp"
#include "native/ad_plugins.hpp"
#include "native/plugins.hpp"

namespace ads {
namespace {

native_event_mapping fyber_mapping() {
  native_event_mapping m = native_event_mapping::standard();
  m.remove("rewardedVideo", "left_app");
  // These standard statuses go first, because Fyber reports the same moments of an interstitial
  // under the longer names added below.
  for (const char* status : {"opened", "closed", "clicked"}) m.remove("interstitial", status);
  const std::string I = "interstitial";
  m.add({I, "show_interstitial_error", "interstitial_error", "closed", std::nullopt});  // a failed show counts as closed
  m.add({I, "show_interstitial_closed", "interstitial_closed", "closed", std::nullopt});
  m.add({I, "show_interstitial_clicked", "interstitial_clicked", std::nullopt, std::nullopt});
  m.add({I, "displayed", "interstitial_displayed", "displayed", std::nullopt});
  return m;
}

}  // namespace

lib_ads_fyber::lib_ads_fyber(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"fyber", "FyberEvent", "FYBER NATIVE ADS EVENT:"}, fyber_mapping()) {
  // At most one branch runs, so their order matters: on "windows" the plugin is not even asked
  // for. When no branch applies, plugin_ stays null and commands go out only if app.pimvelLib
  // already offers "Fyber". The library is stored on the app, not in this adapter, so other users
  // of app.pimvelLib see it too. The dynamic_cast leaves null there when the module is of another
  // type.
  const app::Settings& s = app.settings();
  if (s.targetPlatform == "itunes" && s.orvaneEnterprise) {
    // iOS reaches Fyber through the maker's library module, loaded by name.
    if (app.plugins) app.pimvelLib.library = dynamic_cast<native::PimvelLib*>(app.plugins->require("pimvelLib"));
  } else if (s.targetPlatform == "windows") {
    use_lib_pimvel_win(app);
  } else if (s.orvaneEnterprise && utils.use_android_plugins) {
    plugin_ = require_plugin();
  }
}

std::uint32_t lib_ads_fyber::operations() const {
  // show_banner() has no bit here: it is a plain method of this class, not an override.
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_banner | ad_operation::hide_banner | ad_operation::destroy_banner |
         ad_operation::load_rewarded_video | ad_operation::is_rewarded_video_ready |
         ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

native::PimvelLib* lib_ads_fyber::host() const { return plugin_ ? nullptr : app_.pimvelLib.offering("Fyber"); }

// The plugin wins over the library, and with neither the command is dropped without a message.
// Both names are needed because the backends can differ: load_banner() sends "load_banner" to a
// plugin but "create_banner" to the library.
void lib_ads_fyber::send(const char* plugin_operation, const char* command, std::vector<engine::Value> args) {
  if (plugin_) plugin_->call(plugin_operation, std::move(args));
  else if (auto* lib = host()) lib->Fyber(command, std::move(args));
}

void lib_ads_fyber::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;
  initialized = true;
  // Listening starts before the ids are checked and before the SDK is asked to start, so an event
  // sent during the start is not missed.
  listen();
  // Gives the references below a null value that lives long enough when init_params is no object.
  // The isObject() test must stay, as looking up a key in a string or number is an error in
  // jsoncpp.
  const engine::Value none;
  const engine::Value& pid = init_params.isObject() ? init_params["pid"] : none;
  const engine::Value& sid = init_params.isObject() ? init_params["sid"] : none;
  if (pid.isNull() || sid.isNull()) return;
  log_action("init");
  send("init", "init", {pid, sid});
}

void lib_ads_fyber::load_interstitial(const hook&) {
  debug("load_interstitial");
  log_action("interstitial_load");
  send("load_interstitial", "load_interstitial");
}

void lib_ads_fyber::show_interstitial(const hook&) {
  debug("show_interstitial");
  log_action("interstitial_show");
  send("show_interstitial", "show_interstitial");
}

void lib_ads_fyber::load_rewarded_video(const hook&) {
  debug("load_rewarded_video");
  log_action("rewarded_load");
  send("load_video", "load_video");
}

bool lib_ads_fyber::is_rewarded_video_ready(const hook&) {
  debug("is_rewarded_video_ready: " + flag_text(rewarded_video_preloaded));
  // The backend is not asked here. A flag that was never set counts as not ready.
  return rewarded_video_preloaded.value_or(false);
}

void lib_ads_fyber::show_rewarded_video(const hook&) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  rewarded_video_preloaded = false;  // whether or not one was loaded
  send("show_video", "show_video");
}

void lib_ads_fyber::load_banner(const hook& h) {
  debug("load_banner");
  log_action("banner_load");
  const engine::Value align = h.get("yAlign");
  const std::string& orientation = app_.settings().orientation;
  // A hook without "yAlign" puts the banner at the top, and an empty orientation setting is sent
  // as "portrait". The order is fixed: alignment, then orientation.
  send("load_banner", "create_banner",
       {align.isNull() ? engine::Value("top") : align, orientation.empty() ? "portrait" : orientation});
}

void lib_ads_fyber::show_banner() {
  debug("show_banner");
  send("show_banner", "show_banner");
}

void lib_ads_fyber::hide_banner() {
  debug("hide_banner");
  send("hide_banner", "hide_banner");
}

void lib_ads_fyber::destroy_banner() {
  debug("destroy_fyber_banner");
  send("destroy_banner", "destroy_banner");
}

void lib_ads_fyber::onSystemEvent(const std::string& type) {
  debug(type);
  // The banner is the one ad taken down at exit; other system events are only written to the debug
  // output.
  if (type == "applicationExit") destroy_banner();
}

std::shared_ptr<engine::Group> lib_ads_fyber::test(double x, double y) {
  // The panel's own app on the network's test account.
  engine::Value app_ids(Json::objectValue);
  app_ids["pid"] = "10731";
  app_ids["sid"] = "4f1c0e9a8b7d6c5e4f3a2b1c0d9e8f7a";
  // The buttons run after this method has returned, so the Init button keeps its own copy of
  // app_ids. "Show banner" goes through load_banner(), not show_banner().
  return test_panel(
      x, y,
      {
          {{"Init", [this, app_ids] { init(app_ids); }}},
          {{"Show banner", [this] { load_banner(); }}, {"Hide banner", [this] { hide_banner(); }}},
          {{"Load interstitial", [this] { load_interstitial(); }}, {"Show interstitial", [this] { show_interstitial(); }}},
          {{"Load rewarded", [this] { load_rewarded_video(); }},
           {"Show rewarded", [this] { show_rewarded_video(); }},
           {"Rewarded ready", [this] { debug("Rewarded ready: " + flag_text(is_rewarded_video_ready())); }}},
      });
}

}  // namespace ads
