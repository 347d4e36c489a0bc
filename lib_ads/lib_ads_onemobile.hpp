#pragma once
// The OneMobile adapter ("lib_ads.lib_ads_onemobile", provider "onemobile"): banners and interstitials
// over the OneMobile plugin, which exists on Android only. The plugin starts with the app's `pid`, every
// load names both `pid` and `sid`, and banners take a size. Results come back as "OnemobileEvent"
// records; rewarded-video records are not this network's and are dropped.
//
// The Smaato adapter is OneMobile's plugin interface plus videos, so it derives from this one.
#include <optional>
#include <string>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class lib_ads_onemobile : public ad_adapter {
 public:
  lib_ads_onemobile(app::App& app, lib_ads_utils& utils);

  std::uint32_t operations() const override;

  void init(const engine::Value& init_params) override;
  void load_interstitial(const hook& h) override { load_interstitial(&h); }
  void show_interstitial(const hook&) override { show_interstitial(); }
  void load_banner(const hook& h) override { load_banner(&h); }
  void hide_banner(const hook&) override { hide_banner(); }
  void onSystemEvent(const std::string& type) override;

  // The same operations as the test panel calls them, with a hook or none.
  void load_interstitial(const hook* h);
  void show_interstitial();
  void load_banner(const hook* h);
  void show_banner();
  void hide_banner();

  std::shared_ptr<engine::Group> test(double x = 0, double y = 0) override;

  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 protected:
  lib_ads_onemobile(app::App& app, lib_ads_utils& utils, adapter_identity identity, native_event_mapping mapping);

  // A load needs both ids; without either it does nothing beyond its debug line.
  static bool has_ids(const hook* h) { return h && !h->pid.isNull() && !h->sid.isNull(); }
  // Calls the plugin when there is one.
  void call(std::string_view operation, std::vector<engine::Value> args = {});
  // The panel's calls with this store's parameter record `key`, or without a hook when it is missing.
  std::function<void()> with_params(const engine::Value& params, const char* key, std::function<void(const hook*)> fn);
  // Buttons of the groups OneMobile and Smaato share: init, banner, interstitial.
  std::vector<std::vector<test_button>> shared_test_groups(const engine::Value& params);

 private:
  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
