#pragma once
// The Fyber adapter ("lib_ads.lib_ads_fyber", provider "fyber"): banners, interstitials and rewarded
// videos over the Fyber plugin on Android, or over the maker's native library (`pimvelLib.Fyber`) on
// iOS and Windows. Loads carry no ids and shows ask nothing first. The only adapter that destroys its
// banner. Results come back as "FyberEvent" records, its interstitials in statuses of their own.
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/ad_adapter.hpp"

namespace native {
class PimvelLib;
}

namespace ads {

class lib_ads_fyber : public ad_adapter {
 public:
  lib_ads_fyber(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& = {}) override;
  void show_interstitial(const hook& = {}) override;
  void load_banner(const hook& h = {}) override;
  void hide_banner(const hook&) override { hide_banner(); }
  void destroy_banner(const hook&) override { destroy_banner(); }
  void load_rewarded_video(const hook& = {}) override;
  bool is_rewarded_video_ready(const hook& = {}) override;
  void show_rewarded_video(const hook& = {}) override;
  void onSystemEvent(const std::string& type) override;

  void show_banner();
  void hide_banner();
  void destroy_banner();

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  // The native library when the global `pimvelLib` offers "Fyber" (and there is no plugin).
  native::PimvelLib* host() const;
  // The plugin's operation, else the native library's command of that name.
  void send(const char* plugin_operation, const char* command, std::vector<engine::Value> args = {});
  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
