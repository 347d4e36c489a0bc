#pragma once
// The Kidoz adapter ("lib_ads.lib_ads_kidoz", provider "kidoz"): interstitials and rewarded videos
// over the Kidoz plugin, started with two ids and asked for ads without any. Its plugin speaks its own
// statuses ("failed", "reward"), may report banner and panel views, and every "KidozEvent" is taken as
// the network's own whatever its name and provider say.
#include <optional>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class lib_ads_kidoz : public ad_adapter {
 public:
  lib_ads_kidoz(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override;
  void show_interstitial(const hook& h) override;
  void load_rewarded_video(const hook& h) override;
  bool is_rewarded_video_ready(const hook& h) override;
  void show_rewarded_video(const hook& h) override;

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  bool video_loaded();

  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
