#include "app/globals.hpp"

#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"

namespace app {

App::App(engine::Runtime& runtime) : rt(runtime) {}

// Modules go in the reverse order of their making: sounds and services before the settings they read.
App::~App() {
  sounds.reset();
  utils.reset();
}

}  // namespace app
