#pragma once
// The push buttons of the scenes' interface layers: a normal and a pressed picture at a given size and
// place, and what a press does.
#include <functional>
#include <memory>
#include <string>

#include "app/lib_object.hpp"
#include "engine/widgets.hpp"

namespace engine {
class Runtime;
}

namespace game {

// When a button's action runs.
enum class ButtonActs {
  on_release,  // a press released on the button
  on_any_end,  // every press that ends, also one that slid off the button
};

struct UiButton {
  std::string name;
  std::string image, pressed;  // picture paths
  double width = 0, height = 0;
  double x = 0, y = 0;
  std::function<void()> action;
  ButtonActs acts = ButtonActs::on_release;
};

// Makes the button at the back of `layer` (under the buttons made before it) and records it in `root`
// under its name.
std::shared_ptr<engine::PushButton> add_ui_button(engine::Runtime& rt, app::SceneObject& root, engine::Group& layer,
                                                  UiButton button);

}  // namespace game
