#pragma once
// The shared globals of the game: one App object per game instance, owned by the process (or a test)
// and handed to every module. The names are the ones every module knows them by.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime.hpp"
#include "engine/scenes.hpp"

namespace native {
class PermissionPopup;
class MailForm;
class Plugins;
class PimvelLib;
}
namespace ads {
class lib_ads_v2;
class lib_pimvel_win;
}
namespace promo {
struct Promo;
}

namespace app {

struct Settings;
class Utils;
class Sounds;
class Console;
class DebugConsole;
namespace fps {
class PerformanceOutput;
}

// The player's record, kept in "session.dat". Absent fields stay absent: readers decide what an
// absent switch means.
struct Session {
  std::optional<bool> music, sound;
  std::optional<double> first_run, first_day_rate;
};

// The global `pimvelLib`: the maker's native library where the native side provides it (Android) or a
// module loaded it by name (iOS); on "windows" the game's bridge module, which offers none of the
// library's operations. Callers ask `offering` before every call.
struct PimvelLibGlobal {
  native::PimvelLib* library = nullptr;
  std::shared_ptr<ads::lib_pimvel_win> bridge;

  bool set() const { return library || bridge; }
  // The library when the global holds one that offers `operation` ("Packages", "Admob", ...), else null.
  native::PimvelLib* offering(std::string_view operation) const;
};

struct App {
  explicit App(engine::Runtime& runtime);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  engine::Runtime& rt;

  std::unique_ptr<const Settings> pimvel_settings;
  Session session;
  std::unique_ptr<Utils> utils;
  std::unique_ptr<native::Plugins> plugins;  // the native plugins of this build and device
  std::unique_ptr<ads::lib_ads_v2> lib_ads;   // the ad mediation manager
  PimvelLibGlobal pimvelLib;
  std::unique_ptr<Sounds> sounds;
  std::string suffix;  // "" or "-hd"
  engine::SceneEffect effect_next = engine::SceneEffect::Fade;
  double effect_time = 300;
  int choosen_character_id = 4;
  bool KEY_EVENT_BLOCKED = false;
  Console* console = nullptr;  // set by the error handler's installation

  // Modules with state of their own, made on first use and kept for the game instance's life.
  std::unique_ptr<DebugConsole> debug_console;  // the console the error handler made
  std::unique_ptr<fps::PerformanceOutput> performance_output;
  std::unique_ptr<native::PermissionPopup> permission_popup;
  std::unique_ptr<promo::Promo> promo;  // the cross-promotion strips and consent notices (promo::services)
  std::unique_ptr<native::MailForm> mail_form;

  const Settings& settings() const { return *pimvel_settings; }
};

}  // namespace app
