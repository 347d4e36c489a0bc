#pragma once
// The ironSource adapter ("lib_ads.lib_ads_ironsource", provider "ironsource"): interstitials and
// rewarded videos over the ironSource plugin. The plugin caches rewarded videos by itself, so a
// rewarded load answers at once from the plugin's readiness; shows name the hook's placement (`sid`).
#include <optional>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class lib_ads_ironsource : public ad_adapter {
 public:
  lib_ads_ironsource(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override { load_interstitial(&h); }
  void show_interstitial(const hook& h) override { show_interstitial(&h); }
  void load_rewarded_video(const hook& h) override;
  bool is_rewarded_video_ready(const hook& h) override;
  void show_rewarded_video(const hook& h) override { show_rewarded_video(&h); }
  void onSystemEvent(const std::string& type) override;

  // As the test panel calls them, with a hook or none.
  void load_interstitial(const hook* h);
  void show_interstitial(const hook* h);
  void show_rewarded_video(const hook* h);

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  bool video_loaded();

  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
