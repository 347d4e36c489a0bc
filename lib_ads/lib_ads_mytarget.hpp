#pragma once
// The myTarget adapter ("lib_ads.lib_ads_mytarget", provider "mytarget"): banners, interstitials and
// rewarded videos over the myTarget plugin, started with the consent flags alone and loaded by the
// hook's `sid`. Rewarded readiness is the flag the plugin's rewarded load results set.
#include <optional>
#include <vector>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class lib_ads_mytarget : public ad_adapter {
 public:
  lib_ads_mytarget(app::App& app, lib_ads_utils& utils);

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

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  // A banner operation of the plugin, or a debug line when the plugin lacks it.
  void banner_call(const char* operation, std::vector<engine::Value> args = {});

  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
