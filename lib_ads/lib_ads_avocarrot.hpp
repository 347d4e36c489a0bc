#pragma once
// The Avocarrot adapter ("lib_ads.lib_ads_avocarrot", provider "avocarrot"): banners, interstitials
// and rewarded videos over the Avocarrot plugin, on the Android stores only. Every load names its
// placement (`hook.pid`); shows ask the plugin whether something is ready. Results come back as
// "AvocarrotEvent" records.
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/plugin_adapter.hpp"

namespace ads {

class lib_ads_avocarrot : public plugin_adapter {
 public:
  lib_ads_avocarrot(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override;
  void show_interstitial(const hook& h) override;
  void load_banner(const hook& h) override;
  void hide_banner(const hook&) override { hide_banner(); }
  void load_rewarded_video(const hook& h) override;
  bool is_rewarded_video_ready(const hook& h) override;
  void show_rewarded_video(const hook& h) override;
  void onSystemEvent(const std::string& type) override;

  void show_banner();
  void hide_banner();

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;


 private:
  std::optional<std::vector<std::string>> test_devices_;  // for the test panel only
};

}  // namespace ads
