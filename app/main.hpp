#pragma once
// Start-up: builds the shared globals in their fixed order and opens the first scene; and the back-key
// handler.
#include <optional>
#include <string>

#include "engine/events.hpp"

namespace app {

struct App;

struct StartOptions {
  std::string targetPlatform = "play";
  bool debug = false;
  bool ads_panel = false;  // debug builds: the ad library's debug panel above the scenes
};

// Runs the start-up sequence once (native plugins that the App already has, configured by the caller,
// are kept); the first scene change happens on the following frames.
void main(App& app, const StartOptions& options);

// The back-key handler: true when it consumed the key, false when the key is none of its business,
// nothing while a house-ad creative has the keys (KEY_EVENT_BLOCKED).
std::optional<bool> on_key(App& app, const engine::KeyEvent& event);

// The start banner printed at launch.
std::string start_banner(const App& app);

}  // namespace app
