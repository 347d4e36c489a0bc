/*
 * Builds an engine button from a UiButton description, ties its action to the chosen kind of press
 * end, and hands the button to both the layer and the scene root.
 */
#include "game/ui_button.hpp"

#include "engine/runtime.hpp"
#include "engine/widgets.hpp"

namespace game {

std::shared_ptr<engine::PushButton> add_ui_button(engine::Runtime& rt, app::SceneObject& root, engine::Group& layer,
                                                  UiButton button) {
  engine::ButtonOptions options;
  options.defaultFile = std::move(button.image);
  options.overFile = std::move(button.pressed);
  options.width = button.width;
  options.height = button.height;
  // Copied, not moved like the pictures, because add_item below still needs the name.
  options.name = button.name;
  if (button.acts == ButtonActs::on_release) {
    options.onRelease = [action = std::move(button.action)](engine::ButtonEvent&) { action(); };
  } else {
    options.onEvent = [action = std::move(button.action)](engine::ButtonEvent& event) {
      // onEvent also reports other phases, so without this test the action would run on those too.
      if (event.phase == engine::TouchPhase::Ended) action();
    };
  }
  auto made = rt.newButton(nullptr, std::move(options));
  made->x = button.x;
  made->y = button.y;
  layer.insert(1, made);
  root.add_item(button.name, made);
  return made;
}

}  // namespace game
