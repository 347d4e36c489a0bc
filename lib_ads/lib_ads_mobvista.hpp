#pragma once
// The Mobvista adapter ("lib_ads.lib_ads_mobvista", provider "mobvista"): interstitials, skippable
// videos (served in the interstitial unit) and rewarded videos over the Mobvista plugin, started with
// the build's SDK key. Loads name the hook's `sid`; a rewarded show names `tid`, then `sid`.
#include <optional>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class lib_ads_mobvista : public ad_adapter {
 public:
  lib_ads_mobvista(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override;
  void show_interstitial(const hook& h) override;
  void load_video(const hook& h) override;
  void show_video(const hook& h) override;
  void load_rewarded_video(const hook& h) override;
  bool is_rewarded_video_ready(const hook& h) override;
  void show_rewarded_video(const hook& h) override;
  void onSystemEvent(const std::string& type) override;

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  // A load by the hook's `sid`: nothing beyond the debug line without it.
  void load(const char* operation, const char* action, const hook& h);

  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
