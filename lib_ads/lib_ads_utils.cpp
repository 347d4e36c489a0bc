/*
 * Turns build settings and a bundled JSON resource into shared ad state once, in the constructor;
 * the later calls answer from it. The advertising id lives both in a saved table and in `ADID`:
 * loading fills the member from the table, saving writes the table and then the member. Debug
 * lines go through one free function that prints only when debugging is enabled, while analytics
 * events depend on the separate logging switch.
 */
#include "lib_ads/lib_ads_utils.hpp"

#include <cmath>

#include "app/globals.hpp"
#include "app/log.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/files.hpp"

namespace ads {

void ads_debug_log(const app::App& app, const char* tag, const std::string& message) {
  if (!app::debug_enabled(app)) return;
  app.rt.log(std::string(tag) + " (" + engine::format_number(std::floor(app.rt.system_time())) + "): " + message);
}

lib_ads_utils::lib_ads_utils(app::App& app) : app_(app) {
  const app::Settings& s = app.settings();
  use_android_plugins = s.targetPlatform == "play" || s.targetPlatform == "amazon";
  // Can be true only in debug builds, whatever the setting says.
  gdpr_request = s.debug && app::is_true(s.gdpr_request);
  logging_disabled_ = app::is_true(s.lib_ads_logging_disabled);
  const auto text = app.rt.files().read(kTestDevicesFile, engine::Dir::Resource);
  const auto doc = text ? engine::json_decode(*text) : std::nullopt;
  if (doc && doc->isObject() && (*doc)["TEST_DEVICES"].isObject()) {
    const engine::Value& lists = (*doc)["TEST_DEVICES"];
    for (const auto& store : lists.getMemberNames()) {
      if (!lists[store].isArray()) continue;
      // The entry is made before its ids are checked, so a store whose array is empty or holds no
      // strings yields an empty list from get_test_devices, not an absent one.
      auto& ids = TEST_DEVICES[store];
      for (const auto& id : lists[store])
        if (id.isString()) ids.push_back(id.asString());
    }
  }
}

void lib_ads_utils::log(const log_params& params) {
  if (logging_disabled_) return;
  if (app::debug_enabled(app_)) {
    engine::Value dump(Json::objectValue);
    if (params.category) dump["category"] = *params.category;
    if (params.action) dump["action"] = *params.action;
    if (params.label) dump["label"] = *params.label;
    app_.rt.log("-- LIB_ADS_UTILS.log -------------------------------");
    app_.utils->print_r(dump, "LIB_ADS_UTILS.log");
    app_.rt.log("----------------------------------------------------");
  }
  // A missing label still sends the event, with a null value in its place.
  if (params.category && params.action)
    app_.utils->logEvent(*params.category, *params.action, params.label ? engine::Value(*params.label) : engine::Value());
}

std::optional<std::vector<std::string>> lib_ads_utils::get_test_devices(std::optional<std::string> store) const {
  std::string name = store.value_or(app_.settings().targetPlatform);
  // Applies to a passed store and to the build default alike, so a list stored under "amazon" is
  // never the one returned.
  if (name == "amazon") name = "play";
  const auto found = TEST_DEVICES.find(name);
  if (found == TEST_DEVICES.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> lib_ads_utils::load_adid() {
  const auto file = app_.utils->fileExists(ADID_FILENAME) ? app_.utils->loadTable(ADID_FILENAME) : std::nullopt;
  if (file && file->isObject() && (*file)["adid"].isString()) {
    ADID = (*file)["adid"].asString();
    debug("using saved ADID: " + *ADID);
    return ADID;
  }
  debug("ADID not saved");
  // `ADID` keeps any earlier value here; only the return value tells the caller that nothing was
  // loaded.
  return std::nullopt;
}

void lib_ads_utils::save_adid(const std::optional<std::string>& adid, bool is_uuid) {
  if (!adid) return;
  engine::Value file(Json::objectValue);
  file["adid"] = *adid;
  file["uuid"] = is_uuid;
  app_.utils->saveTable(file, ADID_FILENAME);
  ADID = adid;
  debug("saved new ADID: " + *adid);
}

engine::Value lib_ads_utils::get_lib_ads_config_json() const {
  engine::Value config(Json::objectValue);
  for (const char* store : {"play", "amazon"})
    for (const char* id : {"adcolony", "admob", "applovin", "avocarrot", "chartboost", "fyber", "inmobi",
                           "ironsource", "kidoz", "mobvista", "mytarget", "startapp", "superawesome", "unityads",
                           "vungle", "smaato", "onemobile"})
      config[store][id] = true;
  app_.utils->print_r(config);
  app_.rt.log(engine::json_encode(config));
  return config;
}

}  // namespace ads
