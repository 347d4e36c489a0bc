#pragma once
// What the store build's target platform changes in the salon.
#include "app/globals.hpp"
#include "app/settings.hpp"

namespace game {

// The Windows build: strands have no wet overlay (wet hair drips instead) and the photo button takes
// Next's place. False while the build settings are not made yet.
inline bool is_windows(const app::App& app) {
  return app.pimvel_settings && app.settings().targetPlatform == "windows";
}

}  // namespace game
