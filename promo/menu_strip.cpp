/*
 * Forwards each call to one of two strips, chosen once at construction from the build setting, so
 * init, openDownloadURL and destroy on one object all reach the same module.
 */
#include "promo/menu_strip.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "promo/crosspromo.hpp"
#include "promo/lib_crosspromo_v2.hpp"
#include "promo/promo.hpp"

namespace promo {

MenuStrip::MenuStrip(app::App& app) : app_(app), v2_(app.settings().crosspromo_version == "v2") {}

void MenuStrip::init(const StripParams& params) {
  if (v2_) {
    services(app_).lib_crosspromo_v2().init(params);
  } else {
    services(app_).crosspromo().init(params);
  }
}

void MenuStrip::openDownloadURL(const engine::Value& value) {
  if (v2_) {
    // The newer strip takes an optional string, so a value of another type arrives as nullopt.
    services(app_).lib_crosspromo_v2().openDownloadURL(value.isString() ? std::optional(value.asString()) : std::nullopt);
  } else {
    services(app_).crosspromo().openDownloadURL(value);
  }
}

void MenuStrip::destroy() {
  if (v2_) {
    services(app_).lib_crosspromo_v2().destroy();
  } else {
    services(app_).crosspromo().destroy();
  }
}

}  // namespace promo
