#include "app/globals.hpp"

#include "app/console.hpp"
#include "app/fps.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "native/mail_form.hpp"
#include "native/permissions.hpp"

namespace app {

App::App(engine::Runtime& runtime) : rt(runtime) {}

// Modules go in the reverse order of their making: sounds and services before the settings they read.
App::~App() {
  sounds.reset();
  utils.reset();
  permission_popup.reset();
  mail_form.reset();
  performance_output.reset();
  if (console == debug_console.get()) console = nullptr;
  debug_console.reset();
}

}  // namespace app
