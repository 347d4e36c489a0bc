#pragma once
// The game's scenes by name: "menu", "choose_menu" and "game".
namespace app {
struct App;
}

namespace game {

void register_scenes(app::App& app);

}  // namespace game
