#include "engine/widgets.hpp"

#include "engine/events.hpp"

namespace engine {

void PushButton::setLabel(const std::string& label) {
  options.label = label;
  if (!label_view) {
    // A button made without a label gets one, centred like the others.
    label_view = Text::make();
    label_view->font = options.font;
    label_view->fontSize = options.fontSize;
    label_view->align = TextAlign::Center;
    label_view->setFillColor(0, 0, 0);
    insert(label_view);
  }
  label_view->text = label;
  ++label_view->revision;
  if (measure_) measure_(*label_view);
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
  const auto call = [&](const std::function<void(ButtonEvent&)>& fn, const std::string& phase, bool in) {
    if (!fn) return;
    ButtonEvent e{phase, in, &event};
    fn(e);
  };
  if (event.phase == "began") {
    if (!enabled_) return false;
    tracking_ = true;
    input.setFocus(self);
    set_pressed(true);
    call(options.onEvent, "began", true);
    return true;
  }
  if (!tracking_) return enabled_;
  const bool in = inside(event.x, event.y);
  if (event.phase == "moved") {
    set_pressed(in);
    if (enabled_) call(options.onEvent, "moved", in);
    return true;
  }
  if (event.phase == "ended" || event.phase == "cancelled") {
    tracking_ = false;
    set_pressed(false);
    if (input.focus() == self) input.setFocus(nullptr);
    const bool release = enabled_ && in && event.phase == "ended";
    if (enabled_) call(options.onEvent, event.phase, in && event.phase == "ended");
    if (release) call(options.onRelease, "ended", true);
    return true;
  }
  return enabled_;
}

}  // namespace engine
