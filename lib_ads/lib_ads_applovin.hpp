#pragma once
// The AppLovin adapter ("lib_ads.lib_ads_applovin", provider "applovin"): interstitials and rewarded
// videos over the AppLovin plugin, started without ids; a load may name a zone (`hook.sid`). Results
// come back as "ApplovinEvent" records. It has no system-event handling.
#include <string>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class lib_ads_applovin : public ad_adapter {
 public:
  lib_ads_applovin(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params = {}) override;
  void load_interstitial(const hook& h = {}) override;
  void show_interstitial(const hook& h = {}) override;
  void load_rewarded_video(const hook& h = {}) override;
  bool is_rewarded_video_ready(const hook& h = {}) override;
  void show_rewarded_video(const hook& h = {}) override;

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  void set_test_mode(bool on);
  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
