#include "game/scenes.hpp"

#include "app/globals.hpp"
#include "engine/scenes.hpp"
#include "game/choose_menu.hpp"
#include "game/game.hpp"
#include "game/menu.hpp"

namespace game {

void register_scenes(app::App& app) {
  auto& scenes = app.rt.scenes();
  scenes.register_scene("menu", [&app] { return std::make_unique<Menu>(app); });
  scenes.register_scene("choose_menu", [&app] { return std::make_unique<ChooseMenu>(app); });
  scenes.register_scene("game", [&app] { return std::make_unique<GameScene>(app); });
}

}  // namespace game
