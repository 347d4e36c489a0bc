#pragma once
// The Unity Ads adapter ("lib_ads.lib_ads_unityads", provider "unityads"): skippable videos, served in
// the interstitial unit, and rewarded videos over the Unity Ads plugin. Every load, readiness test and
// show names the hook's placement (`sid`); there is no plain interstitial and no banner.
#include <optional>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class lib_ads_unityads : public ad_adapter {
 public:
  static constexpr const char* kNetwork = "unityads";

  lib_ads_unityads(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_video(const hook& h) override;
  void show_video(const hook& h) override;
  void load_rewarded_video(const hook& h) override;
  bool is_rewarded_video_ready(const hook& h) override;
  void show_rewarded_video(const hook& h) override;

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  void on_unknown_type(const std::string& type) override;
  // The plugin's readiness operation for the hook's placement; false without plugin or placement.
  bool loaded(const char* operation, const hook& h);
  // Calls the operation with the hook's placement when there is a plugin and a placement.
  void call_with_placement(const char* operation, const hook& h);

  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
