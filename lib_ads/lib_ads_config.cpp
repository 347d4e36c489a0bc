/*
 * Loads the built-in provider switch from the resources and picks out the providers turned on for
 * one store.
 */
#include "lib_ads/lib_ads_config.hpp"

#include "engine/files.hpp"

namespace ads {

std::optional<engine::Value> lib_ads_config(const engine::Files& files) {
  const auto text = files.read(kProvidersSwitchFile, engine::Dir::Resource);
  if (!text) return std::nullopt;
  auto doc = engine::json_decode(*text);
  if (!doc || !doc->isObject()) return std::nullopt;
  return doc;
}

std::set<std::string> providers_of_store(const engine::Value& config, const std::string& store) {
  std::set<std::string> ids;
  if (!config.isObject() || !config[store].isObject()) return ids;
  const engine::Value& providers = config[store];
  // Only a real boolean counts: with {"a": true, "b": 1, "c": false} the set holds just "a".
  for (const auto& id : providers.getMemberNames())
    if (providers[id].isBool() && providers[id].asBool()) ids.insert(id);
  return ids;
}

}  // namespace ads
