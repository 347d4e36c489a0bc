#pragma once
// The InMobi adapter ("lib_ads.lib_ads_inmobi", provider "inmobi"): banners, interstitials and
// rewarded videos over the InMobi plugin. The SDK starts with the build's `inmobi_sdk_id`; every load
// names its placement (`hook.pid`). Results come back as "InMobiEvent" records.
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/plugin_adapter.hpp"

namespace ads {

class lib_ads_inmobi : public plugin_adapter {
 public:
  lib_ads_inmobi(app::App& app, lib_ads_utils& utils);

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

  // A plugin may lack its banner operations: these then only say so.
  void show_banner();
  void hide_banner();

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;


 private:
  // The plugin's operation when it has it, else the "not implemented" line.
  void call_banner(const char* operation, std::vector<engine::Value> args = {});
};

}  // namespace ads
