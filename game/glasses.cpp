#include "game/glasses.hpp"

#include "app/globals.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/events.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "game/effects.hpp"
#include "game/game.hpp"
#include "game/items.hpp"
#include "game/lib_character.hpp"
#include "game/tool_selection.hpp"

namespace game {

namespace {

constexpr const char* kItem = "decor_glasses";
constexpr double kSnapMs = 300;
constexpr double kFlightMs = 600;
constexpr double kFlightOvershoot = 100;  // how far past the screen's corner the glasses fly
constexpr double kTopRoom = 70;           // glasses whose top half reaches above this fly off
constexpr double kReactionMs = 2500;

void play(Salon& salon, const char* sound) {
  if (salon.app.sounds) salon.app.sounds->play_sound(sound);
}

void add_handler(Salon& salon, Glasses& glasses) {
  if (glasses.listener || !glasses.display) return;
  std::weak_ptr<app::Animated> weak = glasses.weak_from_this();
  Salon* s = &salon;  // the glasses go with salon_root, so the listener never outlives the salon
  glasses.listener = glasses.display->addTouchListener([weak, s](engine::TouchEvent& event) {
    auto self = std::static_pointer_cast<Glasses>(weak.lock());
    return self && drag_glasses(*s, *self, event);
  });
}

void remove_handler(Glasses& glasses) {
  if (!glasses.listener) return;
  if (glasses.display) glasses.display->removeTouchListener(glasses.listener);
  glasses.listener = {};
}

// The pair goes off the screen and its slot comes back.
void put_away(Salon& salon) {
  const GlassesPtr glasses = decor_glasses(salon);
  if (!glasses) return;
  if (salon.navigator)
    if (Slot* slot = salon.navigator->slot(glasses->index)) salon.navigator->reshow_slot(*slot);
  salon.salon_root->destroy_item(kItem);
}

void fly_off(Salon& salon, Glasses& glasses) {
  engine::Runtime& rt = salon.app.rt;
  const engine::Screen& s = rt.screen();
  remove_handler(glasses);
  if (salon.character) salon.character->set_character_expression("sad", kReactionMs);
  play(salon, "whoosh");

  // Off the bottom left from the lower half of the screen, off the top right from the upper half.
  engine::TweenTo to;
  if (glasses.display->y > s.contentCenterY) {
    to.x = s.screenOriginX - kFlightOvershoot;
    to.y = s.contentHeight - s.screenOriginY + kFlightOvershoot;
    to.rotation = -180;
  } else {
    to.x = s.contentWidth - s.screenOriginX + kFlightOvershoot;
    to.y = s.screenOriginY - kFlightOvershoot;
    to.rotation = 180;
  }
  engine::TweenOptions options;
  options.time = kFlightMs;
  Salon* owner = &salon;  // the flight is the glasses' own transition: salon_root holds them, so it ends with the salon
  options.onComplete = [owner] { put_away(*owner); };
  glasses.set_transition(engine::own(rt.transitions(), rt.transitions().to(glasses.display, to, options)));
}

void snap_on(Salon& salon, Glasses& glasses) {
  engine::Runtime& rt = salon.app.rt;
  if (!salon.character) return;
  const engine::Point& point = salon.glasses_point;  // in the hair group
  const engine::Point target = salon.character->hair_group->localToContent(point.x, point.y);
  engine::TweenTo to;
  to.x = target.x;
  to.y = target.y;
  engine::TweenOptions options;
  options.time = kSnapMs;
  options.easing = "inOutSine";
  Salon* owner = &salon;  // as for the flight: the snap ends with the glasses, and they with the salon
  std::weak_ptr<app::Animated> weak = glasses.weak_from_this();
  options.onComplete = [owner, weak, target] {
    auto self = std::static_pointer_cast<Glasses>(weak.lock());
    if (!self || !owner->character) return;
    self->cancel("transition");
    Character& character = *owner->character;
    // Low in the hair: under most strands, which the layerings keep bringing to the front.
    character.hair_group->insert(character.head->numChildren() - 1, self->display);
    const engine::Point at = character.hair_group->contentToLocal(target.x, target.y);
    self->display->x = at.x;
    self->display->y = at.y;
    self->group = "head";
    character.set_character_expression("happy", kReactionMs);
    play(*owner, "put_on");
  };
  glasses.set_transition(engine::own(rt.transitions(), rt.transitions().to(glasses.display, to, options)));
}

void begin_drag(Salon& salon, Glasses& glasses, const engine::TouchEvent& event) {
  engine::Runtime& rt = salon.app.rt;
  glasses.cancel("transition");
  play(salon, "button_sound");
  reset_particles(salon);
  deactivate_tool(salon);
  if (salon.navigator) salon.navigator->reset_tools();
  if (salon.character) salon.character->swap_eyes_target("target", glasses.display);

  // Taking the focus from the shelf also clears the shelf's hold on it, so the end of its gesture
  // leaves the glasses' focus alone.
  rt.input().setFocus(nullptr);
  rt.input().setFocus(glasses.display);
  glasses.isFocus = true;

  engine::DisplayObject& g = *glasses.display;
  if (glasses.group == "head") {
    const engine::Point on_screen = g.localToContent(0, 0);
    const engine::Point local = salon.navigator_group->contentToLocal(on_screen.x, on_screen.y);
    g.x = local.x;
    g.y = local.y;
    glasses.group = "";
  }
  salon.navigator_group->insert(glasses.display);
  glasses.xStart = event.x - g.x;
  glasses.yStart = event.y - g.y;
}

void end_drag(Salon& salon, Glasses& glasses, const engine::TouchEvent& event) {
  engine::Runtime& rt = salon.app.rt;
  if (rt.input().focus() == glasses.display) rt.input().setFocus(nullptr);
  glasses.isFocus = false;
  if (salon.character) {
    salon.character->swap_eyes_target("touch", salon.eyes_rect);
    salon.character->release_eyes();
  }
  const double top = salon.app.utils->calcY(kTopRoom) + glasses.display->height / 2;
  if (event.y > salon.shelf_line || event.y < top)
    fly_off(salon, glasses);
  else
    snap_on(salon, glasses);
}

}  // namespace

GlassesPtr decor_glasses(const Salon& salon) {
  if (!salon.salon_root) return nullptr;
  auto it = salon.salon_root->items.find(kItem);
  if (it == salon.salon_root->items.end()) return nullptr;
  return std::dynamic_pointer_cast<Glasses>(it->second);
}

void drag_out_glasses(Salon& salon, Slot& slot, engine::TouchEvent& event) {
  engine::Runtime& rt = salon.app.rt;
  if (!salon.salon_root || !slot.record || !slot.record->out_name) return;
  put_away(salon);

  const ToolRecord& record = *slot.record;
  auto image = rt.newImageRect(salon.navigator_group.get(), std::string(record.out_name) + ".png", record.out_width,
                               record.out_height);
  if (!image) return;
  slot.display->isVisible = false;
  const engine::Point at = salon.navigator_group->contentToLocal(event.x, event.y);
  image->x = at.x;
  image->y = at.y;
  auto glasses = std::make_shared<Glasses>(image);
  glasses->index = slot.count;
  salon.salon_root->add_item(kItem, glasses);
  add_handler(salon, *glasses);

  // The same touch goes on as one that began on the glasses.
  engine::TouchEvent began = event;
  began.phase = engine::TouchPhase::Began;
  began.id = 0;
  began.target = image;
  image->dispatch_touch(began);

  // The shelf ends its gesture after this returns and points the eyes back at the screen's touches;
  // once it has, they go back to the glasses for the rest of the drag.
  std::weak_ptr<app::Animated> weak = glasses;
  Salon* owner = &salon;  // the timer is the glasses' own, cancelled with them
  glasses->set_timer(engine::own(rt.timers(), rt.timers().after(0, [weak, owner](int) {
    auto self = std::static_pointer_cast<Glasses>(weak.lock());
    if (!self) return;
    self->cancel("timer");
    if (self->isFocus && owner->character) owner->character->swap_eyes_target("target", self->display);
  })));
}

bool drag_glasses(Salon& salon, Glasses& glasses, engine::TouchEvent& event) {
  if (!glasses.display || !glasses.display->is_live()) return false;
  if (event.phase == engine::TouchPhase::Began) {
    begin_drag(salon, glasses, event);
  } else if (event.phase == engine::TouchPhase::Moved) {
    if (glasses.isFocus) {
      glasses.display->x = event.x - glasses.xStart;
      glasses.display->y = event.y - glasses.yStart;
    }
  } else if (engine::touch_over(event.phase)) {
    if (glasses.isFocus) end_drag(salon, glasses, event);
  }
  return false;
}

void set_glasses_touchable(Salon& salon, bool touchable) {
  const GlassesPtr glasses = decor_glasses(salon);
  if (!glasses) return;
  if (touchable)
    add_handler(salon, *glasses);
  else
    remove_handler(*glasses);
}

}  // namespace game
