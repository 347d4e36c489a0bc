/*
 * Ties each scene name to a factory that makes a new scene object and to the pictures decoded
 * ahead of it; the menu's list also serves as the runtime's first decoding job.
 */
#include "game/scenes.hpp"

#include <string>
#include <vector>

#include "app/globals.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "game/choose_menu.hpp"
#include "game/game.hpp"
#include "game/menu.hpp"

namespace game {

namespace {
const std::vector<std::string> kMenuPictures = {kMenuBackground, kMenuStripBackground};
}  // namespace

void register_scenes(app::App& app) {
  auto& scenes = app.rt.scenes();
  // The factories capture app by reference, so it has to outlive the registered scenes.
  scenes.register_scene("menu", [&app] { return std::make_unique<Menu>(app); }, kMenuPictures);
  scenes.register_scene("choose_menu", [&app] { return std::make_unique<ChooseMenu>(app); }, {kSalonBackground});
  scenes.register_scene("game", [&app] { return std::make_unique<GameScene>(app); },
                        {kSalonBackground, kSalonOverlay, kSalonLight, kSalonChair});
}

const std::vector<std::string>& first_scene_pictures() { return kMenuPictures; }

}  // namespace game
