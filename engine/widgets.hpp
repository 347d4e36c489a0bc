#pragma once
// The push button: a group with its default and pressed pictures (and an optional label). It takes the
// touch focus on "began", shows the pressed picture while the finger is inside, and consumes its
// touches. onRelease runs on an "ended" inside the button; onEvent sees every phase ("ended" too when
// the finger is lifted outside, with `inside` false), before onRelease. A finger that slides onto the
// button without starting there is consumed and changes nothing.
//
// A disabled button consumes nothing (touches reach what lies below) and calls nothing back; a press
// that was under way when it was disabled still ends cleanly (focus released, default picture back).
#include <functional>
#include <memory>
#include <string>

#include "engine/display.hpp"

namespace engine {

class Input;

struct ButtonEvent {
  TouchPhase phase = TouchPhase::Began;
  bool inside = true;
  TouchEvent* touch = nullptr;
};

struct ButtonOptions {
  std::string defaultFile, overFile;  // picture paths; overFile empty: the default picture
  double width = 0, height = 0;
  std::string label;
  double fontSize = 12;
  std::string font = "DejaVuSans-Bold.ttf";
  std::string name;
  // "widget_theme_android": without pictures, plain flat faces of width x height (debug panels).
  std::string theme;
  std::function<void(ButtonEvent&)> onRelease;
  std::function<void(ButtonEvent&)> onEvent;
};

class PushButton : public Group {
 public:
  ObjectKind kind() const override { return ObjectKind::Button; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }
  void setLabel(const std::string& label);  // the label is measured again
  bool pressed() const { return pressed_; }

  // The parts, for layout and tests.
  std::shared_ptr<DisplayObject> default_view, over_view;
  std::shared_ptr<Text> label_view;
  ButtonOptions options;

 protected:
  PushButton() = default;
  friend class Runtime;
  // The button's touch listener.
  bool touch(TouchEvent& event, Input& input);
  void set_pressed(bool pressed);
  bool inside(double x, double y) const;
  bool enabled_ = true;
  bool pressed_ = false;
  bool tracking_ = false;  // a press began on the button and has not ended
  std::weak_ptr<const TextMetrics> metrics_;  // the runtime's, for a label made later
};

}  // namespace engine
