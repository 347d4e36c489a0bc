/*
 * Reads the settings text anew from the resource directory on each call.
 */
#include "lib_ads/lib_ads_settings.hpp"

#include "engine/files.hpp"

namespace ads {

std::optional<std::string> lib_ads_settings(const engine::Files& files) {
  return files.read(kBuiltInSettingsFile, engine::Dir::Resource);
}

}  // namespace ads
