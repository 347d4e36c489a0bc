/*
 * Runs interstitials and rewarded videos through the network's plugin, which is looked up at
 * construction and only where the enterprise plugins are present. init comes first: it hands the
 * plugin the app id and the zone list, then registers the listener through which results return.
 * Loads and the rewarded show pass the zone from the hook's `sid`. Native records go through the
 * shared translation, and the plugin's start report also sets the test mode.
 */
#include "lib_ads/lib_ads_adcolony.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "lib_ads/adapter_backend.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {

// The end of the text counts as a last comma. For "a,,b" the pieces start at 0, 2 and 3: "a" is
// kept, the empty one skipped, "b" ends at 4, and start = 5 ends the loop. An empty text gives an
// empty array, and spaces around an id are kept.
engine::Value split_zones(const std::string& text) {
  engine::Value zones(Json::arrayValue);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) zones.append(text.substr(start, comma - start));
    start = comma + 1;
  }
  return zones;
}

namespace {

native_event_mapping adcolony_mapping() {
  native_event_mapping m = native_event_mapping::standard();
  // This adapter offers no banner operations, so these banner statuses are taken out of the
  // standard table.
  for (const char* status : {"loaded", "noads", "clicked"}) m.remove("banner", status);
  m.remove("rewardedVideo", "left_app");
  // With action and success both absent, a click is logged in analytics but sends no unit event.
  m.add({"rewardedVideo", "clicked", "rewarded_clicked", std::nullopt, std::nullopt});
  return m;
}

}  // namespace

lib_ads_adcolony::lib_ads_adcolony(app::App& app, lib_ads_utils& utils)
    : plugin_adapter(app, utils, {"adcolony", "AdColonyEvent", ""}, adcolony_mapping()) {
  if (enterprise_plugin_store(app, utils)) plugin_ = require_plugin();
}

std::uint32_t lib_ads_adcolony::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_rewarded_video | ad_operation::is_rewarded_video_ready |
         ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

void lib_ads_adcolony::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;
  log_action("init");
  // Set before the plugin is called, so a second init neither starts it again nor logs another
  // start.
  initialized = true;
  // A named null lets both references bind without a copy; they point into `init_params` or at
  // this value, which must outlive them.
  const engine::Value none;
  const engine::Value& pid = init_params.isObject() ? init_params["pid"] : none;
  const engine::Value& sid = init_params.isObject() ? init_params["sid"] : none;
  if (!pid.isNull() && !sid.isNull()) {
    engine::Value zones = sid;
    // A `sid` that is not text, such as a ready list, goes to the plugin unchanged.
    if (sid.isString()) {
      debug("Convert zones to table");
      zones = split_zones(sid.asString());
    }
    app_.utils->print_r(zones, std::string("adcolony zones"));
    if (plugin_) {
      plugin_->call("init", {pid, zones, utils_.gdpr_consent, utils_.gdpr_request});
      // On "itunes" the test mode waits for the plugin's start report in on_adsRequest; on other
      // stores it is set here and again at that report.
      if (app_.settings().targetPlatform != "itunes") set_test_mode(app_.settings().ads_test_mode);
    }
  }
  // Stands outside the id check, so the listener is registered even when the plugin was not
  // started.
  listen();
}

void lib_ads_adcolony::set_test_mode(bool on) {
  debug("set_test_mode");
  if (plugin_) plugin_->call("set_test_mode", {on});
}

void lib_ads_adcolony::load_interstitial(const hook& h) {
  debug("load_interstitial");
  load_with(h.sid, "interstitial_load", "load_interstitial", {h.sid, h.pid});  // every load names its zone
}

void lib_ads_adcolony::load_rewarded_video(const hook& h) {
  debug("load_rewarded_video");
  load_with(h.sid, "rewarded_load", "load_video", {h.sid, h.pid});
}

void lib_ads_adcolony::show_interstitial(const hook&) {
  debug("show_interstitial");
  log_action("interstitial_show");
  if (plugin_) plugin_->call("show_interstitial");
}

bool lib_ads_adcolony::is_rewarded_video_ready(const hook&) {
  return ask_rewarded_ready("is_video_loaded");
}

void lib_ads_adcolony::show_rewarded_video(const hook& h) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // The readiness question comes last, so it is asked only with a plugin and a zone at hand. The
  // analytics action above is logged even when no video is shown.
  if (plugin_ && !h.sid.isNull() && is_rewarded_video_ready(h)) plugin_->call("show_video", {h.sid});
}

void lib_ads_adcolony::onSystemEvent(const std::string& type) { debug(type); }

void lib_ads_adcolony::on_adsRequest(const engine::Value& event) {
  ad_adapter::on_adsRequest(event);
  // The base handler returns nothing about records it dropped, so the sender is checked again
  // here. The isObject test must come first, because indexing by key needs an object.
  const bool own = event.isObject() && event["name"] == identity().event_name && event["provider"] == identity().network;
  if (own && event["type"] == "init" && event["status"] == "success") set_test_mode(app_.settings().ads_test_mode);
}

std::shared_ptr<engine::Group> lib_ads_adcolony::test(double x, double y) {
  const engine::Value params = test_params();
  // A missing record reads as null and becomes an empty hook. The button actions below hold copies
  // of these hooks, as they run after this method has returned.
  const hook interstitial = hook_from_record(params["interstitial_params"]);
  const hook rewarded = hook_from_record(params["rewarded_video_params"]);
  return test_panel(
      x, y,
      {
          {{"Init", [this, params] { init(params["init_params"]); }}},
          {{"Load interstitial", [this, interstitial] { load_interstitial(interstitial); }},
           {"Show interstitial", [this, interstitial] { show_interstitial(interstitial); }},
           {"Interstitial ready",
            [this] {
              if (plugin_)
                debug(std::string("Interstitial ready: ") +
                      flag_text(plugin_answer(plugin_, "is_interstitial_loaded")));
            }}},
          {{"Load Rewarded", [this, rewarded] { load_rewarded_video(rewarded); }},
           {"Show Rewarded", [this, rewarded] { show_rewarded_video(rewarded); }},
           {"Rewarded Ready",
            [this, rewarded] {
              debug("video ready: " + flag_text(is_rewarded_video_ready(rewarded)));
            }}},
          {{"Test mode ON", [this] { set_test_mode(true); }}, {"Test mode OFF", [this] { set_test_mode(false); }}},
      });
}

}  // namespace ads
