#pragma once
// Debug output: "TAG (seconds): message", printed only when the build's `debug` setting is true.
#include <string>

namespace app {

struct App;

bool debug_enabled(const App& app);
void debug_log(const App& app, const char* tag, const std::string& message);

}  // namespace app
