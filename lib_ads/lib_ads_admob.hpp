#pragma once
// The AdMob adapter ("lib_ads.lib_ads_admob", provider "admob"): banners, interstitials and rewarded
// videos over the AdMob plugin, or over the maker's native library (`pimvelLib.Admob`) where there is
// no plugin. Results come back as "AdmobEvent" records, turned into unit events by the standard
// mapping. The template of the family: the other adapters tell only their differences from it.
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/ad_adapter.hpp"

namespace native {
class PimvelLib;
}

namespace ads {

class lib_ads_admob : public ad_adapter {
 public:
  // Loading the module chooses the backend and takes the store's test devices.
  lib_ads_admob(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override { load_interstitial(&h); }
  void show_interstitial(const hook& h) override { show_interstitial(&h); }
  void load_banner(const hook& h) override { load_banner(&h); }
  void hide_banner(const hook&) override { hide_banner(); }
  void load_rewarded_video(const hook& h) override { load_rewarded_video(&h); }
  bool is_rewarded_video_ready(const hook& h) override { return is_rewarded_video_ready(&h); }
  void show_rewarded_video(const hook& h) override { show_rewarded_video(&h); }
  void onSystemEvent(const std::string& type) override;

  // The same operations as the debug panel calls them, with a hook or none.
  void load_interstitial(const hook* h);
  void show_interstitial(const hook* h = nullptr);
  void load_banner(const hook* h);
  void show_banner();
  void hide_banner();
  void load_rewarded_video(const hook* h);
  bool is_rewarded_video_ready(const hook* h = nullptr);
  void show_rewarded_video(const hook* h = nullptr);
  // Refreshes the cached readiness from the backend.
  void is_rewarded_video_ready_check_async();
  // Pause, resume and end commands of the host-library path.
  void pause_admob(std::optional<bool> flag);
  void destroy_admob();

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 private:
  // The native library when the global `pimvelLib` offers "Admob" (and there is no plugin), else null.
  native::PimvelLib* host() const;
  bool has_backend() const { return plugin_ || host(); }
  // The hook's ad unit id, or none (after which a load does nothing more).
  static const engine::Value* unit_id(const hook* h);
  // The plugin's load arguments: unit id, ads_test_mode, child_directed, dff, unchanged.
  std::vector<engine::Value> plugin_load_args(const engine::Value& pid) const;
  // The host library's: unit id, "test"/"production", the child flag, the dff flag.
  std::vector<engine::Value> host_load_args(const engine::Value& pid, bool banner) const;

  native::AdPlugin* plugin_ = nullptr;
  std::optional<std::vector<std::string>> test_devices_;
};

}  // namespace ads
