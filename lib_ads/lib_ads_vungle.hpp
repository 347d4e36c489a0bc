#pragma once
// The Vungle adapter ("lib_ads.lib_ads_vungle", provider "vungle"): interstitials and rewarded videos
// over the Vungle plugin on iOS and Android. The plugin starts with the list of every Vungle placement
// of the ad settings; each load, show and readiness test names the hook's own placement (`sid`). On iOS
// a load also starts a load-check timer per ad type: when the plugin has not reported "loaded" within
// 15 s, the timer asks it whether the placement is loaded and sends that answer as the load's result.
#include <map>
#include <optional>
#include <string>

#include "lib_ads/ad_adapter.hpp"
#include "lib_ads/timer_slot.hpp"

namespace ads {

class lib_ads_vungle : public ad_adapter {
 public:
  lib_ads_vungle(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override { load_interstitial(&h); }
  void show_interstitial(const hook& h) override { show_interstitial(&h); }
  void load_rewarded_video(const hook& h) override { load_rewarded_video(&h); }
  bool is_rewarded_video_ready(const hook& h) override { return is_rewarded_video_ready(&h); }
  void show_rewarded_video(const hook& h) override { show_rewarded_video(&h); }
  void onSystemEvent(const std::string& type) override;

  void load_interstitial(const hook* h);
  void show_interstitial(const hook* h);
  void load_rewarded_video(const hook* h);
  bool is_rewarded_video_ready(const hook* h);
  void show_rewarded_video(const hook* h);

  // Starts (replacing a pending one) or cancels the load-check timer of an ad type ("interstitial",
  // "rewardedVideo") for a placement; with no name and `start` false, cancels them all.
  void set_loaded_check_timer(bool start, const std::optional<std::string>& name = std::nullopt,
                              const engine::Value& placement = engine::Value());

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  bool logging_enabled = false;  // the test panel's SDK-logging toggle
  native::AdPlugin* plugin() const { return plugin_; }
  // Seconds from a load to its check: 15 on "itunes", 10 elsewhere (where no timer starts).
  double check_delay() const { return check_delay_; }

 private:
  void on_mapped_status(const native_status_row& row) override;
  // Loads on "itunes" start their type's check timer before asking the plugin.
  void load(const hook* h, const char* name, const char* action, const char* timer, const char* operation);
  // The plugin's immediate answer for a placement; false without plugin or placement.
  bool loaded(const char* operation, const engine::Value& placement);

  native::AdPlugin* plugin_ = nullptr;
  bool itunes_ = false;
  double check_delay_ = 10;
  std::map<std::string, timer_slot> check_timers_;  // by ad type; a fired entry stays until replaced
};

}  // namespace ads
