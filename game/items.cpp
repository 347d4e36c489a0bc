/*
 * Builds the five-page shelf of tools, sprays and glasses and tells a page swipe, a tap and a
 * drag-out apart. build_shelf lays the slots side by side in one layer, a screen width per page,
 * and a turn slides that layer. press notes the slot under the finger; the shelf picture's handler
 * then takes the focus, moves the layer with the finger and judges the gesture. A gesture ends in
 * touch_end_transitions, which brings the layer to rest on a page.
 */
#include "game/items.hpp"

#include <cmath>

#include "app/globals.hpp"
#include "app/mathlib.hpp"
#include "engine/events.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "game/game.hpp"
#include "game/lib_character.hpp"
#include "game/screen_edges.hpp"
#include "game/tool_selection.hpp"

namespace game {

namespace {

// Finger travel (content units) that tells the shelf's gestures apart.
constexpr double kTapSlack = 5;    // a tap moves less than this
constexpr double kRiseOut = 15;    // rising more than this above the start drags a tool out
constexpr double kSwipe = 40;      // a swipe moves more than this; a drag-out stays within it
constexpr double kPageMs = 300;    // the page move and the slots' return to rest
constexpr double kDotStep = 17;    // between page dots
constexpr double kRowAboveBottom = 43;

}  // namespace

Navigator::Navigator(Salon& salon) : SceneObject(salon.app), salon_(salon) {}

Slot* Navigator::slot(int count) const {
  if (count < 1 || count > static_cast<int>(slots.size())) return nullptr;
  return slots[count - 1].get();
}

// The time and position let touch tell a slot pressed by the very event it is handling from one
// left by an earlier touch.
void Navigator::press(const SlotPtr& slot, const engine::TouchEvent& began) {
  pressed_slot = slot;
  pressed_by_ = {began.time_ms, began.x, began.y};
}

bool Navigator::has_focus() const { return table && app_.rt.input().focus() == table; }

// The corners are in screen coordinates as they stand when the slot's page is in view, so the
// pages before it are taken off x: with a page width of 360, a slot of page 3 at layer x 900 is
// centred on 900 - 720 = 180.
std::array<engine::Point, 4> Navigator::define_tool_poly(const Slot& slot, int page) const {
  const double cx = slot.display->x - page_width_ * (page - 1), cy = slot.display->y;
  const double hw = slot.width / 2, hh = slot.height / 2;
  return {{{cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx + hw, cy + hh}, {cx - hw, cy + hh}}};
}

// Sends every slot back to its resting height and angle. A shadow reappears only when its slot has
// landed. Slots that are hidden stay hidden; reshow_slot brings those back.
void Navigator::reset_tools() {
  engine::Runtime& rt = app_.rt;
  for (const SlotPtr& s : slots) {
    if (s->glow) s->glow->isVisible = false;
    // Ends an earlier move first, so that two tweens don't pull at the same y.
    s->cancel("transition");
    engine::TweenTo rest;
    rest.y = s->original_y;
    rest.rotation = 0;
    engine::TweenOptions options;
    options.time = kPageMs;
    std::weak_ptr<Slot> weak = s;
    options.onComplete = [weak] {
      if (auto slot = weak.lock(); slot && slot->shadow) slot->shadow->isVisible = true;
    };
    s->set_transition(engine::own(rt.transitions(), rt.transitions().to(s->display, rest, options)));
  }
}

// Brings a hidden slot back from below the screen after a wait of 300 ms. The slot stays hidden
// during the wait, so a second call in that time passes the check and starts the wait afresh.
void Navigator::reshow_slot(Slot& slot) {
  if (slot.display->isVisible) return;
  engine::Runtime& rt = app_.rt;
  slot.cancel("transition");
  slot.cancel("timer");
  std::weak_ptr<Slot> weak = std::static_pointer_cast<Slot>(slot.shared_from_this());
  const double bottom = bottom_;
  slot.set_timer(engine::own(rt.timers(), rt.timers().after(300, [weak, bottom, &rt](int) {
    auto s = weak.lock();
    if (!s || !s->display->is_live()) return;
    s->cancel("timer");
    // The height it had while hidden is where it rises to; it must be read before the next line
    // moves the slot below the edge.
    const double y = s->display->y;
    s->display->y = bottom + s->height;
    s->display->isVisible = true;
    engine::TweenTo back;
    back.y = y;
    engine::TweenOptions options;
    options.time = 500;
    options.easing = "outBack";
    s->set_transition(engine::own(rt.transitions(), rt.transitions().to(s->display, back, options)));
  })));
}

bool Navigator::touch(engine::TouchEvent& event) {
  engine::Runtime& rt = app_.rt;
  app::Item& layer_item = *layer_item_;
  if (event.phase == engine::TouchPhase::Began) {
    // A slot under the finger heard this same event first; any other pressed_slot is an earlier touch's.
    const PressStamp& p = pressed_by_;
    if (p.time_ms != event.time_ms || p.x != event.x || p.y != event.y) pressed_slot.reset();
    rt.input().setFocus(table);
    if (salon_.character) salon_.character->swap_eyes_target("touch", table);
    const auto running = layer_item.held("transition");
    // A turn counts its page only on arrival, so one stopped halfway leaves shelf_page and oldX
    // both at the page it left. Taking the layer's present x here would make a place between two
    // pages the rest position.
    if (running && rt.transitions().active(running->tween)) {
      layer_item.cancel("transition");  // the layer stops where it is; oldX stays the page in view
    } else {
      oldX = navigator_layer->x;
    }
    // Keeps the layer from jumping to the finger: pressed at 200 with the layer at -360 this is
    // 560, and a move to 170 puts the layer at -390.
    xStart = event.x - navigator_layer->x;
  } else if (event.phase == engine::TouchPhase::Moved) {
    // Once touch_end_transitions has given up the focus, the rest of the same touch is ignored.
    if (!has_focus()) return false;
    navigator_layer->x = event.x - xStart;
    if (event.y < salon_.shelf_line || event.yStart - event.y > kRiseOut) {
      if (pressed_slot && std::abs(event.x - event.xStart) < kSwipe) {
        const SlotPtr slot = pressed_slot;
        // Must come before select_tool, or it would undo any lift or glow the selection gives the
        // slot.
        reset_tools();
        select_tool(salon_, *slot, &event);
      }
      touch_end_transitions(event);
    }
  } else if (engine::touch_over(event.phase)) {
    if (!has_focus()) return false;
    // Only sideways travel is measured here; the polygon test then makes sure that the finger was
    // lifted over the slot it pressed.
    if (pressed_slot && std::abs(event.x - event.xStart) < kTapSlack) {
      const auto& p = pressed_slot->polygon;
      const std::vector<engine::Point> polygon(p.begin(), p.end());
      if (app::mathlib::pointInPolygon(polygon, {event.x, event.y})) {
        const SlotPtr slot = pressed_slot;
        reset_tools();
        select_tool(salon_, *slot);
      }
    }
    touch_end_transitions(event);
  }
  return false;
}

void Navigator::touch_end_transitions(const engine::TouchEvent& event) {
  engine::Runtime& rt = app_.rt;
  if (salon_.character) {
    salon_.character->release_eyes();
    salon_.character->swap_eyes_target("touch", salon_.eyes_rect);
  }
  // Lets go only if the shelf still holds the focus, so one that has passed to another object
  // during select_tool is left alone.
  if (has_focus()) rt.input().setFocus(nullptr);
  pressed_slot.reset();

  // Swiping left from 200 to 150 travels 50, more than 40, and turns to the next page. On the
  // first and last page a swipe outward falls through to the last branch, and the layer slides
  // back to oldX.
  if (shelf_page < 4 && event.xStart - event.x > kSwipe) {
    turn_to(oldX - page_width_, +1);
  } else if (shelf_page > 0 && event.x - event.xStart > kSwipe) {
    turn_to(oldX + page_width_, -1);
  } else {
    turn_to(oldX, 0);
  }
}

// Moves the pages to `x`; a turn (direction ±1) takes the tool in use off at once and counts the new
// page when the move arrives.
void Navigator::turn_to(double x, int direction) {
  engine::Runtime& rt = app_.rt;
  layer_item_->cancel("transition");
  engine::TweenTo to;
  to.x = x;
  engine::TweenOptions options;
  options.time = kPageMs;
  if (direction != 0) {
    // Weak, because the navigator's own layer item holds this tween, and the navigator may be gone
    // when it ends.
    std::weak_ptr<Animated> weak = weak_from_this();
    options.onComplete = [weak, direction] {
      auto self = std::static_pointer_cast<Navigator>(weak.lock());
      if (!self) return;
      self->layer_item_->cancel("transition");
      if (self->main_dot) self->main_dot->x += kDotStep * direction;
      self->shelf_page += direction;
    };
  }
  layer_item_->set_transition(engine::own(rt.transitions(), rt.transitions().to(navigator_layer, to, options)));
  // A return to the same page leaves the tool in use alone. A drag-out ends that way, since it
  // stays under 40 sideways, so the tool just picked isn't taken off again.
  if (direction != 0) {
    reset_tools();
    deactivate_tool(salon_);
  }
}

namespace {

// What one slot is made of.
struct SlotDef {
  int page;
  // The centre in the layer, page offset included, and the picture size.
  double x, y, width, height;
  std::string type;
  // The spray's number from 1, or the place in the catalogue counted from 1.
  int index;
  // Null for sprays.
  const ToolRecord* record;
  std::string image, shadow, glow;  // shadow and glow empty: none
};

void add_slot(Salon& salon, Navigator& nav, const SlotDef& def) {
  engine::Runtime& rt = salon.app.rt;
  engine::Group* layer = nav.navigator_layer.get();
  const int count = static_cast<int>(nav.slots.size()) + 1;
  const std::string n = std::to_string(count);
  const auto picture = [&](engine::Group* parent, const std::string& file, const std::string& item) {
    auto image = rt.newImageRect(parent, file, def.width, def.height);
    if (image) nav.add_item(item + n, image);
    return image;
  };

  auto group = rt.newGroup(nullptr);
  auto slot = std::make_shared<Slot>(group);
  group->x = def.x;
  group->y = def.y;
  slot->count = count;
  slot->index = def.index;
  slot->type = def.type;
  slot->record = def.record;
  slot->width = def.width;
  slot->height = def.height;
  slot->original_y = def.y;
  if (!def.shadow.empty()) {
    // In the layer right under its slot, so it stays behind when the slot lifts.
    slot->shadow = picture(layer, def.shadow, "tool_shadow");
    if (slot->shadow) {
      slot->shadow->x = def.x;
      slot->shadow->y = def.y;
    }
  }
  if (!def.glow.empty()) {
    slot->glow = picture(group.get(), def.glow, "tool_glow");
    if (slot->glow) slot->glow->isVisible = false;
  }
  // Made after the glow, so it is drawn over it.
  slot->image = picture(group.get(), def.image, "tool_off");
  // Needs the position and size set above.
  slot->polygon = nav.define_tool_poly(*slot, def.page);

  std::weak_ptr<Slot> weak = slot;
  Salon* s = &salon;
  // The slot holds the group and the group this listener, so a strong pointer would keep both
  // alive for good. The salon is held by plain pointer and must outlive the slot.
  group->addTouchListener([weak, s](engine::TouchEvent& event) {
    auto self = weak.lock();
    return self && tool_press(*s, *self, event);
  });
  layer->insert(group);
  group->name = "tool_" + n;
  nav.groups["tool_" + n] = slot;
  nav.slots.push_back(slot);
}

}  // namespace

// Replaces any earlier shelf. The new one is only returned, not stored in salon.navigator, and its
// listeners hold it weakly, so the caller has to keep it.
NavigatorPtr build_shelf(Salon& salon) {
  engine::Runtime& rt = salon.app.rt;
  if (salon.navigator) {
    salon.navigator->destroy();
    salon.navigator.reset();
  }
  const ScreenEdges e = screen_edges(rt.screen());
  const double W = e.right - e.left, Cx = e.centerX, B = e.bottom;

  auto nav = std::make_shared<Navigator>(salon);
  nav->page_width_ = W;
  nav->bottom_ = B;
  salon.navigator_group->insert(nav->group);

  nav->table = rt.newImageRect(nav->group.get(), "images/UI/shelf.png", 360, 69);
  if (nav->table) {
    nav->table->x = Cx;
    nav->table->y = B - 69.0 / 2;  // its bottom edge on the screen's
    nav->add_item("table", nav->table);
  }
  salon.shelf_line = B - 70;
  nav->navigator_layer = nav->add_layer("navigator_layer");
  nav->layer_item_ = nav->layers.at("navigator_layer");

  // Counts run over the pages in order: tools 1 to 11, sprays 12 to 19, glasses 20 to 23.
  for (int p = 1; p <= 5; ++p) {
    const int n = items::slots_per_page[p - 1];
    const double s = W / n;
    // Centres n slots on the page: with W = 360 and n = 4 the step is 90, and page 1 has them at
    // Cx - 135, -45, +45 and +135.
    const double x0 = Cx - (n - 1) * s / 2 + W * (p - 1);
    if (p == 4) {
      // The sprays stand squeezed together in a zigzag.
      for (int k = 1; k <= 8; ++k) {
        // Odd sprays stand at B - 75, even ones at B - 63. Against even spacing the first is 8 to
        // the right and the eighth 6 to the left.
        const double y = B - kRowAboveBottom - (k % 2 == 1 ? 27 : 15) - 5;
        add_slot(salon, *nav,
                 {p, x0 + 8 + (s - 2) * (k - 1), y, 45, 92, "spray", k, nullptr,
                  "images/tools/spray" + std::to_string(k) + ".png", "images/tools/spray_shadow.png",
                  "images/tools/spray_glow.png"});
      }
      continue;
    }
    int k = 0;
    for (std::size_t place = 0; place < items::catalogue.size(); ++place) {
      const ToolRecord& r = items::catalogue[place];
      // Slots of a page follow catalogue order, so reordering the catalogue changes their counts
      // and indices.
      if (r.tool_set != p) continue;
      ++k;
      const std::string base = r.image_name;
      const bool tool = p <= 3;  // glasses have neither shadow nor glow
      add_slot(salon, *nav,
               {p, x0 + s * (k - 1) + r.offset_x, B - kRowAboveBottom + r.offset_y, r.image_width, r.image_height,
                r.name, static_cast<int>(place) + 1, &r, base + ".png", tool ? base + "_shadow.png" : "",
                tool ? base + "_glow.png" : ""});
    }
  }

  for (int i = 1; i <= 5; ++i) {
    auto dot = rt.newImageRect(nav->group.get(), "images/UI/navigator_dot_off.png", 8, 8);
    if (!dot) continue;
    dot->x = Cx - 34 + kDotStep * (i - 1);
    dot->y = B - 6;
    nav->add_item("dot_" + std::to_string(i), dot);
  }
  // Made last to lie over the grey dots; it starts on the first, matching shelf_page 0, and moves
  // one dot per turn.
  nav->main_dot = rt.newImageRect(nav->group.get(), "images/UI/navigator_dot_on.png", 8, 8);
  if (nav->main_dot) {
    nav->main_dot->x = Cx - 34;
    nav->main_dot->y = B - 6;
    nav->add_item("main_dot", nav->main_dot);
  }

  if (nav->table) {
    std::weak_ptr<app::Animated> weak = nav;
    nav->table->addTouchListener([weak](engine::TouchEvent& event) {
      auto self = std::static_pointer_cast<Navigator>(weak.lock());
      return self && self->touch(event);
    });
  }
  nav->shelf_page = 0;
  return nav;
}

}  // namespace game
