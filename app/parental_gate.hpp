#pragma once
// The adult check in front of every outward link: a small sum a young child is not expected to solve,
// asked in a native alert. Builds without the `parental_gate` switch let every request through at once.
#include <functional>
#include <string>

namespace app {
struct App;
}

namespace app::parental_gate {

// The module's switches, as the build settings fix them.
struct State {
  bool parental_gate_on = false;  // the setting `parental_gate`; absent is off
  std::string platform;           // the setting `targetPlatform`
};
State load(const App& app);

using Callback = std::function<void()>;

// With the gate off, calls success_callback before returning. Otherwise shows "Adult Verification"
// and later calls success_callback for the right sum and fail_callback for anything else (the wrong
// sum, "Cancel", a dismissal). Either callback may be empty.
void show_dialog(App& app, Callback success_callback = {}, Callback fail_callback = {});

}  // namespace app::parental_gate
