#pragma once
// The build settings table: one per store build, computed once from `targetPlatform` and two device
// facts, read-only afterwards. Absent keys are std::optional without a value; readers test flags for
// being exactly true (`is_true`).
#include <optional>
#include <string>

namespace app {

inline bool is_true(const std::optional<bool>& flag) { return flag.has_value() && *flag; }

// Values of the store builds that are not behaviour: hosts, ids and names.
struct StoreFacts {
  std::string play_host = "play.google.com";
  std::string app_store_host = "apps.apple.com";
  std::string amazon_host = "www.amazon.com";
  std::string app_store_slug = "tressimo-hair-salon";
  std::string app_store_id = "1061234567";
  std::string windows_app_id = "5f1c2a7e-3b4d-4e8f-9a10-6c2b7d8e9f01";
  std::string tracking_id = "UA-00000000-1";
  std::string long_name = "Tressimo - Hair Salon for Kids";
  std::string maker_url = "https://www.pimvel.example";
  std::string ads_server_host = "ads.pimvel.example";
  std::string short_link_host = "https://pimvel.example/s/";
  std::string inmobi_sdk_id = "4028cb8b2c3a0b45012c3a1d5e8f0011";
  std::string mobvista_sdk_key = "7c22942b749fe6a6e361b675e96b3ee9";
};

struct Settings {
  // Build identity and switches.
  std::string app_version;
  std::string targetPlatform;
  bool orvaneEnterprise = true;
  bool debug = false;
  std::optional<bool> showAds;
  bool ads_free = false;
  bool child_directed = true;
  bool dff = false;
  bool ads_test_mode = false;
  std::string orientation;
  std::optional<bool> google_analytics;
  std::optional<bool> google_firebase;
  std::optional<std::string> gaId;
  std::optional<std::string> ads_provider_mode;
  double ads_offset = 0;
  std::optional<bool> banners_disabled;
  std::optional<std::string> crosspromo_version;
  std::optional<bool> parental_gate;

  // Rate dialog, network, files and texts.
  bool rateDialog = true;
  double rate_after_days = 1;
  double rate_after_first_run = 600;
  std::string rate_dialog_title;
  std::string rate_dialog_message;
  std::optional<std::string> ReviewURL;
  std::string network_mode;
  std::string ads_server_host;  // the maker's ad server (host and optional port)
  std::string session_data_file;
  std::string sku;
  std::string appName;
  std::string more_games_app_id;
  std::string gallery_save_message;
  std::string attachment_filename;
  std::string email_subject;
  std::string email_message;

  // Store links.
  std::string AndroidURL, IOSURL, AmazonURL, WindowsURL, WindowsReviewURL;

  // Keys the table defines that no module reads.
  bool orvane_pro = true;
  std::string data_file;
  std::string appLongName;
  std::string appURL;
  std::string shortURL;
  std::string shortAndroidURL, shortIOSURL, shortAmazonURL, shortWindowsURL;

  // Network keys of two ad adapters.
  std::string inmobi_sdk_id;
  std::string mobvista_sdk_key;

  // Keys the table never defines; readers' defaults apply.
  std::optional<double> design_game_width, design_game_height;
  std::optional<std::string> gameanalytics_game_key, gameanalytics_secret_key;
  std::optional<bool> ios_use_vendor_identifier_for_gameanalytics;
  std::optional<double> change_scene_max_counter;
  std::optional<bool> force_show_rewarded;
  std::optional<double> preload_time_banner, preload_time_interstitial, preload_time_video, preload_time_panel;
  std::optional<bool> lib_ads_logging_disabled;
  std::optional<bool> gdpr_request;
  std::optional<bool> coppa;
  std::optional<double> crosspromo_rotate_time;
};

// Builds the table for a store build ("play", "itunes", "amazon", "windows", or the partner edition
// "tarvessa") on a device with the given platform name and Android API level.
Settings make_settings(const std::string& targetPlatform, const std::string& platform, int apiLevel,
                       bool debug = false, const StoreFacts& facts = {});

}  // namespace app
