/*
 * Drives banners, interstitials and rewarded videos through a plugin that identifies each ad by a
 * placement id. init passes on the test mode and calls listen(), after which results come back as
 * events read through the adjusted mapping. Each load takes its placement from the hook, whereas
 * shows name none and, for the two full-screen types, first ask the plugin whether an ad is ready.
 * Without a plugin the calls leave log entries at most.
 */
#include "lib_ads/lib_ads_avocarrot.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/adapter_backend.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// Adapts the standard table to this plugin's statuses. The added clicked row serves analytics
// alone: it has no action and no success value.
native_event_mapping avocarrot_mapping() {
  native_event_mapping m = native_event_mapping::standard();
  m.rename("interstitial", "opened", "displayed");
  m.remove("rewardedVideo", "show_video_error").remove("rewardedVideo", "left_app");
  m.add({"rewardedVideo", "clicked", "rewarded_clicked", std::nullopt, std::nullopt});
  return m;
}

// The panel's own placements on the network's test account.
ads::hook panel_hook(const char* pid, bool banner = false) {
  ads::hook h;
  h.pid = pid;
  if (banner) {
    h.par["yAlign"] = "top";
    h.par["size"] = "small";
  }
  return h;
}

}  // namespace

lib_ads_avocarrot::lib_ads_avocarrot(app::App& app, lib_ads_utils& utils)
    : plugin_adapter(app, utils, {"avocarrot", "AvocarrotEvent", ""}, avocarrot_mapping()) {
  // Both conditions must hold; otherwise plugin_ is not set here. The test devices are fetched
  // either way.
  if (app.settings().orvaneEnterprise && utils.use_android_plugins) plugin_ = require_plugin();
  test_devices_ = utils.get_test_devices();
}

std::uint32_t lib_ads_avocarrot::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_banner | ad_operation::hide_banner | ad_operation::load_rewarded_video |
         ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

void lib_ads_avocarrot::init(const engine::Value&) {
  debug("init");
  if (initialized) return;
  log_action("init");
  // Set before the plugin is called, so a nested or repeated init returns at the check above.
  initialized = true;
  if (plugin_) plugin_->call("init", {app_.settings().ads_test_mode});
  // Runs with or without a plugin, and only on the first init.
  listen();
}

void lib_ads_avocarrot::load_interstitial(const hook& h) {
  debug("load_interstitial");
  load_with(h.pid, "interstitial_load", "load_interstitial", {h.pid});  // every load names its placement
}

void lib_ads_avocarrot::load_rewarded_video(const hook& h) {
  debug("load_rewarded_video");
  load_with(h.pid, "rewarded_load", "load_video", {h.pid});
}

void lib_ads_avocarrot::show_interstitial(const hook&) {
  debug("show_interstitial");
  log_action("interstitial_show");
  // There is no separate null check before the call, so this line relies on plugin_answer giving
  // false when plugin_ is null.
  if (plugin_answer(plugin_, "is_interstitial_ready")) plugin_->call("show_interstitial");
}

bool lib_ads_avocarrot::is_rewarded_video_ready(const hook&) {
  // Only the plugin's method name is given here; the question itself is put by the inherited
  // helper, which the other plugin_adapter class shares.
  return ask_rewarded_ready("is_video_ready");
}

void lib_ads_avocarrot::show_rewarded_video(const hook& h) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // The hook is handed on because this overload requires one, but the readiness answer does not
  // depend on it: it covers the plugin as a whole, not one placement.
  if (plugin_ && is_rewarded_video_ready(h)) plugin_->call("show_video");
}

void lib_ads_avocarrot::load_banner(const hook& h) {
  debug("load_banner");
  // A hook without a placement ends here, before analytics, so banner_load counts only requests
  // that name one.
  if (h.pid.isNull()) return;
  log_action("banner_load");
  // Position and size may each be missing. The plugin takes its arguments by position, so defaults
  // fill the gaps: a hook with only a pid sends the pid, "top" and "small".
  const engine::Value align = h.get("yAlign"), size = h.get("size");
  if (plugin_)
    plugin_->call("load_banner", {h.pid, align.isNull() ? engine::Value("top") : align,
                                  size.isNull() ? engine::Value("small") : size});
}

void lib_ads_avocarrot::show_banner() {
  debug("show_banner");
  if (plugin_) plugin_->call("show_banner");
}

void lib_ads_avocarrot::hide_banner() {
  debug("hide_banner");
  if (plugin_) plugin_->call("hide_banner");
}

// System events are only logged; no pause or resume command goes to the plugin.
void lib_ads_avocarrot::onSystemEvent(const std::string& type) { debug(type); }

std::shared_ptr<engine::Group> lib_ads_avocarrot::test(double x, double y) {
  const hook banner = panel_hook("3f2c9a1e-5b7d-4c8e-9a0f-1b2c3d4e5f60", true);
  const hook interstitial = panel_hook("7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d");
  const hook rewarded = panel_hook("c1d2e3f4-a5b6-4c7d-8e9f-0a1b2c3d4e5f");
  // Makes a button callback that holds its own copy of the list. One factory serves two buttons:
  // the stored devices set the list, and an empty array clears it.
  const auto set_devices = [this](engine::Value list) {
    return [this, list] {
      if (plugin_ && plugin_->offers("set_test_devices")) plugin_->call("set_test_devices", {list});
    };
  };
  engine::Value devices(Json::arrayValue);
  // With no stored devices this loop adds nothing, so the set button then sends the same empty
  // array as the clear button.
  for (const auto& id : test_devices_.value_or(std::vector<std::string>{})) devices.append(id);
  return test_panel(
      x, y,
      {
          {{"Init", [this] { init(engine::Value(Json::objectValue)); }}},
          {{"Show banner", [this, banner] { load_banner(banner); }}, {"Hide banner", [this] { hide_banner(); }}},
          {{"Load interstitial", [this, interstitial] { load_interstitial(interstitial); }},
           {"Show interstitial", [this, interstitial] { show_interstitial(interstitial); }}},
          {{"Load Rewarded", [this, rewarded] { load_rewarded_video(rewarded); }},
           {"Show Rewarded", [this, rewarded] { show_rewarded_video(rewarded); }},
           {"Rewarded Ready", [this, rewarded] { debug("video ready: " + flag_text(is_rewarded_video_ready(rewarded))); }}},
          {{"Set Test Devices", set_devices(devices)},
           {"List Test Devices",
            [this] {
              // The method is optional in the plugin, so it is called only when offered.
              if (plugin_ && plugin_->offers("list_test_devices")) plugin_->call("list_test_devices");
            }},
           {"Clear Test Devices", set_devices(engine::Value(Json::arrayValue))}},
      });
}

}  // namespace ads
