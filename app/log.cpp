/*
 * Builds debug lines from a tag, the runtime's clock and a message, skipping that work when
 * debugging is off.
 */
#include "app/log.hpp"

#include <cstdio>

#include "app/globals.hpp"
#include "app/settings.hpp"

namespace app {

// The settings are null until start-up makes them; until then debugging counts as off.
bool debug_enabled(const App& app) { return app.pimvel_settings && app.pimvel_settings->debug; }

std::string seconds_stamp(const App& app) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", app.rt.now_ms() / 1000.0);
  return seconds;
}

void debug_log(const App& app, const char* tag, const std::string& message) {
  if (!debug_enabled(app)) return;
  app.rt.log(std::string(tag) + " (" + seconds_stamp(app) + "): " + message);
}

}  // namespace app
