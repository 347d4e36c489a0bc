/*
 * Builds each promotion module on its first request and keeps it in the game instance's Promo
 * until that is destroyed.
 */
#include "promo/promo.hpp"

#include "app/globals.hpp"
#include "native/ad_plugins.hpp"
#include "promo/crosspromo.hpp"
#include "promo/lib_crosspromo_v2.hpp"
#include "promo/lib_gdpr_notice.hpp"

namespace promo {

Promo::Promo(app::App& app) : app_(app) {}
// Defined here, where the module types are complete, as the unique_ptr members need for deleting
// them.
Promo::~Promo() = default;

LibCrosspromoV2& Promo::lib_crosspromo_v2() {
  if (!v2_) {
    // The strip asks the native library through this object, so a later wiring still reaches it.
    v2_ = std::make_unique<LibCrosspromoV2>(app_, [this](const std::string& command) -> std::optional<std::string> {
      if (Packages) return Packages(command);
      if (auto* lib = app_.pimvelLib.offering("Packages")) return lib->Packages(command);
      return std::nullopt;
    });
  }
  return *v2_;
}

Crosspromo& Promo::crosspromo() {
  if (!slider_) slider_ = std::make_unique<Crosspromo>(app_);
  return *slider_;
}

LibGdprNotice& Promo::lib_gdpr_notice() {
  if (!gdpr_) {
    // Stored before init runs, so a request for the module during init finds this object instead
    // of building another.
    gdpr_ = std::make_unique<LibGdprNotice>(app_, banner);
    gdpr_->init();
  }
  return *gdpr_;
}

Promo& services(app::App& app) {
  if (!app.promo) app.promo = std::make_unique<Promo>(app);
  return *app.promo;
}

}  // namespace promo
