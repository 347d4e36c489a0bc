/*
 * Turns a press on a shelf slot into a working tool and takes that tool off again. tool_press
 * records the slot when the touch begins and, if the touch ends on the same slot, resets the shelf
 * and hands the slot to select_tool. That first runs deactivate_tool, then marks the slot, starts
 * its rocking and glow timers, and wires the handlers that kWiring lists for the slot's type. What
 * a tool leaves behind sits in three places: each strand's listener, the eyes_listener of
 * ToolState and the named timers of salon_root. deactivate_tool clears all three, so it has to run
 * before another tool is attached.
 */
#include "game/tool_selection.hpp"

#include <functional>
#include <string_view>
#include <utility>

#include "app/globals.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "game/bubble_particles.hpp"
#include "game/effects.hpp"
#include "game/game.hpp"
#include "game/glasses.hpp"
#include "game/hair_strand.hpp"
#include "game/items.hpp"
#include "game/lib_character.hpp"
#include "game/shaping_tools.hpp"
#include "game/tool_handlers.hpp"
#include "game/tool_state.hpp"

namespace game {

namespace {

constexpr double kLift = 12;       // a selected slot rises this far
constexpr double kLiftMs = 300;
constexpr double kRockEvery = 1600, kRockAngle = 5;  // the slot rocks -5, then 5 degrees, 800 ms each
constexpr double kPulseEvery = 2000, kPulseHigh = 1.1, kPulseLow = 0.95;  // the glow, 1000 ms each way

using StrandHandler = bool (*)(Salon&, hair_strand&, engine::TouchEvent&);
using EyesHandler = bool (*)(Salon&, engine::TouchEvent&);

// What a tool type puts on the strands and on eyes_rect, and what else it prepares.
struct Wiring {
  // Compared with the slot's type; a slot whose type has no row gets no handlers, though it is
  // still highlighted.
  std::string_view type;
  StrandHandler strand = nullptr;
  EyesHandler eyes = nullptr;
  // Runs after the listeners are attached, and only on selection, not on each touch.
  void (*prepare)(Salon&, const Slot&) = nullptr;
};

// The emitters outlive a selection: choosing the tool again finds BubbleEmitter present and leaves
// at once, so they are not made twice.
void prepare_bubbles(Salon& salon, const Slot&) {
  engine::Particles& particles = salon.app.rt.particles();
  if (particles.get_emitter(bubble_particles::BubbleEmitter)) return;
  bubble_particles::create(salon.app);
  if (!salon.effects_group) return;
  for (const char* name : {bubble_particles::BubbleEmitter, bubble_particles::SparkEmitter})
    if (auto emitter = particles.get_emitter(name)) salon.effects_group->insert(emitter);
}

void prepare_cut(Salon& salon, const Slot&) { create_cut_effect(salon); }

// style_change reads the wanted style from strand->name, which is how one handler serves three
// tools. After choosing "curl", a strand whose type is already "curl" is left alone.
void prepare_style(Salon& salon, const Slot& slot) {
  if (!salon.character) return;
  for (const StrandPtr& strand : salon.character->hair_array) strand->name = slot.type;
}

// slot.index serves as a colour number counted from 1, the same for the strands and for the
// effect's tint.
void prepare_spray(Salon& salon, const Slot& slot) {
  if (salon.character)
    for (const StrandPtr& strand : salon.character->hair_array) strand->changeColorNum = slot.index;
  create_color_effect(salon, hair_color(slot.index));
}

// Fields left out of a row are null and skipped by attach_handlers: "dryer" has only a screen
// handler, "magic" only a strand handler.
constexpr Wiring kWiring[] = {
    {"shampoo", shampoo_foam, nullptr, prepare_bubbles},
    {"shower", nullptr, shower_wash},
    {"towel", towel_grab, comb_drag},
    {"dryer", nullptr, dryer_blow},
    {"comb", comb_grab, comb_drag},
    {"scissors", scissors_cut, scissors_trail, prepare_cut},
    {"shaver", shaver_cut, shaver_sound, prepare_cut},
    {"magic", magic_grow, nullptr},
    {"loose", style_change, nullptr, prepare_style},
    {"iron", style_change, nullptr, prepare_style},
    {"curl", style_change, nullptr, prepare_style},
    {"spray", color_change, spray_mist, prepare_spray},
};

const Wiring* wiring_of(std::string_view type) {
  for (const Wiring& w : kWiring)
    if (w.type == type) return &w;
  return nullptr;
}

// Covers only the strands in hair_array at this moment. It overwrites strand->listener without
// removing an earlier one, so deactivate_tool must have run first, or the old handler could no
// longer be removed.
void attach_handlers(Salon& salon, const Slot& slot) {
  const Wiring* wiring = wiring_of(slot.type);
  if (!wiring) return;
  Salon* owner = &salon;  // strands and eyes_rect go with the salon, and their handlers with them
  if (wiring->strand && salon.character) {
    const StrandHandler handler = wiring->strand;
    for (const StrandPtr& strand : salon.character->hair_array) {
      // Weak, because a strand whose own listener held a shared pointer to it would never be
      // freed.
      std::weak_ptr<engine::DisplayObject> weak = strand;
      strand->listener = strand->addTouchListener([owner, weak, handler](engine::TouchEvent& event) {
        const auto self = std::static_pointer_cast<hair_strand>(weak.lock());
        return self && handler(*owner, *self, event);
      });
    }
  }
  if (wiring->eyes && salon.eyes_rect) {
    if (ToolState* state = tool_state(salon)) {
      const EyesHandler handler = wiring->eyes;
      // The owning handle ties the listener to ToolState: resetting eyes_listener in
      // deactivate_tool takes it off eyes_rect.
      state->eyes_listener = engine::own<engine::DisplayObject>(*salon.eyes_rect, salon.eyes_rect->addTouchListener([owner, handler](
                                                               engine::TouchEvent& event) { return handler(*owner, event); }));
    }
  }
  if (wiring->prepare) wiring->prepare(salon, slot);
}

// The slot rocks to -5 and back to 5 degrees; each swing is the slot's transition, so resetting the
// shelf stops it.
void rock(Salon& salon, const std::weak_ptr<app::Animated>& weak) {
  const auto slot = weak.lock();
  if (!slot || !slot->display) return;
  engine::Runtime& rt = salon.app.rt;
  engine::TweenTo to;
  to.rotation = -kRockAngle;
  engine::TweenOptions options;
  options.time = kRockEvery / 2;
  // The second swing looks the slot up again, since it may have gone during the first 800 ms.
  options.onComplete = [&rt, weak] {
    const auto self = weak.lock();
    if (!self || !self->display) return;
    engine::TweenTo back;
    back.rotation = kRockAngle;
    engine::TweenOptions half;
    half.time = kRockEvery / 2;
    self->set_transition(engine::own(rt.transitions(), rt.transitions().to(self->display, back, half)));
  };
  slot->set_transition(engine::own(rt.transitions(), rt.transitions().to(slot->display, to, options)));
}

// The glow swells to 1.1 and shrinks to 0.95; its tween is a transition of salon_root.
void pulse(Salon& salon, const std::weak_ptr<engine::DisplayObject>& weak) {
  const auto glow = weak.lock();
  if (!glow || !salon.salon_root) return;
  engine::Runtime& rt = salon.app.rt;
  engine::TweenTo to;
  to.xScale = to.yScale = kPulseHigh;
  engine::TweenOptions options;
  options.time = kPulseEvery / 2;
  std::weak_ptr<app::Animated> root = salon.salon_root;
  options.onComplete = [&rt, weak, root] {
    const auto g = weak.lock();
    const auto r = std::static_pointer_cast<app::SceneObject>(root.lock());
    if (!g || !r) return;
    engine::TweenTo down;
    down.xScale = down.yScale = kPulseLow;
    engine::TweenOptions half;
    half.time = kPulseEvery / 2;
    // Stored under the same key as the upward half, so one name reaches whichever half is running.
    r->transitions["glow_scale"] = rt.transitions().to(g, down, half);
  };
  salon.salon_root->transitions["glow_scale"] = rt.transitions().to(glow, to, options);
}

// The visible glow is also the mark of the selected slot, which tool_press reads through glowing.
void highlight(Salon& salon, Slot& slot) {
  engine::Runtime& rt = salon.app.rt;
  if (slot.glow) slot.glow->isVisible = true;
  if (slot.shadow) slot.shadow->isVisible = false;
  slot.cancel("transition");
  engine::TweenTo lift;
  // Relative to where the slot is now: from y 100 it goes to 88, and a second lift without a shelf
  // reset would take it to 76.
  lift.y = slot.display->y - kLift;
  engine::TweenOptions options;
  options.time = kLiftMs;
  slot.set_transition(engine::own(rt.transitions(), rt.transitions().to(slot.display, lift, options)));

  if (!salon.salon_root) return;
  Salon* owner = &salon;  // both timers are salon_root's, cancelled with it
  std::weak_ptr<app::Animated> weak_slot = slot.shared_from_this();
  // The first rock comes after 1600 ms, well past the 300 ms lift, so replacing the slot's
  // transition does not cut the lift short.
  salon.salon_root->timers["tool_shake"] =
      rt.timers().after(kRockEvery, [owner, weak_slot](int) { rock(*owner, weak_slot); }, 0);
  // A slot without a glow leaves this empty, and pulse then returns at each tick.
  std::weak_ptr<engine::DisplayObject> weak_glow = slot.glow;
  salon.salon_root->timers["glow_scale"] =
      rt.timers().after(kPulseEvery, [owner, weak_glow](int) { pulse(*owner, weak_glow); }, 0);
}

bool glowing(const Slot& slot) { return slot.glow && slot.glow->isVisible; }

}  // namespace

// Colours count from 1, so k = 2 reads hair_colors[1]; 0 or a number past the table gives opaque
// white. Channels are scaled from 0-255 to 0-1, so 51 becomes 0.2.
engine::Color hair_color(int k) {
  if (k < 1 || k > static_cast<int>(hair_colors.size())) return {1, 1, 1, 1};
  const auto& c = hair_colors[k - 1];
  return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1};
}

