#pragma once
// What every network adapter shares: its identity (network id, native event name, debug tag,
// analytics category), the standard translation of the plugin's native records into unit events, the
// cached rewarded-video readiness, the plugin lookup, and the mechanics of the adapter test panel.
// An adapter derives from it and adds its network's operations and its differences from the template.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/listener_list.hpp"
#include "lib_ads/ad_provider.hpp"
#include "lib_ads/native_ad_event.hpp"

namespace app {
struct App;
}
namespace engine {
class Group;
}
namespace native {
class AdPlugin;
}

namespace ads {

class lib_ads_utils;

struct adapter_identity {
  std::string network;     // "admob": provider id, "ads_" + it is the analytics category
  std::string event_name;  // "AdmobEvent"
  std::string dump_title;  // empty: the network id in upper case + " ADS EVENT:"
  bool checks_sender = true;  // drop records whose `name` or `provider` is not this network's
};

// "true", "false", or "nil" for an absent flag, as debug lines print them.
std::string flag_text(const std::optional<bool>& flag);

// A hook-like record of the test panel ({pid, sid, tid, ...}) as a hook; its other keys land in `par`.
hook hook_from_record(const engine::Value& record);

class ad_adapter : public ad_provider {
 public:
  ~ad_adapter() override;

  const adapter_identity& identity() const { return identity_; }
  const native_event_mapping& mapping() const { return mapping_; }

  // The listener of the native event on the global bus: the record is dumped, checked for the
  // network's `name` and `provider`, and a mapped (type, status) logs its analytics action and sends
  // its unit event {name, provider, action, success?, info?, _event}. Anything else is dropped.
  virtual void on_adsRequest(const engine::Value& event);

  // The cached answer of the rewarded-video readiness; absent (not ready) at load.
  std::optional<bool> rewarded_video_preloaded;

  // The adapter test panel, a debug screen: a group at (x, y) of the adapter's buttons.
  virtual std::shared_ptr<engine::Group> test(double x = 0, double y = 0) = 0;

 protected:
  ad_adapter(app::App& app, lib_ads_utils& utils, adapter_identity identity, native_event_mapping mapping);

  // A mapped native status, after its analytics and readiness and before its unit event is sent: where
  // a network acts on its own records (stops its load-check timer, ...).
  virtual void on_mapped_status(const native_status_row& /*row*/) {}

  // "LIB_ADS_<NETWORK> (seconds): message" when the build's `debug` is true.
  void debug(const std::string& message) const;
  // Analytics {category "ads_<network>", action}.
  void log_action(const std::string& action);
  // Registers on_adsRequest on the network's event, exactly once however often it is called.
  void listen();
  // "plugin.pimvel.lib_ads.<network>" when this build and device have it; its SetDebugMode, when
  // offered, gets the setting `debug`.
  native::AdPlugin* require_plugin();
  // The plugin where the build has the maker's enterprise plugins (iOS, or Android with them), else none.
  native::AdPlugin* require_enterprise_plugin();
  // Called for a record of the network whose type the mapping does not know.
  virtual void on_unknown_type(const std::string& /*type*/) {}
  // Wraps a callback of the backend so that it does nothing once the adapter is gone.
  std::function<void(bool)> guarded(std::function<void(bool)> callback) const;

  // The test panel's mechanics: push buttons 150 x 30 centred at 75 across, the first at 15 down,
  // each next one 25 lower and 25 more between groups. Some networks' panels start at `first` = 0.
  struct test_button {
    std::string label;
    std::function<void()> action;
  };
  // `group_gap` is the space between groups, in steps; `first` the top of the first button.
  std::shared_ptr<engine::Group> test_panel(double x, double y, const std::vector<std::vector<test_button>>& groups,
                                            double group_gap = 1, double first = 15);
  // A button action that calls `call` with the hook of the record `params[key]`, or with none.
  static std::function<void()> with_params(const engine::Value& params, const char* key,
                                           std::function<void(const hook*)> call);
  // This store's parameter records for the network from the debug parameters; an empty record when
  // there are none. Fields: init_params, banner_params, interstitial_params, rewarded_video_params.
  engine::Value test_params() const;

  app::App& app_;
  lib_ads_utils& utils_;

 private:
  adapter_identity identity_;
  native_event_mapping mapping_;
  std::string tag_;
  engine::Listening<engine::EventBus> listener_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace ads
