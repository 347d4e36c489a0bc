#include "native/status_bar.hpp"

#include "engine/runtime.hpp"

namespace native {

// Kept on the runtime's device profile so each game instance has its own answer.
void hide_status_bar(engine::Runtime& runtime) { runtime.device().statusBarHidden = true; }
bool status_bar_hidden(const engine::Runtime& runtime) { return runtime.config().device.statusBarHidden; }

}  // namespace native