bool tool_press(Salon& salon, Slot& slot, engine::TouchEvent& event) {
  // A press on the selected tool is not recorded; glasses have no glow and always pass.
  if (glowing(slot) || !salon.navigator) return false;
  Navigator& navigator = *salon.navigator;
  if (event.phase == engine::TouchPhase::Began) {
    navigator.press(std::static_pointer_cast<Slot>(slot.shared_from_this()), event);
  } else if (event.phase == engine::TouchPhase::Ended && navigator.pressed_slot.get() == &slot) {
    // The shelf is reset before select_tool, so that the lift and glow of the new slot are not
    // undone. pressed_slot has to survive the reset, as the next line dereferences it.
    navigator.reset_tools();
    select_tool(salon, *navigator.pressed_slot);
  }
  return false;
}

void select_tool(Salon& salon, Slot& slot, engine::TouchEvent* event) {
  // Comes before the glasses branch too, so taking up glasses also ends the tool in use.
  deactivate_tool(salon);
  reset_particles(salon);
  if (slot.count >= items::first_glasses_count) {
    // A tap only takes the tool in use off; a drag brings the glasses out under the finger.
    if (event) drag_out_glasses(salon, slot, *event);
    return;
  }
  play_tool_sound(salon, "button_sound");
  highlight(salon, slot);
  attach_handlers(salon, slot);
}

