#pragma once
// The native plugins a phone build links, as the game asks for them: require(name) gives the plugin or
// nothing. Which plugins exist follows the store build and the device: the "windows" build and the
// engine's simulator have none.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/device.hpp"
#include "native/nativeutils.hpp"

namespace native {

// How the simulated plugins behave; tests set it directly, a player with --ad-networks FILE.
struct PluginConfig {
  AdvertisingIdConfig advertising_id;

  // The default device: an advertising id (a fresh random one) found at the first poll.
  static PluginConfig defaults();
  // Reads a JSON file {"nativeutils": {...}} over the defaults; nothing when it cannot be read or is not
  // a JSON object.
  static std::optional<PluginConfig> from_file(const std::filesystem::path& file);
};

class Plugins {
 public:
  Plugins(std::string targetPlatform, const engine::DeviceProfile& device, PluginConfig config);

  // The plugin of that name, made on first use; null when this build and device have no such plugin.
  Plugin* require(const std::string& name);

 private:
  bool any_plugins_ = false;
  PluginConfig config_;
  std::unique_ptr<NativeUtils> nativeutils_;
};

}  // namespace native
