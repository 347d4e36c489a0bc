/*
 * Builds each native plugin the first time the game asks for it by name and keeps it, so later
 * calls get the same object. The constructor settles whether this build and device have plugins at
 * all and creates the one simulated network; require then makes the ad plugins over that network.
 * The pointers handed out stay owned by Plugins and are valid as long as it lives.
 */
#include "native/plugins.hpp"

#include <fstream>
#include <sstream>

#include "engine/runtime.hpp"

namespace native {
namespace {

constexpr std::string_view kAdPluginPrefix = "plugin.pimvel.lib_ads.";

bool android(const std::string& target) { return target == "play" || target == "amazon"; }

}  // namespace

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
  // jsoncpp lets only objects and null be indexed by key, so arrays and plain values must stop
  // here; a section that is absent reads as null.
  if (!doc || !doc->isObject()) return std::nullopt;
  PluginConfig config = defaults();
  config.advertising_id = AdvertisingIdConfig::from_json((*doc)["nativeutils"], config.advertising_id);
  config.ad_networks = AdNetworksConfig::from_json((*doc)["ad_networks"]);
  config.pimvel_lib = PimvelLibConfig::from_json((*doc)["pimvelLib"], config.pimvel_lib);
  return config;
}

// Members initialise in declaration order: target_ is filled before any_plugins_ tests it, and
// config_ before the network is built from it.
Plugins::Plugins(engine::Runtime& rt, std::string targetPlatform, const engine::DeviceProfile& device,
                 PluginConfig config)
    : rt_(rt),
      target_(std::move(targetPlatform)),
      any_plugins_(target_ != "windows" && device.environment != "simulator"),
      config_(std::move(config)),
      network_(std::make_unique<AdNetwork>(rt, config_.ad_networks)) {}

Plugins::~Plugins() = default;

Plugin* Plugins::require(const std::string& name) {
  if (!any_plugins_) return nullptr;
  if (name == "plugin.pimvel.nativeutils") {
    if (!nativeutils_) nativeutils_ = std::make_unique<NativeUtils>(config_.advertising_id);
    return nativeutils_.get();
  }
  if (name == "pimvelLib") {
    if (!pimvel_lib_) {
      // Android's library lists packages and carries every dispatcher; the iOS module only Fyber's.
      std::set<std::string> ops{"Fyber"};
      if (android(target_)) ops = {"Packages", "Admob", "Chartboost", "Fyber"};
      pimvel_lib_ = std::make_unique<PimvelLib>(std::move(ops), config_.pimvel_lib, *network_, rt_.events());
    }
    return pimvel_lib_.get();
  }
  if (const auto it = ad_plugins_.find(name); it != ad_plugins_.end()) return it->second.get();
  std::unique_ptr<Plugin> made;
  if (name == "plugin.appodeal") {
    made = std::make_unique<PublishedAdPlugin>(*network_);
  } else if (name.starts_with(kAdPluginPrefix)) {
    const PluginInfo* info = ad_plugin_info(std::string_view(name).substr(kAdPluginPrefix.size()));
    if (info && (!info->android_only || android(target_)))
      made = std::make_unique<AdPlugin>(*info, *network_, rt_.events());
  }
  if (!made) return nullptr;
  // Only a plugin that was made enters the map, so a name that failed is looked up afresh next
  // time and leaves no null entry behind.
  return (ad_plugins_[name] = std::move(made)).get();
}

PimvelLib* Plugins::pimvelLib() {
  return android(target_) ? static_cast<PimvelLib*>(require("pimvelLib")) : nullptr;
}

}  // namespace native
