#pragma once
// The AdColony adapter ("lib_ads.lib_ads_adcolony", provider "adcolony"): interstitials and rewarded
// videos over the AdColony plugin. The SDK starts with an app id and the list of zone ids; every
// load and rewarded show names its zone (`hook.sid`). Results come back as "AdColonyEvent" records.
#include <string>

#include "lib_ads/plugin_adapter.hpp"

namespace ads {

class lib_ads_adcolony : public plugin_adapter {
 public:
  lib_ads_adcolony(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override;
  void show_interstitial(const hook& h) override;
  void load_rewarded_video(const hook& h) override;
  bool is_rewarded_video_ready(const hook& h) override;
  void show_rewarded_video(const hook& h) override;
  void onSystemEvent(const std::string& type) override;
  // The standard mapping, and the plugin's start report, after which the test mode is set again.
  void on_adsRequest(const engine::Value& event) override;

  void set_test_mode(bool on);

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;


 private:
};

// "a,,b," -> ["a", "b"]: the zone ids of a text, empty pieces dropped.
engine::Value split_zones(const std::string& text);

}  // namespace ads
