#pragma once
// The built-in providers-per-store switch: store name to provider id to a boolean. Shipped as the
// resource "lib_ads/lib_ads_config.json" (with a trailing comma, which the JSON reader accepts).
#include <optional>
#include <set>
#include <string>

#include "engine/json.hpp"

namespace engine {
class Files;
}

namespace ads {

inline constexpr const char* kProvidersSwitchFile = "lib_ads/lib_ads_config.json";

// The decoded switch; nothing when it is missing or does not decode into an object.
std::optional<engine::Value> lib_ads_config(const engine::Files& files);

// The provider ids that are exactly true in the store's object; none without an object for the store.
std::set<std::string> providers_of_store(const engine::Value& config, const std::string& store);

}  // namespace ads
