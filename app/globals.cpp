#include "app/globals.hpp"

#include "app/console.hpp"
#include "app/fps.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "native/mail_form.hpp"
#include "native/permissions.hpp"
#include "native/plugins.hpp"
#include "promo/promo.hpp"

namespace app {

native::PimvelLib* PimvelLibGlobal::offering(std::string_view operation) const {
  return library && library->offers(operation) ? library : nullptr;
}

App::App(engine::Runtime& runtime) : rt(runtime) {}

// Modules go in the reverse order of their making: sounds and services before the settings they read.
App::~App() {
  promo.reset();
  sounds.reset();
  lib_ads.reset();
  pimvelLib = {};  // it may point into the plugins
  plugins.reset();
  utils.reset();
  permission_popup.reset();
  mail_form.reset();
  performance_output.reset();
  if (console == debug_console.get()) console = nullptr;
  debug_console.reset();
}

}  // namespace app
