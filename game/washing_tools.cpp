// The washing and colouring tools: the shampoo puts bubble groups on the hair, the shower wets it,
// lets it hang straight and washes the bubbles off, the towel bends strands like the comb and dries
// them a quarter per grab, and the colour sprays give touched strands a new colour. Also the wet
// drops and the replacement of a strand, which the style tools share.
#include "game/washing_tools.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/globals.hpp"
#include "app/mathlib.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "game/bubble_particles.hpp"
#include "game/effects.hpp"
#include "game/game.hpp"
#include "game/hair_strand.hpp"
#include "game/lib_character.hpp"
#include "game/shaping_tools.hpp"
#include "game/tool_handlers.hpp"

namespace game {

using app::mathlib::lengthOf;

namespace {

// Shampoo.
constexpr double kBubbleEvery = 30;    // at most one bubble group per this many ms
constexpr double kBubbleSpacing = 12;  // no new group this close to another
constexpr int kBubblesMin = 3, kBubblesMax = 7;
constexpr int kBubbleSpread = 12;  // each bubble this far, at most, from the group's centre on each axis
constexpr double kBubbleSize = 16;
constexpr double kBubbleGrowMs = 120;
constexpr double kFaceWidenUp = 25, kFaceWidenDown = 300;  // the shampoo's face guard reaches further
constexpr double kShampooReactionMs = 1500;

// Shower.
constexpr double kShowerEvery = 30;
constexpr double kShowerVolume = 0.7;
constexpr double kWaterBelowFinger = 70;  // the water lands this far below the finger
constexpr double kWashReach = 30;         // bubbles this near the water go
constexpr double kSinkBy = 15, kSinkMs = 500;
constexpr double kHitHeight = 0.7, kHitSlack = 20;
constexpr double kSwingMs = 150;
constexpr double kWettingMsPerAlpha = 800;  // the overlay reaches full wetness at this pace
constexpr double kShowerReactionMs = 3000;
constexpr std::size_t kMostDrops = 20;  // "windows": strands with a drop
constexpr double kDropSpacing = 15;     // "windows": no two dropping strands this close

// Towel.
constexpr double kDryStep = 0.25;
constexpr double kDryTolerance = 1e-9;  // what rounding leaves of a quarter-step dried strand is dry

// Sprays.
constexpr double kSprayVolume = 0.5;
constexpr double kColorReactionMs = 1500;

// Wet drops.
constexpr double kDropWidth = 7, kDropHeight = 11;
constexpr int kDropWaitMin = 1000, kDropWaitMax = 5000;
constexpr double kDropFall = 250, kDropFallMs = 1250;
constexpr double kStillWet = 0.1;  // drops stop falling from drier strands

bool bubble_near(const Salon& salon, engine::Point p) {
  for (const auto& [index, bubble] : salon.bubble_list)
    if (bubble->display && lengthOf({bubble->display->x, bubble->display->y}, p) < kBubbleSpacing) return true;
  return false;
}

int free_bubble_index(const Salon& salon) {
  int index = 1;
  for (const auto& [used, bubble] : salon.bubble_list) {
    if (used != index) break;
    ++index;
  }
  return index;
}

// A group of a few bubbles at p, each popping up from nothing.
void make_bubble_group(Salon& salon, hair_strand& strand, engine::Point p) {
  engine::Runtime& rt = salon.app.rt;
  auto group = rt.newGroup(salon.bubble_group.get());
  group->x = p.x;
  group->y = p.y;
  const int count = rt.random_int(kBubblesMin, kBubblesMax);
  for (int i = 0; i < count; ++i) {
    auto bubble = rt.newImageRect(group.get(), "images/particles/bubble.png", kBubbleSize, kBubbleSize);
    if (!bubble) continue;
    bubble->x = rt.random_int(-kBubbleSpread, kBubbleSpread);
    bubble->y = rt.random_int(-kBubbleSpread, kBubbleSpread);
    bubble->xScale = bubble->yScale = 0;
    engine::TweenTo grow;
    grow.xScale = grow.yScale = rt.random_int(7, 10) / 10.0;
    engine::TweenOptions options;
    options.time = kBubbleGrowMs;
    rt.transitions().to(bubble, grow, options);
  }
  auto record = std::make_shared<BubbleGroup>(group);
  record->index = free_bubble_index(salon);
  salon.bubble_list[record->index] = record;
  strand.bubbleTable.push_back(record->index);
}

void sink_bubbles(Salon& salon, hair_strand& strand) {
  for (int index : strand.bubbleTable) send_bubble_away(salon, index, {0, kSinkBy}, kSinkMs);
  strand.bubbleTable.clear();
}

// A tilted strand swings back to hanging straight, the nearer way round.
void swing_to_hanging(Salon& salon, hair_strand& strand) {
  engine::TweenTo to;
  to.rotation = strand.rotation < 180 ? 0 : 360;
  tween_strand(salon, strand, to, kSwingMs);
  if (strand.back) {
    // Washed crown-edge strands lie flat at the back of their group.
    if (strand.wet_image) strand.wet_image->toBack();
    strand.toBack();
  }
}

// The strand's drop, made and stored under its index when it has none.
WetDrop& drop_for(Salon& salon, const StrandPtr& strand) {
  if (WetDrop* drop = wet_drop_of(salon, strand->index)) return *drop;
  WetDropPtr drop = new_wet_drop(salon, strand);
  salon.salon_root->add_item(wet_drop_name(strand->index), drop);
  return *drop;
}

// The overlay darkens towards full wetness, and drops start falling from a strand hanging in front.
void wet_overlay_up(Salon& salon, const StrandPtr& strand) {
  wet_overlay& overlay = *strand->wet_image;
  if (!strand->isVisible || overlay.alpha >= overlay.max_alpha || tween_running(salon, strand->wet_transition))
    return;
  overlay.isVisible = true;
  tween_wetness(salon, *strand, overlay.max_alpha, kWettingMsPerAlpha * (overlay.max_alpha - overlay.alpha));
  if (strand->behind != true) drop_for(salon, strand).start_animation();
}

// "windows" has no overlays: a strand's first wash gives it a drop, unless 20 strands have one or
// one hangs within 15; later washes set it falling.
void windows_drop(Salon& salon, const StrandPtr& strand) {
  if (strand->behind == true) return;
  if (WetDrop* drop = wet_drop_of(salon, strand->index)) {
    drop->start_animation();
    return;
  }
  const engine::Point at{strand->x, strand->y};
  if (salon.drop_positions.size() >= kMostDrops) return;
  for (const engine::Point& taken : salon.drop_positions)
    if (lengthOf(taken, at) < kDropSpacing) return;
  salon.drop_positions.push_back(at);
  drop_for(salon, strand);
}

// Does the water at w reach the strand?
bool water_hits(const hair_strand& strand, engine::Point w) {
  const engine::Point c = frame_to_content(strand, 0, 0);
  const double h = strand.height * kHitHeight * strand.yScale;
  const double half_width = strand.width;
  return c.x - half_width < w.x && w.x < c.x + half_width && c.y - h - kHitSlack < w.y && w.y < c.y + h + kHitSlack;
}

void wash_strand(Salon& salon, const StrandPtr& strand) {
  strand->wet_alpha = 1;
  const double turned = strand->rotation - 360 * std::floor(strand->rotation / 360);
  if (!tween_running(salon, strand->transition) && turned != 0) {
    swing_to_hanging(salon, *strand);
    sink_bubbles(salon, *strand);  // a strand that already hangs straight keeps its bubbles
  }
  if (strand->wet_image) wet_overlay_up(salon, strand);
  if (salon.windows) windows_drop(salon, strand);
}

// A grab of the towel takes a quarter of the wetness off, unless less than a quarter is left.
void dry_quarter(hair_strand& strand) {
  const auto take = [](double& value, double step) {
    const double left = value - step;
    if (left >= -kDryTolerance) value = std::max(left, 0.0);
  };
  take(strand.wet_alpha, kDryStep);
  if (strand.wet_image) take(strand.wet_image->alpha, strand.wet_image->max_alpha * kDryStep);
}

// The towel has no face guard and dries each strand it grabs.
constexpr GrabRules kTowelGrab{false, dry_quarter, ToolPause::towel_sound, 900, 1000, "towel_"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shampoo

bool shampoo_foam(Salon& salon, hair_strand& strand, engine::TouchEvent& event) {
  if (!began_or_moved(event) || pause_running(salon, ToolPause::bubble_timeout) || !salon.bubble_group) return true;
  const engine::Point p{event.x, event.y};
  // These touches go on to the strands below.
  if (!strand.isVisible) return false;
  // Behind the face the shampoo keeps off a wider face: up to 25 above it and 300 below.
  if (strand.behind == true && in_face(salon, p, kFaceWidenUp, kFaceWidenDown)) return false;
  if (bubble_near(salon, p)) return false;

  make_bubble_group(salon, strand, p);
  engine::Runtime& rt = salon.app.rt;
  if (sound_gate(salon, ToolPause::bubble_sound, 300, 500))
    play_tool_sound(salon, "bubble_" + std::to_string(rt.random_int(1, 3)));
  engine::Particles& particles = rt.particles();
  if (!particles.is_active(bubble_particles::BubbleEmitter)) {
    if (salon.character) set_expression(salon, salon.character->shampoo_expression, kShampooReactionMs);
    if (const auto emitter = particles.get_emitter(bubble_particles::BubbleEmitter)) {
      emitter->x = p.x;
      emitter->y = p.y;
      particles.start(bubble_particles::BubbleEmitter);
    }
  }
  start_pause(salon, ToolPause::bubble_timeout, kBubbleEvery);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Shower

bool shower_wash(Salon& salon, engine::TouchEvent& event) {
  engine::Particles& particles = salon.app.rt.particles();
  if (ended(event)) {
    particles.stop(ShowerEmmiter);
    fade_tool_sound(salon);
    return false;
  }
  if (!began_or_moved(event) || pause_running(salon, ToolPause::shower_timeout)) return false;

  if (!particles.is_active(ShowerEmmiter)) start_emitter(salon, ShowerEmmiter);
  if (const auto emitter = particles.get_emitter(ShowerEmmiter)) {
    emitter->x = event.x;
    emitter->y = event.y;
  }
  tool_sound_above_shelf(salon, event.y, "shower", kShowerVolume);

  const engine::Point water{event.x, event.y + kWaterBelowFinger};
  for (const auto& [index, bubble] : salon.bubble_list)
    if (bubble->display && lengthOf({bubble->display->x, bubble->display->y}, water) < kWashReach)
      send_bubble_away(salon, index, {0, kSinkBy}, kSinkMs);

  bool any = false;
  if (salon.character) {
    for (const StrandPtr& strand : salon.character->hair_array) {
      if (water_hits(*strand, water)) {
        any = true;
        wash_strand(salon, strand);
      } else if (strand->wet_transition) {
        // Out of the water the overlay stops where it got to.
        salon.app.rt.transitions().cancel(strand->wet_transition);
        strand->wet_transition = {};
      }
    }
  }
  if (any && salon.character) set_expression(salon, salon.character->shower_expression, kShowerReactionMs);
  start_pause(salon, ToolPause::shower_timeout, kShowerEvery);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Towel

bool towel_grab(Salon& salon, hair_strand& strand, engine::TouchEvent& event) {
  return grab_on_touch(salon, strand, event, kTowelGrab);
}

// ---------------------------------------------------------------------------------------------
// Colour sprays

bool spray_mist(Salon& salon, engine::TouchEvent& event) {
  engine::Particles& particles = salon.app.rt.particles();
  if (began_or_moved(event)) {
    if (const auto emitter = particles.get_emitter(ColorEmmiter)) {
      particles.start(ColorEmmiter);
      emitter->x = event.x;
      emitter->y = event.y;
    }
    if (!tool_sound_above_shelf(salon, event.y, "hair_spray", kSprayVolume)) particles.stop(ColorEmmiter);
  } else if (ended(event)) {
    particles.stop(ColorEmmiter);
    fade_tool_sound(salon);
  }
  return false;
}

bool color_change(Salon& salon, hair_strand& strand, engine::TouchEvent& event) {
  if (!began_or_moved(event) || !strand.changeColorNum || *strand.changeColorNum == strand.colorIndex) return false;
  if (face_guard(salon, strand, event.x, event.y)) return false;
  const hair_style* style = style_by_type(strand.type);
  if (!style) return false;
  const int wanted = *strand.changeColorNum;
  if (!replace_strand(salon, strand, *style, wanted, wet_alpha_max_of(wanted))) return false;
  if (salon.character) set_expression(salon, salon.character->color_expression, kColorReactionMs);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Wet drops

WetDrop::WetDrop(Salon& salon) : app::SceneObject(salon.app), salon_(salon) {}

void WetDrop::set_parent(const StrandPtr& strand) { strand_ = strand; }

void WetDrop::start_animation() {
  engine::Runtime& rt = salon_.app.rt;
  if (active("timer") || active("transition")) return;
  std::weak_ptr<app::Animated> weak = weak_from_this();
  set_timer(engine::own(rt.timers(), rt.timers().after(rt.random_int(kDropWaitMin, kDropWaitMax), [weak](int) {
    auto self = std::static_pointer_cast<WetDrop>(weak.lock());
    if (!self) return;
    self->cancel("timer");
    self->fall();
  })));
}

void WetDrop::fall() {
  const StrandPtr strand = strand_.lock();
  if (!strand || !strand->is_live() || !drop || !drop->is_live() || !salon_.effects_group) return;
  engine::Runtime& rt = salon_.app.rt;
  drop->alpha = 1;
  drop->xScale = drop->yScale = rt.random_int(3, 6) / 10.0;
  const engine::Point at = frame_to_content(*strand, 0, strand->height / 4);
  const engine::Point local = salon_.effects_group->contentToLocal(at.x, at.y);
  drop->x = local.x;
  drop->y = local.y;
  if (!strand->isVisible || strand->wet_alpha < kStillWet) {
    drop->alpha = 0;  // dry or gone from sight: no more drops until the shower comes back
    return;
  }
  engine::TweenTo to;
  to.y = drop->y + kDropFall;
  to.alpha = 0;
  engine::TweenOptions options;
  options.time = kDropFallMs;
  options.easing = "inCirc";
  std::weak_ptr<app::Animated> weak = weak_from_this();
  options.onComplete = [weak] {
    auto self = std::static_pointer_cast<WetDrop>(weak.lock());
    if (!self) return;
    self->cancel("transition");
    self->start_animation();
  };
  set_transition(engine::own(rt.transitions(), rt.transitions().to(drop, to, options)));
}

WetDropPtr new_wet_drop(Salon& salon, const StrandPtr& strand) {
  auto object = std::make_shared<WetDrop>(salon);
  engine::Runtime& rt = salon.app.rt;
  if (auto picture = rt.newImageRect(salon.effects_group.get(), "images/particles/water_drop.png", kDropWidth,
                                     kDropHeight)) {
    const engine::Point at = frame_to_content(*strand, 0, strand->height / 3);
    const engine::Point local =
        salon.effects_group ? salon.effects_group->contentToLocal(at.x, at.y) : engine::Point{at.x, at.y};
    picture->x = local.x;
    picture->y = local.y;
    picture->alpha = 0;
    object->drop = picture;
    object->add_item("drop", picture);
  }
  object->set_parent(strand);
  return object;
}

std::string wet_drop_name(int index) { return "wet_drop" + std::to_string(index); }

WetDrop* wet_drop_of(Salon& salon, int index) {
  if (!salon.salon_root) return nullptr;
  return dynamic_cast<WetDrop*>(salon.salon_root->item(wet_drop_name(index)));
}

// ---------------------------------------------------------------------------------------------
// Replacing a strand

StrandPtr replace_strand(Salon& salon, hair_strand& old, const hair_style& style, int color, double max_alpha) {
  if (!salon.character) return nullptr;
  Character& character = *salon.character;
  std::vector<StrandPtr>& hair = character.hair_array;
  // The strand at place `index` is normally the strand itself; look it up when it is not.
  auto place = hair.end();
  if (old.index >= 1 && old.index <= static_cast<int>(hair.size()) && hair[old.index - 1].get() == &old)
    place = hair.begin() + (old.index - 1);
  else
    place = std::find_if(hair.begin(), hair.end(), [&old](const StrandPtr& s) { return s.get() == &old; });
  if (place == hair.end()) return nullptr;
  const StrandPtr kept = *place;  // the old strand lives until it has handed everything over

  StrandPtr strand = new_hair_strand(salon.app, style, color);
  strand->x = old.x;
  strand->y = old.y;
  strand->index = old.index;
  strand->distance = old.distance;
  strand->bubbleTable = old.bubbleTable;
  strand->back = old.back;
  strand->behind = old.behind;
  strand->rotation = old.rotation;
  strand->listener = old.listener;  // the field only: the deselection finds nothing to remove
  strand->xScale = old.xScale;
  strand->yScale = old.yScale;
  strand->wet_alpha = 0;
  if (!old.isVisible) {
    strand->isVisible = false;
    strand->isHitTestable = true;  // the magic wand can still find it
  }
  if (!salon.windows) {
    auto overlay = new_wet_overlay(salon.app, style, color);
    overlay->x = strand->x;
    overlay->y = strand->y;
    overlay->alpha = 0;
    overlay->max_alpha = max_alpha;
    strand->wet_image = overlay;
    sync_overlay(*strand);
  }

  const auto& group = strand->behind == true ? character.hair_back_group : character.hair_group;
  group->insert(strand);
  if (strand->wet_image) group->insert(strand->wet_image);

  if (old.wet_image) old.wet_image->removeSelf();
  old.removeSelf();
  *place = strand;
  if (WetDrop* drop = wet_drop_of(salon, strand->index)) drop->set_parent(strand);
  return strand;
}

}  // namespace game
