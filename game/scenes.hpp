#pragma once
// The game's scenes by name: "menu", "choose_menu" and "game", and their largest pictures, which are
// decoded ahead of a change to the scene that shows them.
#include <string>
#include <vector>

namespace app {
struct App;
}

namespace game {

void register_scenes(app::App& app);
// The first menu's largest pictures, for the runtime to start decoding as it starts.
const std::vector<std::string>& first_scene_pictures();

inline constexpr const char* kMenuBackground = "menu/bg.png";
inline constexpr const char* kMenuStripBackground = "menu/crosspromotion_bg.png";
inline constexpr const char* kSalonBackground = "images/bg/bg.png";  // the character choice's too
inline constexpr const char* kSalonOverlay = "images/bg/bg_overlay.png";
inline constexpr const char* kSalonLight = "images/bg/bg_light.png";
inline constexpr const char* kSalonChair = "images/bg/chair.png";

}  // namespace game
