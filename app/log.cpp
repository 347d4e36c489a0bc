#include "app/log.hpp"

#include <cstdio>

#include "app/globals.hpp"
#include "app/settings.hpp"

namespace app {

bool debug_enabled(const App& app) { return app.pimvel_settings && app.pimvel_settings->debug; }

void debug_log(const App& app, const char* tag, const std::string& message) {
  if (!debug_enabled(app)) return;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", app.rt.now_ms() / 1000.0);
  app.rt.log(std::string(tag) + " (" + seconds + "): " + message);
}

}  // namespace app
