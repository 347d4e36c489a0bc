#pragma once
// Debug output: "TAG (seconds): message", printed only when the build's `debug` setting is true; and
// what the on-screen debug texts share.
#include <string>

namespace app {

struct App;

bool debug_enabled(const App& app);
void debug_log(const App& app, const char* tag, const std::string& message);
// The runtime's clock in seconds with three decimals, as debug lines show it: "12.345".
std::string seconds_stamp(const App& app);

// The font of the developer's on-screen texts (console, frame rate, memory panel, tools).
inline constexpr const char* kBoldFont = "DejaVuSans-Bold.ttf";

}  // namespace app
