#include "native/plugins.hpp"

#include <fstream>
#include <sstream>

namespace native {

PluginConfig PluginConfig::defaults() {
  PluginConfig config;
  config.advertising_id.id = NativeUtils({}).get_random_UUID();
  return config;
}

std::optional<PluginConfig> PluginConfig::from_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  const auto doc = engine::json_decode(text.str());
  if (!doc || !doc->isObject()) return std::nullopt;
  PluginConfig config = defaults();
  config.advertising_id = AdvertisingIdConfig::from_json((*doc)["nativeutils"], config.advertising_id);
  return config;
}

Plugins::Plugins(std::string targetPlatform, const engine::DeviceProfile& device, PluginConfig config)
    : any_plugins_(targetPlatform != "windows" && device.environment != "simulator"), config_(std::move(config)) {}

Plugin* Plugins::require(const std::string& name) {
  if (!any_plugins_) return nullptr;
  if (name == "plugin.pimvel.nativeutils") {
    if (!nativeutils_) nativeutils_ = std::make_unique<NativeUtils>(config_.advertising_id);
    return nativeutils_.get();
  }
  return nullptr;
}

}  // namespace native
