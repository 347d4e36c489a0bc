#pragma once
// The maker's own house-ad network as a provider of the mediation ("pimvel", module
// "lib_ads.lib_ads_pimvel"): interstitials only. A load asks the house-ad server for a creative and
// fills the cache folder "xpcache/" with its layout template and images; a show builds the creative view
// from them. Every step reaches the manager as "interstitial_event" records and the server as
// statistics requests. The server learns who asks from the enciphered advertising id (`AAID`, `ASKU`).
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display.hpp"
#include "engine/events.hpp"
#include "engine/json.hpp"
#include "engine/net.hpp"
#include "lib_ads/ad_provider.hpp"

namespace app {
struct App;
}

namespace ads {

class creative_view;
class lib_ads_utils;
class lib_ads_pimvel;

inline constexpr const char* kHouseCacheFolder = "xpcache";
inline constexpr const char* kReferrerFile = "lap_ref.json";
// The maker's and its partners' package prefixes with their one-letter codes (a resource).
inline constexpr const char* kPackageCodesFile = "lib_ads/lib_ads_pimvel.json";
// The developer panel's parameters per store (a resource of the developers' own).
inline constexpr const char* kDeveloperSettingsFile = "lib_ads/lib_ads_settings_test.json";
inline constexpr std::size_t kPackageTextLimit = 1250;

// A package prefix and the one-letter code that stands for it in the installed-package text.
struct package_code {
  std::string prefix, code;
};

// The installed-package text: each name with its prefixes replaced by "code.", followed by ";", for as
// long as the whole text stays within `limit`; the first name that does not fit ends it.
std::string shorten_packages(const std::vector<std::string>& names, const std::vector<package_code>& codes,
                             std::size_t limit = kPackageTextLimit, bool* cut = nullptr);

// A query value as it may go into a URL: only the bytes that would change the URL's structure ("&",
// "#", "%", spaces, control and non-ASCII bytes) are percent-encoded, so ordinary values stay as they are.
std::string query_text(std::string_view value);

// One image of a creative still to fetch.
struct house_asset {
  std::string filename;  // in "xpcache/"
  std::string url;       // address without scheme
};

// The record of the one house interstitial of a run (one request or download outstanding at most).
class house_interstitial {
 public:
  house_interstitial(lib_ads_pimvel& network, engine::Value app_id);
  ~house_interstitial();
  house_interstitial(const house_interstitial&) = delete;
  house_interstitial& operator=(const house_interstitial&) = delete;

  // Builds `request_url` once, from the orientation, store, screen and versions of this moment.
  void init();
  // Starts a load; false when the record has no app id.
  bool load_creative(const hook& h);
  void show_creative();
  bool is_ready() const { return _is_ready; }
  // Dispatches "PimvelAdsEvent" with `status`; keys of `extra` fill only what the event lacks.
  void notify(const std::string& status, const engine::Value& extra = engine::Value());
  void notify_ad_server(const std::string& status);
  void cancel_request();
  void destroy() { cancel_request(); }

  engine::Value app_id;
  std::string request_url;
  engine::Value creative_data;  // `assets` of the last accepted creative answer
  engine::Value request_id;
  std::optional<std::string> sku;
  engine::NetRequest download_request;
  std::deque<house_asset> download_queue;
  std::shared_ptr<creative_view> view;  // the open view
  bool _is_ready = false;

 private:
  void fail(const std::string& info, const std::string& url = {}, const engine::Value& details = engine::Value());
  void on_creative_request(const engine::NetAnswer& answer, const std::string& url);
  void load_template();
  void on_template_request(const engine::NetAnswer& answer, const std::string& name, const std::string& url);
  void queue_assets();
  void next_download();
  void on_asset(const engine::NetAnswer& answer, const house_asset& asset, const std::string& url);
  // The view has gone, by its close (with whether the action was taken) or by a destroy.
  void view_gone(const creative_view* gone, bool clicked);
  void close_view();

  lib_ads_pimvel& network_;
  app::App& app_;
  std::shared_ptr<creative_view> closed_view_;  // kept until no call of its own can still be running
  bool leaving_ = false;                         // the record is being destroyed: nothing is reported
};

class lib_ads_pimvel : public ad_provider {
 public:
  lib_ads_pimvel(app::App& app, lib_ads_utils& utils);
  ~lib_ads_pimvel() override;

  std::uint32_t operations() const override {
    return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
           ad_operation::onSystemEvent;
  }
  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override;
  void show_interstitial(const hook& h) override;
  void onSystemEvent(const std::string& type) override;
  bool is_interstitial_loaded();
  void on_adsRequest(const engine::Value& event);
  // The developer panel at (x, y): Init, Load interstitial, Show interstitial, Interstitial ready.
  std::shared_ptr<engine::Group> test(double x = 0, double y = 0);

  // Sends the referrer request unless "lap_ref.json" says it once succeeded.
  void check_referrer();
  // A request whose answer only goes to the debug output; never cancelled while the module lives.
  void send_untracked(const std::string& url, std::function<void(const engine::NetAnswer&)> on_answer);
  void debug(const std::string& message) const;
  void log_action(const std::string& action);
  // Base64 of ADID followed by `suffix`, enciphered with ADID as the passphrase.
  std::string encipher(const std::string& suffix) const;

  // Fixed when the module is loaded.
  std::string ADID, AAID, ASKU;
  std::string scheme, _AD_REQUEST_URL, orientation, image_suffix;
  double W = 0, H = 0;

  bool initialized = false;
  std::string installed_packages;  // "" until init computes it
  std::unique_ptr<house_interstitial> interstitial;

  app::App& app() { return app_; }

 private:
  void get_installed_packages();
  engine::Value developer_init_params();
  void dispatch_interstitial_event(const engine::Value& record);

  app::App& app_;
  lib_ads_utils& utils_;
  engine::Listening<engine::EventBus> ads_listener_;
  std::vector<engine::NetRequest> untracked_;
};

}  // namespace ads
