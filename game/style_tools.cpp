// The dryer, the magic wand and the three style tools (loose, iron, curl). The dryer blows every
// strand away from the finger, makes the hair flutter, dries it and blows the bubbles off; the wand
// grows strands back, vanished ones too; a style tool gives a touched strand another style.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "app/mathlib.hpp"
#include "app/utils.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "game/effects.hpp"
#include "game/game.hpp"
#include "game/hair_strand.hpp"
#include "game/lib_character.hpp"
#include "game/screen_edges.hpp"
#include "game/shaping_tools.hpp"
#include "game/tool_handlers.hpp"
#include "game/tool_state.hpp"
#include "game/washing_tools.hpp"

namespace game {

using app::mathlib::angleBetweenPoints;
using app::mathlib::lengthOf;

namespace {

// Dryer.
constexpr double kShelfMargin = 20;   // no air from this far above the shelf down
constexpr double kButtonsTop = 70;    // nor over the top corners, where the buttons are
constexpr double kButtonsSide = 70;
constexpr double kFlutterEvery = 50;  // ms
constexpr double kTurnEvery = 15;     // the strands turn and re-layer at most this often
constexpr double kBlowOff = 100, kBlowOffMs = 350;  // bubbles fly this far
constexpr double kDryingMsPerAlpha = 1000;
constexpr double kEmitterAim = 40;  // the air points away from this far above the screen centre

// Magic wand.
constexpr double kGrowStep = 0.1, kGrowMs = 250;
constexpr double kGrowReactionMs = 1000;
constexpr double kRegrowAbove = 120;  // regrown strands point away from this far above the character

// Style change.
constexpr double kChangeReactionMs = 1500;

std::vector<StrandPtr>* hair_of(Salon& salon) { return salon.character ? &salon.character->hair_array : nullptr; }

// Over the shelf (from 20 above it) and over the top buttons the dryer gives no air.
bool in_blowing_zone(Salon& salon, engine::Point p) {
  if (p.y > salon.shelf_line - kShelfMargin) return false;
  const ScreenEdges e = screen_edges(salon.app.rt.screen());
  const bool top_corner = p.x < e.left + kButtonsSide || p.x > e.right - kButtonsSide;
  return !(top_corner && salon.app.utils && p.y < salon.app.utils->calcY(kButtonsTop));
}

// Air off: the particles, the sound and both dryer timers stop. At the end of the touch the overlays
// stop drying too; at the edge of the zone they dry on.
void stop_dryer(Salon& salon, bool stop_drying) {
  engine::Particles& particles = salon.app.rt.particles();
  if (particles.get_emitter(HairDryerEmmiter)) {
    particles.stop(HairDryerEmmiter);
    set_expression(salon, "normal");
  }
  fade_tool_sound(salon);
  if (salon.salon_root) {
    salon.salon_root->cancel_timer("hairDryerTimer");
    salon.salon_root->cancel_timer("hairDryerDelay");
  }
  if (!stop_drying) return;
  if (auto* hair = hair_of(salon)) {
    for (const StrandPtr& strand : *hair) {
      salon.app.rt.transitions().cancel(strand->wet_transition);
      strand->wet_transition = {};
    }
  }
}

// The first breath of air dries every strand at once as far as drops go, and blows its bubbles off.
void dry_and_blow_off(Salon& salon, engine::Point p) {
  auto* hair = hair_of(salon);
  if (!hair) return;
  for (const StrandPtr& strand : *hair) {
    strand->wet_alpha = 0;
    for (int index : strand->bubbleTable) {
      const auto it = salon.bubble_list.find(index);
      if (it == salon.bubble_list.end() || !it->second->display) continue;
      const engine::DisplayObject& bubble = *it->second->display;
      const double dx = bubble.x - p.x, dy = bubble.y - p.y;
      const double length = std::hypot(dx, dy);
      // A bubble right under the finger has no way to fly: it only fades.
      const engine::Point offset = length > 0 ? engine::Point{dx / length * kBlowOff, dy / length * kBlowOff}
                                              : engine::Point{0, 0};
      send_bubble_away(salon, index, offset, kBlowOffMs);
    }
    strand->bubbleTable.clear();
  }
}

// Each strand, on one chance in two, faces the other way.
void flutter(Salon& salon) {
  auto* hair = hair_of(salon);
  if (!hair) return;
  engine::Runtime& rt = salon.app.rt;
  for (const StrandPtr& strand : *hair) {
    if (rt.random_int(1, 4) <= 2) continue;
    strand->xScale = strand->xScale > 0 ? -1 : 1;
    if (strand->wet_image) strand->wet_image->xScale = strand->xScale;
  }
}

void fade_overlay_dry(Salon& salon, hair_strand& strand) {
  if (!strand.wet_image || strand.wet_image->alpha <= 0 || tween_running(salon, strand.wet_transition)) return;
  tween_wetness(salon, strand, 0, kDryingMsPerAlpha * strand.wet_image->alpha);
}

// Every strand turns away from the dryer at p, the point the turn was armed with, and dries on; the
// nearest comes to the front.
void blow_from(Salon& salon) {
  const ToolState* state = tool_state(salon);
  if (!state) return;
  const engine::Point p = state->dryer_point;
  if (!salon.tool_channel) salon.tool_channel = play_tool_sound(salon, "dryer_on", 1, -1);
  const ScreenEdges e = screen_edges(salon.app.rt.screen());
  if (const auto emitter = salon.app.rt.particles().get_emitter(HairDryerEmmiter)) {
    emitter->rotation = angleBetweenPoints(p, {e.centerX, e.centerY - kEmitterAim}) + 90;
    emitter->x = p.x;
    emitter->y = p.y;
  }
  auto* hair = hair_of(salon);
  if (!hair) return;
  for (const StrandPtr& strand : *hair) {
    const engine::Point pivot = pivot_point(*strand);
    strand->rotation = angleBetweenPoints(p, pivot) - 90;
    if (strand->wet_image) strand->wet_image->rotation = strand->rotation;
    fade_overlay_dry(salon, *strand);
    strand->distance = lengthOf(p, pivot);
  }
  layer_by_nearness(*salon.character, p, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dryer

bool dryer_blow(Salon& salon, engine::TouchEvent& event) {
  if (ended(event)) {
    stop_dryer(salon, true);
    return false;
  }
  if (!began_or_moved(event) || !salon.salon_root) return false;
  const engine::Point p{event.x, event.y};
  if (!in_blowing_zone(salon, p)) {
    stop_dryer(salon, false);
    return false;
  }
  if (event.phase == engine::TouchPhase::Began) dry_and_blow_off(salon, p);

  Salon* owner = &salon;  // the timers are salon_root's and go with it
  if (!root_timer_running(salon, "hairDryerTimer")) {
    start_emitter(salon, HairDryerEmmiter);
    set_expression(salon, "surprise");
    run_root_timer(salon, "hairDryerTimer", kFlutterEvery, [owner](int) { flutter(*owner); }, 0);
  }
  if (!root_timer_running(salon, "hairDryerDelay")) {
    tool_state(salon)->dryer_point = p;
    run_root_timer(salon, "hairDryerDelay", kTurnEvery, [owner](int) { blow_from(*owner); });
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Magic wand

bool magic_grow(Salon& salon, hair_strand& strand, engine::TouchEvent& event) {
  if (!began_or_moved(event) || tween_running(salon, strand.transition)) return false;
  const engine::Point p{event.x, event.y};
  // Plays once per selection of the wand: the channel stays recorded after the sound ends.
  if (!salon.tool_channel) salon.tool_channel = play_tool_sound(salon, "hair_magic");
  start_emitter(salon, HairGrowEmmiter, p);
  if (!(p.y > salon.shelf_line) && sound_gate(salon, ToolPause::magic_sound, 150, 150))
    play_tool_sound(salon, "hair_magic");
  if (salon.character) set_expression(salon, salon.character->grow_expression, kGrowReactionMs);

  if (strand.yScale >= 1) return false;
  if (!strand.isVisible) {
    // A vanished strand comes back pointing away from a point above the middle of the character.
    const ScreenEdges e = screen_edges(salon.app.rt.screen());
    const double character_y = salon.character ? salon.character->group->y : 0;
    strand.isVisible = true;
    strand.rotation = angleBetweenPoints(root_point(strand), {e.centerX, character_y - kRegrowAbove}) + 90;
    sync_overlay(strand);
  }
  tween_length(salon, strand, std::min(strand.yScale + kGrowStep, 1.0), kGrowMs);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Style change

bool style_change(Salon& salon, hair_strand& strand, engine::TouchEvent& event) {
  if (!began_or_moved(event) || strand.name.empty() || strand.name == strand.type) return false;
  if (face_guard(salon, strand, event.x, event.y)) return false;
  const hair_style* style = style_by_type(strand.name);
  if (!style) return false;
  const double max_alpha = strand.wet_image ? strand.wet_image->max_alpha : wet_alpha_max_of(strand.colorIndex);
  if (!replace_strand(salon, strand, *style, strand.colorIndex, max_alpha)) return false;
  if (salon.character) set_expression(salon, salon.character->change_expression, kChangeReactionMs);
  if (sound_gate(salon, ToolPause::burn_sound, 2000, 2000)) play_tool_sound(salon, "hair_burn");
  return false;
}

}  // namespace game
