#pragma once
// The main menu, scene "menu": the title background with Play, the hidden play area over the logo, the
// music switch, the privacy link, the place of the cross-promotion strip and the version text. It is
// built anew on every visit and removes itself once hidden.
#include <memory>
#include <string>

#include "app/lib_object.hpp"
#include "engine/scenes.hpp"
#include "promo/menu_strip.hpp"

namespace app {
struct App;
struct Settings;
}  // namespace app

namespace game {

// The menu's root: layers `bg`, `interface` and `crosspromo`, the items, and the press guard.
class MenuRoot : public app::SceneObject {
 public:
  explicit MenuRoot(app::App& app) : SceneObject(app) {}

  // Presses of Play (and of the hidden play area) are taken only while this is true.
  bool buttons_enabled = false;

  // Play's press: the click, the press bounce, then the character choice; presses wait 300 ms after
  // the bounce. False when there is no button or presses are disabled.
  bool button_press(app::Item* button);
  // The endless squash-and-stretch of Play while the menu waits.
  void button_game_bounce();
};

// The maker's privacy-policy page, on the maker's web site over https.
std::string privacy_policy_url(const app::Settings& settings);

class Menu : public engine::Scene {
 public:
  explicit Menu(app::App& app) : app_(app), strip_(app) {}

  void create() override;
  void show(engine::Phase phase) override;
  void hide(engine::Phase phase) override;
  void destroy() override;

  // Present from create to destroy.
  std::shared_ptr<MenuRoot> root;

 private:
  void add_privacy_link(engine::Group& layer);
  void start_crosspromo(engine::Group& bg);
  void open_privacy_prompt();
  app::App& app_;
  promo::MenuStrip strip_;  // chosen once, when the menu is made
};

}  // namespace game
