#pragma once
// The Smaato adapter ("lib_ads.lib_ads_smaato", provider "smaato"): OneMobile's banners and
// interstitials (same plugin interface, same ids), plus skippable videos shown in the interstitial
// unit and rewarded videos, over the Smaato plugin on Android only. Rewarded readiness is the flag the
// native "loaded" and "noads" records keep; the plugin is never asked.
#include "lib_ads/lib_ads_onemobile.hpp"

namespace ads {

class lib_ads_smaato : public lib_ads_onemobile {
 public:
  lib_ads_smaato(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void load_video(const hook& h) override { load_video(&h); }
  void show_video(const hook&) override { show_video(); }
  void load_rewarded_video(const hook& h) override { load_rewarded_video(&h); }
  bool is_rewarded_video_ready(const hook&) override { return is_rewarded_video_ready(); }
  void show_rewarded_video(const hook&) override { show_rewarded_video(); }

  void load_video(const hook* h);
  void show_video();
  void load_rewarded_video(const hook* h);
  bool is_rewarded_video_ready();
  void show_rewarded_video();

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;
};

}  // namespace ads
