#pragma once
// What the ad manager, the house-ad network and the adapters share: ad analytics logging with its off
// switch, the store's test devices, the stored advertising id ("adid.json") and the consent flags.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/json.hpp"

namespace app {
struct App;
}

namespace ads {

inline constexpr const char* kTestDevicesFile = "lib_ads/lib_ads_utils.json";

// A debug line "TAG (system seconds): message"; printed only when the build's `debug` is true.
void ads_debug_log(const app::App& app, const char* tag, const std::string& message);

struct log_params {
  std::optional<std::string> category, action, label;
};

class lib_ads_utils {
 public:
  explicit lib_ads_utils(app::App& app);

  // Per store, the hashed ids of the maker's own test devices (configuration of the build).
  std::map<std::string, std::vector<std::string>> TEST_DEVICES;
  const std::string ADID_FILENAME = "adid.json";
  std::optional<std::string> ADID;
  bool use_android_plugins = false;
  bool gdpr_request = false;
  bool gdpr_consent = false;

  // Dumps the params in debug builds and sends the analytics event when category and action are given;
  // nothing at all while logging is switched off.
  void log(const log_params& params);
  // The store's list ("amazon" uses "play"'s); nothing for a store without one. Default: the build's.
  std::optional<std::vector<std::string>> get_test_devices(std::optional<std::string> store = std::nullopt) const;
  // The stored id, which becomes ADID; false (nothing) when "adid.json" is missing, unreadable, not an
  // object, or has no text `adid`.
  std::optional<std::string> load_adid();
  // Writes {adid, uuid} and sets ADID; an absent id writes nothing.
  void save_adid(const std::optional<std::string>& adid, bool is_uuid = false);
  // A debug aid: a switch document listing the 17 network ids as true for "play" and "amazon".
  engine::Value get_lib_ads_config_json() const;

  bool logging_disabled() const { return logging_disabled_; }

 private:
  void debug(const std::string& message) const { ads_debug_log(app_, "LIB_ADS_UTILS", message); }
  app::App& app_;
  bool logging_disabled_ = false;
};

}  // namespace ads
