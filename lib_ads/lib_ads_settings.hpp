#pragma once
// The built-in ad settings document, as JSON text. Its ids, app signatures and keys are per-build
// configuration: the text is the resource "lib_ads/lib_ads_settings.json", never part of the code.
#include <optional>
#include <string>

namespace engine {
class Files;
}

namespace ads {

inline constexpr const char* kBuiltInSettingsFile = "lib_ads/lib_ads_settings.json";

// The document's text; nothing when the build's resources lack it.
std::optional<std::string> lib_ads_settings(const engine::Files& files);

}  // namespace ads
