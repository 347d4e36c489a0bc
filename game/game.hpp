#pragma once
// The salon, scene "game": the chosen character in the salon chair in front of the salon background,
// the tool shelf along the bottom and the navigation buttons in the corners. The scene is built from
// scratch on every visit and removed once hidden, so no styling survives leaving it.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/lib_object.hpp"
#include "engine/events.hpp"
#include "engine/scenes.hpp"
#include "engine/widgets.hpp"
#include "game/items.hpp"

namespace app {
struct App;
}

namespace engine {
class EventBus;
}

namespace game {

class Character;

// The face in screen coordinates: touches strictly inside it leave the strands behind the face alone.
struct FaceRect {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Distance of the buttons from the screen edges.
inline constexpr double button_margin = 35;

// The salon's state: what the build makes and the tools share. One per scene instance, made again
// with each build.
struct Salon {
  explicit Salon(app::App& owner) : app(owner) {}
  Salon(const Salon&) = delete;
  Salon& operator=(const Salon&) = delete;

  app::App& app;
  std::shared_ptr<engine::Group> view;  // the scene's view

  app::SceneObjectPtr salon_root;
  // The layers of salon_root, bottom to top, and the bubble layer inside the character's head.
  std::shared_ptr<engine::Group> back_group, character_group, effects_group, navigator_group, interface_group;
  std::shared_ptr<engine::Group> bubble_group;

  // Items of salon_root.
  std::shared_ptr<engine::PushButton> next_button, back_button, home_button, photo_button;
  app::SceneObjectPtr current_scene;
  NavigatorPtr navigator;
  std::shared_ptr<engine::Rect> eyes_rect;  // the whole-screen touch surface, in front of everything
  std::shared_ptr<Character> character;

  std::map<int, app::ItemPtr> bubble_list;  // shampoo bubble groups by index
  std::vector<engine::Point> drop_positions;  // strands holding a wet drop on "windows"
  std::optional<FaceRect> face_rect;
  engine::Point glasses_point;  // in the character's hair-group coordinates
  engine::Point sort_point;     // screen coordinates; layers the strands once at the build
  double shelf_line = 0;        // screen y just above the shelf image
  std::optional<int> tool_channel;  // sound of the tool in use
  bool windows = false;             // strands then have no wet overlay

  engine::Timer photo_retry;  // a photo waiting for the storage grant

  // Callbacks of the tools and the showcase may hold the salon by reference: each is kept in a table
  // of salon_root or in a member here, and the salon's end cancels them all.
  ~Salon();
};

// Builds the whole scene into `salon.view`, replacing a salon_root that exists.
void build_salon(Salon& salon);
// The salon background object (background, overlay, light, chair) in `back_group`.
app::SceneObjectPtr build_salon_background(Salon& salon);
// Sets the seven reaction fields of the character.
void choose_expressions(Salon& salon, int id);
// Releases what the scene made outside salon_root, then destroys the root.
void cleanup_salon(Salon& salon);

class GameScene : public engine::Scene {
 public:
  explicit GameScene(app::App& app);

  void create() override;
  void show(engine::Phase phase) override;
  void hide(engine::Phase phase) override;
  void destroy() override;

  Salon& salon() { return salon_; }

 private:
  Salon salon_;
  engine::Listening<engine::EventBus> permission_listener_;
};

}  // namespace game
