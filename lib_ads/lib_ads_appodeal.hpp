#pragma once
// The Appodeal adapter ("lib_ads.lib_ads_appodeal", provider "appodeal"): banners, interstitials and
// rewarded videos through the network's published plugin, started with automatic caching. It never
// asks the network for a load: each load is answered at once with the plugin's readiness, by a unit
// event the adapter makes itself. The plugin reports {type, phase[, data]} to the adapter's listener.
#include <memory>
#include <optional>
#include <string>

#include "lib_ads/ad_adapter.hpp"

namespace native {
class PublishedAdPlugin;
}

namespace ads {

class lib_ads_appodeal : public ad_adapter {
 public:
  lib_ads_appodeal(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& = {}) override;
  void show_interstitial(const hook& = {}) override;
  void load_banner(const hook& h = {}) override;
  void hide_banner(const hook& = {}) override;
  void load_rewarded_video(const hook& = {}) override;
  bool is_rewarded_video_ready(const hook& = {}) override;
  void show_rewarded_video(const hook& = {}) override;
  void show_banner(const hook& h = {});
  // The plugin's listener: its records carry neither name nor provider, only this plugin calls it.
  void on_adsRequest(const engine::Value& event) override;

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::PublishedAdPlugin* plugin() const { return plugin_; }

 private:
  bool is_loaded(const std::string& type, const engine::Value& options = {}) const;
  // Shows an ad type when the plugin has one cached, else prints "<type> not available".
  void show_cached(const std::string& type, const std::string& missing);
  // The load answer made up here, without a native record.
  void answer_load(const char* event_name, const char* action, bool success);
  native::PublishedAdPlugin* plugin_ = nullptr;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace ads
