#pragma once
// The StartApp adapter ("lib_ads.lib_ads_startapp", provider "startapp"): banners, interstitials and
// rewarded videos over the StartApp plugin, on Android only. Its loads name no ids at all, and its
// rewarded readiness is asked of the plugin, which answers at once. Results come back as
// "StartAppEvent" records.
#include <optional>
#include <string>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class lib_ads_startapp : public ad_adapter {
 public:
  lib_ads_startapp(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook&) override { load_interstitial(); }
  void show_interstitial(const hook&) override { show_interstitial(); }
  void load_banner(const hook& h) override { load_banner(&h); }
  void hide_banner(const hook&) override { hide_banner(); }
  void load_rewarded_video(const hook&) override { load_rewarded_video(); }
  bool is_rewarded_video_ready(const hook&) override { return is_rewarded_video_ready(); }
  void show_rewarded_video(const hook&) override { show_rewarded_video(); }
  void onSystemEvent(const std::string& type) override;

  void load_interstitial();
  void show_interstitial();
  void load_banner(const hook* h = nullptr);
  void show_banner();
  void hide_banner();
  void load_rewarded_video();
  bool is_rewarded_video_ready();
  void show_rewarded_video();

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  // Asks the plugin at once; false without one.
  bool plugin_answer(std::string_view operation);
  void call(std::string_view operation, std::vector<engine::Value> args = {});

  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
