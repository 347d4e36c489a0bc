#include "app/toggle.hpp"

#include <stdexcept>

#include "app/globals.hpp"
#include "engine/runtime.hpp"

namespace app {
namespace {

bool on_value(const engine::Value& value) {
  return !(value.isBool() && !value.asBool()) && !(value.isString() && value.asString() == "false");
}

struct ChildSpec {
  const std::string& image;
  const std::optional<double>& width;
  const std::optional<double>& height;
  const std::optional<std::string>& text;
  engine::Color colour;
};

// One child: the picture at the given size, else the text, else the picture at its own size.
engine::ObjectPtr make_child(App& app, const ToggleParams& p, const ChildSpec& c, bool& is_text) {
  engine::Runtime& rt = app.rt;
  engine::ObjectPtr child;
  is_text = false;
  if (c.width && c.height) {
    child = rt.newImageRect(nullptr, c.image, *c.width, *c.height);
  } else if (c.text) {
    child = rt.newText(nullptr, *c.text, 0, 0, p.font, p.textSize);
    child->fill = c.colour;
    is_text = true;
  } else {
    child = rt.newImage(nullptr, c.image);
  }
  if (!child) return nullptr;
  child->anchorX = p.referencePoint.x;
  child->anchorY = p.referencePoint.y;
  child->x = 0;
  child->y = 0;
  return child;
}

// A transparent rectangle that still takes touches, centred on `child`, 1.25 x its width by 0.6 x its
// height.
void add_hit_rect(App& app, engine::Group& area, const engine::DisplayObject& child) {
  const double cx = (0.5 - child.anchorX) * child.width, cy = (0.5 - child.anchorY) * child.height;
  auto rect = app.rt.newRect(&area, cx, cy, 1.25 * child.width, 0.6 * child.height);
  rect->alpha = 0;
  rect->isHitTestable = true;
}

}  // namespace

void Toggle::setState(const engine::Value& value, bool fire) {
  state = on_value(value);
  show_state();
  if (fire && callback) callback(*this);
}

void Toggle::show_state() {
  if (on_child) on_child->isVisible = state;
  if (off_child) off_child->isVisible = !state;
}

void Toggle::listen(engine::DisplayObject& target) {
  std::weak_ptr<Animated> weak = weak_from_this();
  target.addTouchListener([weak](engine::TouchEvent& event) {
    if (event.phase != engine::TouchPhase::Began) return false;
    if (auto self = std::static_pointer_cast<Toggle>(weak.lock())) {
      self->state = !self->state;
      self->show_state();
      if (self->callback) self->callback(*self);
    }
    return false;
  });
}

namespace toggle {

std::shared_ptr<Toggle> new_toggle(App&) {
  throw std::invalid_argument("You must supply parameters to make a new Toggle");
}

std::shared_ptr<Toggle> new_toggle(App& app, const ToggleParams& p) {
  auto t = std::make_shared<Toggle>(app.rt.newGroup(nullptr));
  t->state = on_value(p.state);
  t->callback = p.callback;

  const engine::Color white{1, 1, 1, 1};
  const engine::Color on_colour = p.textColorOn.value_or(white);
  const engine::Color off_colour = p.textColorOff.value_or(on_colour);
  bool on_is_text = false, off_is_text = false;
  t->on_child = make_child(app, p, {p.on, p.onWidth, p.onHeight, p.onText, on_colour}, on_is_text);
  t->off_child = make_child(app, p, {p.off, p.offWidth, p.offHeight, p.offText, off_colour}, off_is_text);
  t->show_state();
  if (t->on_child) t->group->insert(t->on_child);
  if (t->off_child) t->group->insert(t->off_child);

  if (on_is_text) {
    // Texts are small targets: the touch area is a little larger and a little lower than the words.
    t->hit_area = app.rt.newGroup(nullptr);
    for (const auto& child : {t->on_child, t->off_child})
      if (child) add_hit_rect(app, *t->hit_area, *child);
    t->hit_area->y += 0.2 * t->hit_area->contentHeight();
    t->group->insert(t->hit_area);
    t->listen(*t->hit_area);
  } else {
    t->listen(*t->group);
  }
  return t;
}

}  // namespace toggle
}  // namespace app
