#pragma once
// The desktop stand-ins of the maker's ad plugins, one thin plugin per network over the shared
// simulated network: the network's operation names and argument orders, its native event name and
// statuses, and a record of every call for tests. An adapter calls an operation by its name with its
// arguments in the network's order (an absent argument is a null value); readiness operations answer
// with a boolean, at once or through the callback they are given, and every other result comes later
// as the network's native record on the global event bus.
//
// Also here: the network's own published plugin that reports to a listener (the "appodeal" network),
// and the maker's native library with its installed-package list and its command dispatchers.
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.hpp"
#include "native/ad_network.hpp"
#include "native/nativeutils.hpp"

namespace engine {
class EventBus;
}

namespace native {

using Args = std::vector<engine::Value>;
using BoolCallback = std::function<void(bool)>;

// One call as a plugin received it.
struct PluginCall {
  std::string operation;
  Args args;
  // "load_interstitial(\"unit\", true, null)": how tests compare calls.
  std::string text() const;
};

// What an operation does on the simulated network.
enum class Act {
  Record,         // only recorded (settings, test devices, debug modes)
  Init,           // starts the network's SDK
  Load,           // asks for an ad of `kind`
  LoadBanner,     // loads a banner and shows it when it fills
  IsLoaded,       // answers a boolean at once
  IsLoadedLater,  // answers a boolean through its callback, on the runtime's loop
  Show,           // shows a loaded ad of `kind`
  ShowBanner,
  HideBanner,
  DestroyBanner,
  GdprStatus,     // answers the status last set with "set_gdpr_status" (1 at first)
};

struct Operation {
  std::string_view name;
  Act act = Act::Record;
  AdKind kind = AdKind::Interstitial;
  int placement = -1;  // the argument that names the ad's placement; -1: none
  int align = -1;      // the argument that gives a banner's vertical alignment; -1: "top"
};

// One network's plugin (or host-library dispatcher), as its adapter reaches it.
struct PluginInfo {
  std::string_view network;     // "admob"
  std::string_view event_name;  // "AdmobEvent"
  Statuses statuses;
  std::span<const Operation> operations;
  bool reports_init = false;     // answers its start with {type "init", status "success"}
  bool caches_rewarded = false;  // loads rewarded videos by itself from its start on, and after each show
  bool android_only = false;     // no plugin on "itunes"
};

// The plugins of the family, by network id; and the host-library dispatchers.
std::span<const PluginInfo> ad_plugin_family();
const PluginInfo* ad_plugin_info(std::string_view network);
const PluginInfo& admob_host_info();
const PluginInfo& chartboost_host_info();
const PluginInfo& fyber_host_info();

class AdPlugin : public Plugin {
 public:
  AdPlugin(const PluginInfo& info, AdNetwork& network, engine::EventBus& bus);

  const std::string& network() const { return network_; }
  const std::string& event_name() const { return event_name_; }
  // Does the plugin offer this operation? (A network can be configured to lack some.)
  bool offers(std::string_view operation) const;
  // Calls an operation; readiness operations answer true or false, the others null. An operation the
  // plugin does not offer does nothing and is not recorded.
  engine::Value call(std::string_view operation, Args args = {}, BoolCallback callback = {});

  const std::vector<PluginCall>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }

 private:
  const Operation* find(std::string_view operation) const;
  const PluginInfo& info_;
  AdNetwork& ads_;
  std::string network_, event_name_;
  std::vector<PluginCall> calls_;
};

// The "appodeal" network's published plugin: started with a listener and options, it caches every
// supported ad type by itself and reports {type, phase[, data]} records to that listener.
class PublishedAdPlugin : public Plugin {
 public:
  using Listener = std::function<void(const engine::Value& event)>;
  explicit PublishedAdPlugin(AdNetwork& network);

  // options: {"appKey", "testMode", "autoCacheAds", "supportedAdTypes": ["banner", "interstitial",
  // "rewardedVideo"] or absent (all three)}. Starts once; a second call is only recorded.
  void init(Listener listener, const engine::Value& options);
  // Ad types "banner", "interstitial", "rewardedVideo"; banner options {"yAlign": "top" or "bottom"}.
  bool isLoaded(const std::string& type, const engine::Value& options = {});
  void show(const std::string& type, const engine::Value& options = {});
  void hide(const std::string& type);

  const std::vector<PluginCall>& calls() const { return calls_; }

 private:
  void cache(AdKind kind);
  void on_record(const engine::Value& record);
  AdNetwork& ads_;
  Listener listener_;
  bool started_ = false;
  std::set<std::string> types_;
  std::vector<PluginCall> calls_;
};

struct PimvelLibConfig {
  // Answer of Packages("get"): the installed package ids; none: the library cannot tell.
  std::optional<std::vector<std::string>> installed_packages = std::vector<std::string>{};
  std::set<std::string> missing;  // operations the library does not offer ("Admob", ...)

  // Reads {"installed_packages": [...] or null, "missing": [...]} over `base`.
  static PimvelLibConfig from_json(const engine::Value& section, PimvelLibConfig base);
};

// The maker's native library. Which operations it offers depends on the store: on Android the list
// of installed packages and the Admob, Chartboost and Fyber dispatchers; on iOS the Fyber dispatcher.
class PimvelLib : public Plugin {
 public:
  PimvelLib(std::set<std::string> operations, PimvelLibConfig config, AdNetwork& network, engine::EventBus& bus);

  bool offers(std::string_view operation) const;
  // "get": every installed package id followed by ";"; nothing for another command or when unknown.
  std::optional<std::string> Packages(const std::string& command);
  // A command text, then its arguments; "isLoaded" and "isVideoLoaded" answer through the callback.
  void Admob(const std::string& command, Args args = {}, BoolCallback callback = {});
  // A command text alone; "isLoaded" answers at once.
  bool Chartboost(const std::string& command);
  void Fyber(const std::string& command, Args args = {});

  // Every call, as operation name with the command first among the arguments.
  const std::vector<PluginCall>& calls() const { return calls_; }

 private:
  engine::Value dispatch(const char* operation, AdPlugin& plugin, const std::string& command, Args args,
                         BoolCallback callback);
  std::set<std::string> operations_;
  PimvelLibConfig config_;
  AdPlugin admob_, chartboost_, fyber_;
  std::vector<PluginCall> calls_;
};

}  // namespace native
