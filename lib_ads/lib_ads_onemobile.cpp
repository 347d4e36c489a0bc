/*
 * Drives the OneMobile plugin for banners and interstitials and serves as the base of a second
 * adapter with the same plugin interface. The public constructor passes its own identity and event
 * table to the protected one, which decides whether there is a plugin at all. Operations then go
 * through `call`, which does nothing without a plugin. `init` must receive a `pid` before
 * listening starts, and loads need both ids of the hook.
 */
#include "lib_ads/lib_ads_onemobile.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// The standard table without rewarded videos, which OneMobile does not serve.
native_event_mapping onemobile_mapping() {
  // `remove` works on this copy of the standard table, so other adapters keep their rewarded rows.
  // The statuses listed have to match that table's rewarded rows, or the one left over would still
  // be passed on.
  native_event_mapping mapping = native_event_mapping::standard();
  for (const char* status : {"loaded", "noads", "show_video_finished", "show_video_error", "show_video_aborted",
                             "show_video_started", "left_app"})
    mapping.remove("rewardedVideo", status);
  return mapping;
}

// Replaces null alone; a value that is present goes through unchanged, whatever its type.
engine::Value or_default(const engine::Value& value, const char* fallback) {
  return value.isNull() ? engine::Value(fallback) : value;
}

}  // namespace

lib_ads_onemobile::lib_ads_onemobile(app::App& app, lib_ads_utils& utils)
    : lib_ads_onemobile(app, utils, {"onemobile", "OnemobileEvent", "ONEMOBILE ADS EVENT:"}, onemobile_mapping()) {}

lib_ads_onemobile::lib_ads_onemobile(app::App& app, lib_ads_utils& utils, adapter_identity identity,
                                     native_event_mapping mapping)
    : ad_adapter(app, utils, std::move(identity), std::move(mapping)) {
  // Android only: no plugin on "itunes" or "windows", nor without the maker's enterprise plugins.
  if (app.settings().orvaneEnterprise && utils.use_android_plugins) plugin_ = require_plugin();
}

std::uint32_t lib_ads_onemobile::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_banner | ad_operation::hide_banner | ad_operation::onSystemEvent;
}

void lib_ads_onemobile::call(std::string_view operation, std::vector<engine::Value> args) {
  if (plugin_) plugin_->call(operation, std::move(args));
}

void lib_ads_onemobile::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;
  log_action("init");
  // Without `pid` nothing changes, so a later call may still start the network.
  const engine::Value pid = init_params.isObject() ? init_params["pid"] : engine::Value();
  if (pid.isNull()) return;
  // Set once a `pid` is there, even without a plugin. From then on a further `init` stops at the
  // check above, so a different `pid` has no effect.
  initialized = true;
  call("init", {pid});
  listen();
}

// Takes a pointer because the test panel may have no record to build a hook from; `has_ids` tests
// for null before the ids are read.
void lib_ads_onemobile::load_interstitial(const hook* h) {
  debug("load_interstitial");
  if (!has_ids(h)) return;
  log_action("interstitial_load");
  call("load_interstitial", {h->pid, h->sid});
}

// Not tested for readiness: a show of nothing loaded is left to the plugin.
void lib_ads_onemobile::show_interstitial() {
  debug("show_interstitial");
  log_action("interstitial_show");
  call("show_interstitial");
}

void lib_ads_onemobile::load_banner(const hook* h) {
  debug("load_banner");
  if (!has_ids(h)) return;
  log_action("banner_load");
  // The arguments are positional: app id, placement, alignment, size. A hook with neither option
  // asks for a "small" banner at the "top".
  call("load_banner", {h->pid, h->sid, or_default(h->get("yAlign"), "top"), or_default(h->get("size"), "small")});
}

void lib_ads_onemobile::show_banner() {
  debug("show_banner");
  call("show_banner");
}

void lib_ads_onemobile::hide_banner() {
  debug("hide_banner");
  call("hide_banner");
}

void lib_ads_onemobile::onSystemEvent(const std::string& type) { debug(type); }

std::function<void()> lib_ads_onemobile::with_params(const engine::Value& params, const char* key,
                                                     std::function<void(const hook*)> fn) {
  // `params` is captured by value, since the button outlives this call. The hook lives on the
  // stack for the length of `fn`, so `fn` must not keep the pointer.
  return [params, key, fn = std::move(fn)] {
    if (params[key].isObject()) {
      const hook h = hook_from_record(params[key]);
      fn(&h);
    } else {
      fn(nullptr);
    }
  };
}

// There is no separate init record: the Init button takes its `pid` from `interstitial_params`,
// and without that record `init` changes nothing.
std::vector<std::vector<ad_adapter::test_button>> lib_ads_onemobile::shared_test_groups(const engine::Value& params) {
  return {
      {{"Init", [this, params] { init(params["interstitial_params"]); }}},
      {{"Show banner", with_params(params, "banner_params", [this](const hook* h) { load_banner(h); })},
       {"Hide banner", [this] { hide_banner(); }}},
      {{"Load interstitial", with_params(params, "interstitial_params", [this](const hook* h) { load_interstitial(h); })},
       {"Show interstitial", [this] { show_interstitial(); }}},
  };
}

std::shared_ptr<engine::Group> lib_ads_onemobile::test(double x, double y) {
  const engine::Value params = test_params();
  debug(engine::json_encode(params));
  return test_panel(x, y, shared_test_groups(params));
}

}  // namespace ads
