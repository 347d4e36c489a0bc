#pragma once
// The SuperAwesome adapter ("lib_ads.lib_ads_superawesome", provider "superawesome"): interstitials,
// skippable videos (in the interstitial unit) and rewarded videos over the SuperAwesome plugin on iOS
// and Android. The plugin starts without ids, in the build's test mode and, when the app's parental
// gate is on, in the network's own parental-gate mode; every load, show and readiness test names the
// hook's placement `pid`. Readiness is always asked of the plugin. No banners and no system events.
#include <optional>
#include <string>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class lib_ads_superawesome : public ad_adapter {
 public:
  lib_ads_superawesome(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override { load_interstitial(&h); }
  void show_interstitial(const hook& h) override { show_interstitial(&h); }
  void load_video(const hook& h) override { load_video(&h); }
  void show_video(const hook& h) override { show_video(&h); }
  void load_rewarded_video(const hook& h) override { load_rewarded_video(&h); }
  bool is_rewarded_video_ready(const hook& h) override { return is_rewarded_video_ready(&h); }
  void show_rewarded_video(const hook& h) override { show_rewarded_video(&h); }

  void load_interstitial(const hook* h);
  void show_interstitial(const hook* h);
  // Skippable videos count as interstitials in the analytics.
  void load_video(const hook* h);
  void show_video(const hook* h);
  void load_rewarded_video(const hook* h);
  bool is_rewarded_video_ready(const hook* h);
  void show_rewarded_video(const hook* h);

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  // The operation's debug line; then, with the hook's `pid`, its analytics action and the plugin's
  // `operation(pid)` when there is a plugin. Without `pid` nothing more.
  void placement_call(const char* name, const hook* h, const char* action, std::string_view operation);
  // The plugin's immediate answer for the placement; false without plugin or `pid`.
  bool loaded(std::string_view operation, const hook* h);

  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
