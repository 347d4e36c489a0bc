#pragma once
// A two-state button: one of two pictures or texts, flipped by a touch. The menu's music switch is one.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/lib_object.hpp"
#include "engine/display.hpp"
#include "engine/json.hpp"

namespace app {

struct App;
class Toggle;
struct ToggleParams;

namespace toggle {
std::shared_ptr<Toggle> new_toggle(App& app, const ToggleParams& params);
}

struct ToggleParams {
  engine::Value state{};  // on unless false or the text "false" (absent: on)
  // The on child: the picture `on` at onWidth x onHeight when both are given, else the text `onText`
  // when given, else the picture at its own size.
  std::string on{};
  std::optional<double> onWidth{}, onHeight{};
  std::optional<std::string> onText{};
  std::optional<engine::Color> textColorOn{};  // white when absent
  std::string off{};
  std::optional<double> offWidth{}, offHeight{};
  std::optional<std::string> offText{};
  std::optional<engine::Color> textColorOff{};  // else the on colour, else white
  std::string font = "DejaVuSans.ttf";
  double textSize = 12;
  engine::Point referencePoint{0.5, 0.5};  // anchor of both children (and of the hit area)
  std::function<void(Toggle&)> callback{};
};

// The toggle's group holds the on child below the off child, both at its origin; exactly one shows.
// A touch "began" flips it and calls the callback; no phase is consumed, so what lies below gets the
// touch too.
class Toggle : public Item {
 public:
  explicit Toggle(std::shared_ptr<engine::Group> view) : Item(view), group(std::move(view)) {}

  // Takes the value first (on unless false or "false"), then calls the callback when `fire` is set.
  void setState(const engine::Value& value, bool fire = false);

  bool state = true;
  std::shared_ptr<engine::Group> group;
  engine::ObjectPtr on_child, off_child;  // null when their picture is missing
  std::shared_ptr<engine::Group> hit_area;  // the enlarged touch rectangles of a text toggle
  std::function<void(Toggle&)> callback{};

 private:
  friend std::shared_ptr<Toggle> toggle::new_toggle(App&, const ToggleParams&);
  void show_state();
  void listen(engine::DisplayObject& target);
};

namespace toggle {

// Builds the toggle; the caller places `group`.
std::shared_ptr<Toggle> new_toggle(App& app, const ToggleParams& params);
// Without parameters: throws std::invalid_argument "You must supply parameters to make a new Toggle".
std::shared_ptr<Toggle> new_toggle(App& app);

}  // namespace toggle
}  // namespace app
