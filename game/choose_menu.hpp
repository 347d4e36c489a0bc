#pragma once
// The character choice, scene "choose_menu": four characters under lamps in a two-by-two grid. A touch
// lights a character's lamp, dims the rest of the stage and records the choice; a second touch on it,
// or Next, opens the salon; Home goes back to the menu. Built anew on every visit, removed once hidden.
#include <memory>
#include <string>

#include "app/lib_object.hpp"
#include "engine/scenes.hpp"

namespace app {
struct App;
}

namespace game {

class ChooseMenu : public engine::Scene {
 public:
  explicit ChooseMenu(app::App& app) : app_(app) {}

  void create() override;
  void show(engine::Phase phase) override;
  void hide(engine::Phase phase) override;
  void destroy() override;

  // Present from create to destroy.
  app::SceneObjectPtr root;
  // The selected character, 1 to 4; 0 while none is.
  int selected = 0;

 private:
  void add_character(int index, double x, double y);
  bool touch_character(int index, const engine::TouchEvent& event);
  void light(int index, bool on);
  // Leaves for `scene` once: presses that follow during the fade change nothing.
  void leave(const std::string& scene);

  app::App& app_;
  bool leaving_ = false;
};

}  // namespace game
