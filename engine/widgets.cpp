#include "engine/widgets.hpp"

#include "engine/events.hpp"

namespace engine {

void PushButton::setLabel(const std::string& label) {
  options.label = label;
  if (!label_view) {
    // A button made without a label gets one, centred like the others.
    label_view = Text::make(label, {options.font, options.fontSize, 0, TextAlign::Center}, metrics_);
    label_view->setFillColor(0, 0, 0);
    insert(label_view);
    return;
  }
  label_view->set_text(label);
}

void PushButton::set_pressed(bool pressed) {
  pressed_ = pressed;
  if (!over_view) return;  // no pressed picture: the default one stays
  over_view->isVisible = pressed;
  if (default_view) default_view->isVisible = !pressed;
}

bool PushButton::inside(double cx, double cy) const {
  // In the picture's own frame, so a rotated or mirrored button answers right.
  const DisplayObject* face = default_view ? default_view.get() : label_view.get();
  if (!face) return contentBounds().contains(cx, cy);
  const Point p = face->contentToLocal(cx, cy);
  return face->hit_local(p.x, p.y);
}

bool PushButton::touch(TouchEvent& event, Input& input) {
  // Held for the callbacks: onRelease may remove the button.
  const auto self = shared_from_this();
  const auto call = [&](const std::function<void(ButtonEvent&)>& fn, TouchPhase phase, bool in) {
    if (!fn) return;
    ButtonEvent e{phase, in, &event};
    fn(e);
  };
  if (event.phase == TouchPhase::Began) {
    if (!enabled_) return false;
    tracking_ = true;
    input.setFocus(self);
    set_pressed(true);
    call(options.onEvent, TouchPhase::Began, true);
    return true;
  }
  if (!tracking_) return enabled_;
  const bool in = inside(event.x, event.y);
  switch (event.phase) {
    case TouchPhase::Began: break;  // handled above
    case TouchPhase::Moved:
      set_pressed(in);
      if (enabled_) call(options.onEvent, TouchPhase::Moved, in);
      return true;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
      tracking_ = false;
      set_pressed(false);
      if (input.focus() == self) input.setFocus(nullptr);
      const bool ended = event.phase == TouchPhase::Ended;
      const bool release = enabled_ && in && ended;
      if (enabled_) call(options.onEvent, event.phase, in && ended);
      if (release) call(options.onRelease, TouchPhase::Ended, true);
      return true;
    }
  }
  return enabled_;
}

}  // namespace engine
