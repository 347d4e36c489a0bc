#pragma once
// The ad mediation manager, held by the App as `lib_ads`. Made at start-up step 12; it starts itself
// 5000 ms later, settles the advertising id, loads, fetches and applies the ad settings, starts the
// providers that the settings name and opens the ad units on their timers. It follows the app through
// suspend, resume and exit.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/display.hpp"
#include "engine/json.hpp"
#include "engine/listener_list.hpp"
#include "engine/events.hpp"
#include "engine/net.hpp"
#include "lib_ads/ad_provider.hpp"
#include "lib_ads/deferred_write.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "lib_ads/lib_ads_v2_settings.hpp"
#include "lib_ads/timer_slot.hpp"

namespace app {
struct App;
}
namespace native {
class NativeUtils;
}

namespace ads {

// "lib_ads_data.json": the manager's state file. Fields of the wrong type read as absent.
struct ads_data {
  std::optional<double> last_update, last_banner_update, last_suspend;
  std::map<std::string, std::vector<double>> reward_views;  // by reward tag: system times of the shows

  static ads_data from_json(const engine::Value& file);
  engine::Value to_json() const;
};

// One provider that the current settings name.
struct provider_data {
  std::string provider;
  std::shared_ptr<ad_provider> lib;  // null when the build has no module for it
  std::optional<engine::Value> init_params;
  bool initialized = false;
};

class lib_ads_v2 {
 public:
  // Loading the module: the switch, the registry, the native utility plugin, the 5000 ms start timer.
  explicit lib_ads_v2(app::App& app);
  ~lib_ads_v2();
  lib_ads_v2(const lib_ads_v2&) = delete;
  lib_ads_v2& operator=(const lib_ads_v2&) = delete;

  // --- Public operations ---
  void init();
  void on_settings_updated();
  bool ad_unit_enabled(ad_unit unit) const;
  // Cancels the unit's timer; with a delay (seconds) arms it again when the unit is enabled.
  void set_preload_timer(ad_unit unit, std::optional<double> delay);
  // The audio handling around network ads on "itunes" builds: {mode false} an ad covers the app.
  void on_ios_ads_event(const engine::Value& record);
  bool change_scene(const std::string& placement);

  // Provider modules by module name ("lib_ads.lib_ads_" + id); a module is made once, on first use.
  using module_factory = std::function<std::shared_ptr<ad_provider>()>;
  void provide_module(const std::string& module_name, module_factory factory);

  // --- The library's own steps (public for the debug panel and the tests) ---
  bool validate_settings(engine::Value& document) const;
  void parse_settings();
  void reset_road_map(ad_unit unit);
  void load_data_file();
  void save_data_file();
  bool load_settings();
  bool should_update_settings();
  engine::Value get_settings_version();
  void get_remote_settings();
  void on_remote_settings(const engine::NetAnswer& answer);
  void init_providers();
  bool is_provider_ready(const std::optional<std::string>& provider) const;
  bool can_serve(ad_unit unit) const;
  void cancel_timers();
  void on_system_event(const std::string& type);
  void log(const std::string& message) const;

  // --- Preload loops (lib_ads_v2_preload.cpp) ---
  // One loop step of the interstitial / rewarded-video unit.
  void preload_interstitial();
  void preload_video();
  // Books a display of `shown`, a hook of `unit`, right after the provider's show call.
  void record_display(ad_unit unit, hook& shown);

  // --- Interstitials and pacing (lib_ads_v2_interstitial.cpp) ---
  // True when a provider's show operation was called. Callers never wait for the outcome.
  bool show_interstitial(const std::optional<std::string>& placement, bool force = false,
                         std::optional<bool> panel_flag = {});
  bool is_valid_hook_name(const std::optional<std::string>& placement) const;
  bool should_show_interstitial(const hook& h);
  bool is_interstitial_available() const;

  // --- Banners (lib_ads_v2_banner.cpp) ---
  // False when refused, true when the show went on.
  bool show_banner(bool next = false, bool keep_state = false);
  void hide_banner(bool destroy = false, bool keep_state = false);
  void show_admob_banner(bool flag);
  bool show_pimvel_banner(bool fetch);

  // --- Rewarded videos (lib_ads_v2_video.cpp) ---
  bool is_video_ready(const std::optional<std::string>& tag, bool check_only = false);
  bool check_is_video_ready(const std::optional<std::string>& tag) { return is_video_ready(tag, true); }
  void show_video(const std::optional<std::string>& tag);

  // --- Panels, dormant in this build (lib_ads_v2_panel.cpp) ---
  void preload_panel(bool next = false);
  bool show_panel(bool hide = false, bool keep_state = false);
  void hide_panel(bool keep_state = false);
  bool load_kidoz_panel(bool hide = false, bool keep_state = false) { return show_panel(hide, keep_state); }
  void hide_kidoz_panel(bool keep_state = false) { hide_panel(keep_state); }

