#pragma once
// The cross-promotion strips and the consent notices of one game instance: the module states that
// live from their first use to the end of the game, and the two outside services they reach through
// the app (the ad banner, the installed-package list), wired by start-up.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {
struct App;
}

namespace promo {

class LibCrosspromoV2;
class Crosspromo;
class LibGdprNotice;

// The consent notice hides the ad banner while it is up. The app points these at the ad library;
// until it does they do nothing.
struct BannerControl {
  std::function<void()> hide_banner = [] {};
  std::function<void()> show_banner = [] {};
};

struct Promo {
  explicit Promo(app::App& app);
  ~Promo();
  Promo(const Promo&) = delete;
  Promo& operator=(const Promo&) = delete;

  BannerControl banner;
  // A stand-in for `pimvelLib.Packages(command)` (installed packages separated by ";"), for tests;
  // when unset the strips ask the global `pimvelLib` when it offers "Packages".
  std::function<std::optional<std::string>(const std::string& command)> Packages;

  LibCrosspromoV2& lib_crosspromo_v2();
  Crosspromo& crosspromo();
  // Loading the consent module: the first load in a process runs its init, later ones do nothing.
  LibGdprNotice& lib_gdpr_notice();
  // The module if it was loaded, else null.
  LibGdprNotice* loaded_gdpr_notice() const { return gdpr_.get(); }

 private:
  app::App& app_;
  std::unique_ptr<LibCrosspromoV2> v2_;
  std::unique_ptr<Crosspromo> slider_;
  std::unique_ptr<LibGdprNotice> gdpr_;
};

// The game instance's modules, made on first use.
Promo& services(app::App& app);

}  // namespace promo