void deactivate_tool(Salon& salon) {
  engine::Runtime& rt = salon.app.rt;
  if (salon.salon_root) {
    salon.salon_root->cancel_timer("tool_shake");
    salon.salon_root->cancel_timer("glow_scale");
  }
  if (ToolState* state = tool_state(salon)) state->eyes_listener.reset();
  if (salon.salon_root) {
    // With its listener gone the dryer gets no end of touch to stop these, and the hair would go
    // on fluttering.
    salon.salon_root->cancel_timer("hairDryerTimer");
    salon.salon_root->cancel_timer("hairDryerDelay");
  }
  if (salon.character) {
    engine::Transitions& tweens = rt.transitions();
    for (const StrandPtr& strand : salon.character->hair_array) {
      hair_strand& s = *strand;
      if (s.listener) {
        // The handle is emptied as it is passed on, so a second call finds no listener to remove.
        s.removeTouchListener(std::exchange(s.listener, {}));
        s.original_scale.reset();
        s.change = false;
      }
      // Growth and drying stop where they are; the strand keeps the length and wetness reached so
      // far.
      tweens.cancel(s.transition);
      tweens.cancel(s.wet_transition);
      s.transition = s.wet_transition = {};
      if (s.wet_image) {
        // The overlay's own half of a cut-short tween stops with the strand's, where the strand is.
        tweens.cancel_all_of(s.wet_image.get());
        sync_overlay(s);
      }
    }
  }
  fade_tool_sound(salon);
}

}  // namespace game