  // --- Developer aids (lib_ads_v2_debug.cpp) ---
  // The panel of buttons driving every public operation, placed at (x, y); the caller shows it.
  std::shared_ptr<engine::Group> test(double x = 0, double y = 0);
  // Debug builds only: `download_settings_url`, `get_remote_settings_disabled`, `skip_simulator_check`.
  void set_debug_params(const engine::Value& params);
  // The overrides it sets: the settings fetch's scheme, host and path; no settings fetch; run as if not
  // in the simulator.
  std::optional<std::string> download_settings_url;
  bool get_remote_settings_disabled = false, skip_simulator_check = false;
  // The simulation aids (simulated provider loads and shows, test events) and the panel's second
  // column: off in every build.
  bool simulated_ads = false;

  // --- State ---
  ads::lib_ads_utils utils;
  bool is_simulator = false;
  native::NativeUtils* nativeutils = nullptr;  // the native utility plugin when loaded
  bool initialized = false;
  timer_slot autoinit_timer, check_adid_timer;
  std::optional<double> last_suspended;
  bool test_mode = false;
  std::optional<std::string> provider_mode;
  std::map<std::string, std::string> provider_modules;  // provider id -> module name
  bool banners_disabled = false, show_rewarded = false;

  ads_data data;
  engine::Value settings;  // the current document
  std::map<std::string, provider_data> providers_data;
  std::map<ad_unit, ads::road_map> road_map;
  std::set<std::string> hook_names;
  bool interstitials_disabled = true;
  bool is_eu = false;
  std::optional<std::map<ad_unit, bool>> can_serve_ads;
  std::map<ad_unit, timer_slot> preload_timers;

  // Banners, rewarded videos and panels.
  bool keep_banner_hidden = false;
  std::shared_ptr<engine::DisplayObject> banner_bg;  // the banner bar while it exists
  bool pimvel_banner_disabled = true;                 // the house banner is switched off
  bool banner_loaded_once = false;                    // a banner load succeeded in this process
  bool auto_load_video = true;
  std::optional<bool> rewarded_video_success;
  bool keep_panel_hidden = true;
  std::optional<bool> panel_disabled_on_next_show;

  double MIN_TIME_BETWEEN_ADS = 60;
  std::optional<double> global_last_ad_shown;
  std::optional<bool> was_tried_before;
  std::optional<int> change_scene_counter;
  double change_scene_max_counter = 7;

  // The last settings request sent, for the log and the tests.
  std::optional<std::string> last_settings_url;

 private:
  settings_context context() const;
  // Registers the provider modules this build carries (lib_ads_modules.cpp).
  void provide_build_modules();
  void start_step();
  void advertising_id_step();
  void poll_advertising_id(int count);
  void lib_ads_v2_event(const char* result, const char* info);
  // The unit listeners on "interstitial_event", "video_event", "banner_event" and "panel_event".
  void on_unit_event(ad_unit unit, const engine::Value& event);
  void on_interstitial_event(const engine::Value& event);
  void on_video_event(const engine::Value& event);
  void on_banner_event(const engine::Value& event);
  void on_panel_event(const engine::Value& event);
  // A "preload" result of the interstitial or video unit.
  void credit_preload(ad_unit unit, const engine::Value& event);
  // The loop step that preload_interstitial and preload_video share.
  void preload_step(ad_unit unit);
  void on_preload_timer(ad_unit unit, double delay);
  // The "itunes" audio handling for a network ad that starts (true) or stops covering the app.
  void ad_covers_app(bool covered);
  std::shared_ptr<ad_provider> load_module(const std::string& provider);
  void remove_unit_listeners();
  void send_settings_request(const std::string& url);
  double now() const;

  // The banner bar: shown at `h`'s edge, hidden, or removed with `destroy`.
  void show_banner_border(bool show, const hook* h, bool destroy = false);
  // A banner or panel hook may load unless it failed within the retry wait.
  bool may_load(const hook& h) const;
  // One move of the banner or panel loop: with `next`, or no current hook, on to the next position
  // (wrapping to 1). False when that is where the circle began: the loop is over, `starting_id` cleared.
  bool move_loop(ads::road_map& map, bool next, const char* stop_log, const char* set_log);
  void print_road_map() const;
  // The simulation aids, reached only while `simulated_ads` is on.
  struct test_event {
    std::optional<std::string> provider;  // absent: the unit's `listen_to`, else "undefined"
    std::string action;
    std::optional<bool> success;
    double delay = 0;  // ms
  };
  void dispatch_test_event(ad_unit unit, const test_event& params);
  void inject_simulated_ads(provider_data& record);
  struct debug_panel;
  std::shared_ptr<debug_panel> debug_panel_;  // the panel's listener, alert and buttons
  timer_slot test_dispatch_timer;

  app::App& app_;
  std::optional<engine::Value> switch_;  // the providers-per-store switch, decoded once
  std::map<std::string, module_factory> factories_;
  std::map<std::string, std::shared_ptr<ad_provider>> modules_;  // loaded once, kept for good
  std::map<std::string, engine::Listening<engine::EventBus>> unit_listeners_;  // by event name
  engine::Listening<engine::EventBus> ads_response_listener_;
  engine::Listening<engine::Input> system_listener_;
  timer_slot audio_timer_;
  engine::NetRequest settings_request_;  // the pending settings request; the manager's end cancels it
  // The pacing's save of the data file, at the end of the frame. Last, so that it ends first and a
  // waiting write still finds everything it uses.
  deferred_write data_save_{[this] { save_data_file(); }};
};

}  // namespace ads
