#pragma once
// The game's side of the Windows host: AdMob banner and interstitial commands become named events on
// the global bus, which the host application listens to. Nothing comes back through it. On "windows"
// the global `pimvelLib` holds this module; it offers none of the native library's operations.
#include <optional>
#include <string>

namespace app {
struct App;
}
namespace engine {
class EventBus;
}

namespace ads {

class lib_pimvel_win {
 public:
  explicit lib_pimvel_win(engine::EventBus& bus) : bus_(bus) {}

  // "removeAdMobBanner".
  void remove_banner();
  // "destroy", "show", "hide" drive the banner; "on_pause" and "on_resume" do nothing; any other value
  // is an ad unit id: "showAdMobBanner" {ad_unit_id, ad_mode}.
  void loadAdmob(const std::optional<std::string>& command, const std::optional<std::string>& mode = std::nullopt);
  // "showAdMobInterstitial" {ad_unit_id, ad_mode}.
  void loadAdmobInterstitial(const std::optional<std::string>& ad_unit_id,
                             const std::optional<std::string>& mode = std::nullopt);
  void loadChartboost() {}

 private:
  // A new record of only its name and the given fields; an absent one has no value.
  void send(const char* name, const std::optional<std::string>& ad_unit_id = std::nullopt,
            const std::optional<std::string>& ad_mode = std::nullopt);
  engine::EventBus& bus_;
};

// Puts the bridge into the global `pimvelLib`, loading it the first time (the "windows" store's
// AdMob, Chartboost and Fyber adapters do so when they load).
void use_lib_pimvel_win(app::App& app);

}  // namespace ads
