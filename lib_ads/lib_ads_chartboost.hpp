#pragma once
// The Chartboost adapter ("lib_ads.lib_ads_chartboost", provider "chartboost"): interstitials and
// rewarded videos over the Chartboost plugin, or interstitials over the maker's native library
// (`pimvelLib.Chartboost`) where there is no plugin. Loads carry no ids. Readiness is always the
// backend's answer at that moment. Results come back as "ChartboostEvent" records.
#include <optional>
#include <string>

#include "lib_ads/plugin_adapter.hpp"

namespace native {
class PimvelLib;
}

namespace ads {

class lib_ads_chartboost : public plugin_adapter {
 public:
  lib_ads_chartboost(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& = {}) override;
  void show_interstitial(const hook&) override { show_interstitial(); }
  void load_rewarded_video(const hook& = {}) override;
  bool is_rewarded_video_ready(const hook& = {}) override;
  void show_rewarded_video(const hook& = {}) override;
  void onSystemEvent(const std::string& type) override;

  // Is an interstitial loaded, asked of the backend now.
  bool isLoaded();
  // True when it asked for the show, false when nothing was loaded.
  bool show_interstitial();
  // Pause, resume and end commands of the native-library path.
  void on_pause(std::optional<bool> flag);
  void on_destroy();

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> sdk_logging;  // changed by the test panel only

 private:
  // The native library when the global `pimvelLib` offers "Chartboost" (and there is no plugin).
  native::PimvelLib* host() const;
  // The pause and end commands go to the native library alone, and never on "itunes".
  native::PimvelLib* host_for_life_cycle() const;
};

}  // namespace ads
