#pragma once
// The native plugins a phone build links, as the game asks for them: require(name) gives the plugin or
// nothing. Which plugins exist follows the store build and the device: the "windows" build and the
// engine's simulator have none; some networks' plugins exist only on the Android stores.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/device.hpp"
#include "native/ad_network.hpp"
#include "native/ad_plugins.hpp"
#include "native/nativeutils.hpp"

namespace engine {
class Runtime;
}

namespace native {

// How the simulated plugins behave; tests set it directly, a player with --ad-networks FILE.
struct PluginConfig {
  AdvertisingIdConfig advertising_id;
  AdNetworksConfig ad_networks;  // default: every network fills after 300 ms
  PimvelLibConfig pimvel_lib;

  // The default device: an advertising id (a fresh random one) found at the first poll.
  static PluginConfig defaults();
  // Reads a JSON file {"nativeutils": {...}, "ad_networks": {...}, "pimvelLib": {...}} over the
  // defaults; nothing when it cannot be read or is not a JSON object.
  static std::optional<PluginConfig> from_file(const std::filesystem::path& file);
};

class Plugins {
 public:
  Plugins(engine::Runtime& rt, std::string targetPlatform, const engine::DeviceProfile& device, PluginConfig config);
  ~Plugins();

  // The plugin of that name, made on first use; null when this build and device have no such plugin.
  // Names: "plugin.pimvel.nativeutils", "plugin.pimvel.lib_ads.<network>", "plugin.appodeal" (the
  // network's published plugin) and "pimvelLib" (the maker's native library, loaded by name).
  Plugin* require(const std::string& name);
  // The maker's native library as the native side provides it at start (Android only), or null.
  PimvelLib* pimvelLib();

  // The shared simulated network behind every ad plugin.
  AdNetwork& ad_network() { return *network_; }

 private:
  engine::Runtime& rt_;
  std::string target_;
  bool any_plugins_ = false;
  PluginConfig config_;
  std::unique_ptr<AdNetwork> network_;  // outlives the plugins made over it
  std::unique_ptr<NativeUtils> nativeutils_;
  std::unique_ptr<PimvelLib> pimvel_lib_;
  std::map<std::string, std::unique_ptr<Plugin>, std::less<>> ad_plugins_;
};

}  // namespace native
