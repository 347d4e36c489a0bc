// The current ad settings document, the refresh from the maker's ad server, the data file and applying
// a document.
#include <cmath>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads_settings.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

namespace {

constexpr const char* kDataFile = "lib_ads_data.json";
constexpr const char* kSettingsCache = "lib_ads_settings.json";
constexpr const char* kSettingsPath = "/ads/get_settings_v3.php";

// Strings, nulls, missing keys and non-finite numbers all read as absent. The value is const, so
// looking up a missing key doesn't add it.
std::optional<double> number_field(const engine::Value& file, const char* key) {
  const engine::Value& v = file[key];
  if (!v.isNumeric() || !std::isfinite(v.asDouble())) return std::nullopt;
  return v.asDouble();
}

// A query value as it goes into the URL: characters that would change the URL's structure (or are not
// printable ASCII) are percent-encoded, everything else is sent as it is.
std::string query_value(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps `c >> 4` within 0 to 15 for bytes above 0x7f. A space (0x20) becomes
  // %20, and the UTF-8 pair C3 A9 becomes %C3%A9.
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7f || c == '&' || c == '#' || c == '%' || c == '+' || c == '=' || c == '?') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

// Apart from the three time stamps, a key holding an array is taken as a reward tag with its view
// times; other values are dropped. A file that is not an object gives empty data.
ads_data ads_data::from_json(const engine::Value& file) {
  ads_data d;
  if (!file.isObject()) return d;
  d.last_update = number_field(file, "last_update");
  d.last_banner_update = number_field(file, "last_banner_update");
  d.last_suspend = number_field(file, "last_suspend");
  for (const auto& key : file.getMemberNames()) {
    if (key == "last_update" || key == "last_banner_update" || key == "last_suspend") continue;
    const engine::Value& list = file[key];
    if (!list.isArray()) continue;
    auto& times = d.reward_views[key];
    for (const auto& t : list)
      if (t.isNumeric() && std::isfinite(t.asDouble())) times.push_back(t.asDouble());
  }
  return d;
}

engine::Value ads_data::to_json() const {
  engine::Value file(Json::objectValue);
  for (const auto& [tag, times] : reward_views) {
    engine::Value& list = file[tag] = engine::Value(Json::arrayValue);
    for (double t : times) list.append(t);
  }
  // Time stamps share one namespace with the tags and are written last, so they win over a tag of
  // the same name. An absent one is left out and reads back as absent.
  if (last_update) file["last_update"] = *last_update;
  if (last_banner_update) file["last_banner_update"] = *last_banner_update;
  if (last_suspend) file["last_suspend"] = *last_suspend;
  return file;
}

void lib_ads_v2::load_data_file() {
  if (app_.utils->fileExists(kDataFile)) {
    const auto file = app_.utils->loadTable(kDataFile);
    // An unreadable file counts as empty data here, and stays on disk as it is until the next
    // save.
    data = ads_data::from_json(file.value_or(engine::Value()));
    log("data file loaded");
  } else {
    data = {};
    save_data_file();
    log("data file created");
  }
}

void lib_ads_v2::save_data_file() { app_.utils->saveTable(data.to_json(), kDataFile); }

bool lib_ads_v2::load_settings() {
  log("load_settings()");
  if (app_.utils->fileExists(kSettingsCache)) {
    auto cached = app_.utils->loadTable(kSettingsCache);
    // The cache is used only if it fits this app and store; otherwise the built-in settings
    // replace it.
    if (cached && validate_settings(*cached)) {
      settings = std::move(*cached);
      log("remote settings file loaded");
      return true;
    }
  }
  const auto text = lib_ads_settings(app_.rt.files());
  // Missing or malformed text leaves a null document, which on_settings_updated() then rejects.
  // The result is true even so.
  settings = text ? engine::json_decode(*text).value_or(engine::Value()) : engine::Value();
  log("default settings file loaded");
  app_.utils->print_r(without_ids(settings));
  return true;
}

bool lib_ads_v2::should_update_settings() {
  const bool debug = app_.settings().debug;
  bool update = true;
  if (data.last_update) {
    const double since = std::fabs(now() - *data.last_update);
    log("Time since last settings update: " + engine::format_number(since));
    // With `uh` at 24 the limit is 86400 seconds, so an age of 90000 calls for an update. A
    // missing `uh` counts as 0 and makes every check due. The absolute difference above lets a
    // clock that was set back far enough trigger one too.
    update = debug || !(since < 3600 * refresh_hours(settings));
  }
  // Checked last, so it overrides debug mode and the first run without a time stamp.
  if (get_remote_settings_disabled) {
    log("get_remote_settings FORCE DISABLED !!!");
    update = false;
  }
  log(std::string("Should update settings: ") + (update ? "true" : "false"));
  return update;
}

engine::Value lib_ads_v2::get_settings_version() {
  engine::Value version = settings_version(settings, context());
  log("Settings version: " + engine::to_text(version));
  return version;
}

void lib_ads_v2::get_remote_settings() {
  log("get_remote_settings()");
  const app::Settings& s = app_.settings();
  if (s.targetPlatform.empty() || s.more_games_app_id.empty()) return;
  const engine::DeviceProfile& device = app_.rt.device();
  // An override replaces scheme, host and path, but the query is still appended with its own "?",
  // so it must not carry one. `network_mode` has to include the "://".
  const std::string where = download_settings_url ? *download_settings_url
                                                   : (s.network_mode.empty() ? std::string("https://") : s.network_mode) +
                                                         s.ads_server_host + kSettingsPath;
  std::string url = where + "?app=" + query_value(s.more_games_app_id) +
                    "&store=" + query_value(s.targetPlatform) +
                    "&version=" + query_value(engine::to_text(get_settings_version())) +
                    "&app_version=" + query_value(s.app_version) +
                    "&app_version_string=" + query_value(device.appVersion) + "&build=" + query_value(device.build);
  if (device.platform == "Android") url += "&api=" + std::to_string(device.apiLevel);
  log("Download url: " + url);
  last_settings_url = url;
  send_settings_request(url);
}

void lib_ads_v2::send_settings_request(const std::string& url) {
  engine::Net& net = app_.rt.net();
  settings_request_ = engine::NetRequest(net, net.get(url, [this](const engine::NetAnswer& answer) {
    // Released before the reply is handled: handling ends in a dispatched event, and a listener
    // that starts another request would otherwise have its new handle released here.
    settings_request_.release();
    on_remote_settings(answer);
  }));
}

void lib_ads_v2::on_remote_settings(const engine::NetAnswer& answer) {
  // A transport error leaves `last_update` alone, so the refresh stays due. Either way the current
  // settings are applied at the end.
  if (answer.transport_error) {
    log("Remote settings download error!");
  } else {
    // The reply carries app keys and signatures: debug output shows it without them.
    auto reply = engine::json_decode(answer.body);
    log("Remote settings: " + (reply ? engine::json_encode(without_ids(*reply))
                                     : std::to_string(answer.body.size()) + " bytes that are not JSON"));
    // Any answer that arrives restarts the waiting time, even one that is rejected below.
    data.last_update = now();
    save_data_file();
    if (reply && validate_settings(*reply)) {
      // Saved before the parse remaps and removes entries, so the cache keeps the full list for a
      // later start with other switches. load_settings() then reads it back from the file.
      app_.utils->saveTable(*reply, kSettingsCache);
      load_settings();
      log("Settings updated!");
    } else {
      log("No updated settings!");
    }
  }
  on_settings_updated();
}

void lib_ads_v2::on_settings_updated() {
  log("on_settings_updated()");
  // An invalid document ends the call here: the earlier road map, listeners and timers stay, and
  // no event is sent.
  if (!validate_settings(settings)) return;
  if (const auto tba = min_time_between_ads(settings)) {
    MIN_TIME_BETWEEN_ADS = *tba;
    log("Setting MIN_TIME_BETWEEN_ADS to: " + engine::format_number(*tba));
  } else {
    MIN_TIME_BETWEEN_ADS = 60;
    log("Setting MIN_TIME_BETWEEN_ADS to default: 60");
  }
  // Must precede the steps below, which read the new road map and provider records.
  parse_settings();

  // The new road map may lack a unit the old one had, so all old listeners go before the present
  // units get theirs.
  remove_unit_listeners();
  for (const ad_unit unit : kAdUnits) {
    if (!road_map.count(unit)) continue;
    const std::string name = std::string(unit_name(unit)) + "_event";
    unit_listeners_[name] = engine::own(
        app_.rt.events(), app_.rt.events().add(name, [this, unit](const engine::Value& event) { on_unit_event(unit, event); }));
  }
  if (const auto banners = road_map.find(ad_unit::banner); banners != road_map.end()) {
    // front() has a hook to return, since the parse creates a unit's map only when it has an entry
    // to place there; it is the one with the lowest `pr`.
    show_banner_border(true, &banners->second.hooks.front());
    show_pimvel_banner(true);
  }
  ads_response_listener_.reset();
  ads_response_listener_ = engine::own(
      app_.rt.events(), app_.rt.events().add("ads_response", [this](const engine::Value& event) { app_.utils->print_r(event); }));

  if (app::is_true(app_.settings().showAds) || show_rewarded) init_providers();
  if (simulated_ads)
    for (auto& [id, record] : providers_data) inject_simulated_ads(record);
  // Replaces the map with an empty one, closing all units again before their preload timers are
  // set.
  can_serve_ads.emplace();
  const app::Settings& s = app_.settings();
  // Units that are disabled or missing from the road map only lose their old timer in these calls.
  set_preload_timer(ad_unit::banner, banner_loaded_once ? 5 : s.preload_time_banner.value_or(1));
  set_preload_timer(ad_unit::interstitial, s.preload_time_interstitial.value_or(17));
  set_preload_timer(ad_unit::video, s.preload_time_video.value_or(20));
  set_preload_timer(ad_unit::panel, s.preload_time_panel.value_or(5));

  engine::Value event(Json::objectValue);
  event["phase"] = "init";
  event["result"] = "initialized";
  // Sent last, so listeners find the road map, providers and timers already in place.
  app_.rt.events().dispatch("lib_ads_v2_event", event);
}

}  // namespace ads
