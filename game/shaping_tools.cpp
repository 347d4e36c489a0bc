/*
 * Turns touches into changes of a strand's length and angle. Handlers on single strands mark one
 * as held through change_hair or write yScale from the finger's distance to the root; comb_drag,
 * on the whole-screen surface, walks the character's strands and bends the held ones. What must
 * outlast one event lives in the strand's own fields, in the tool state or in the salon, which
 * holds the pauses, the timers, the bubbles and the looping sound. A strand may carry a wet
 * overlay, a second image that has to get each new scale, turn and visibility through sync_overlay
 * or a paired tween.
 */
#include "game/shaping_tools.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/globals.hpp"
#include "app/mathlib.hpp"
#include "app/sounds.hpp"
#include "engine/audio.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "game/effects.hpp"
#include "game/game.hpp"
#include "game/hair_strand.hpp"
#include "game/lib_character.hpp"
#include "game/tool_state.hpp"

namespace game {

using app::mathlib::angleBetweenPoints;
using app::mathlib::lengthOf;
using app::mathlib::rotateAboutPoint;

namespace {

constexpr double kBubbleFadeMs = 250;
constexpr double kGrabStretch = 1.05;  // a grabbed strand stretches this much
constexpr double kGrabMs = 150;        // the stretch and the shrink back
constexpr double kCombDelayMs = 20;    // the comb turns strands at most this often
constexpr double kLetGoWidths = 2;     // strand widths to the side at which the comb lets go
constexpr double kCutReach = 0.85;     // scissors and shaver measure the cut against this share of
constexpr double kShaveReach = 0.9;    // the strand's picture height
constexpr double kCutMargin = 0.02;    // scissors leave strands this close to the shortest alone
constexpr double kVanishBelow = 0.25;  // the shaver makes shorter strands vanish
constexpr double kBubbleSlack = 3;     // bubbles this near the cut stay
constexpr double kReactionMs = 1000;
constexpr double kHappyCombMs = 800;
constexpr double kTrailDotRadius = 2.5, kTrailStroke = 5, kTrailStrokeEnd = 1, kTrailDotEnd = 0.01;
constexpr double kTrailLifeMs = 500;
constexpr double kShaverVolume = 0.5;
constexpr double kToolFadeMs = 200;

constexpr GrabRules kCombGrab{true, nullptr, ToolPause::comb_sound, 800, 1000, "comb_"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared rules

bool tween_running(Salon& salon, engine::TweenId id) { return id && salon.app.rt.transitions().active(id); }

bool root_timer_running(Salon& salon, std::string_view name) {
  return salon.salon_root && salon.salon_root->timers.active(name);
}

// A named timer of salon_root that forgets itself when it fires, so it goes with the scene.
void start_root_timer(Salon& salon, const std::string& name, double ms, std::function<void()> then) {
  if (!salon.salon_root) return;
  std::weak_ptr<app::Animated> weak = salon.salon_root;
  salon.salon_root->timers[name] = salon.app.rt.timers().after(ms, [weak, name, then = std::move(then)](int) {
    auto root = std::static_pointer_cast<app::SceneObject>(weak.lock());
    if (!root) return;
    // The entry goes before the callback runs, so the callback can start a timer of the same name
    // without having it cancelled here.
    root->timers.cancel(name);
    if (then) then();
  });
}

void run_root_timer(Salon& salon, std::string_view name, double ms, std::function<void(int)> fn, int iterations) {
  if (!salon.salon_root) return;
  salon.salon_root->timers[name] = salon.app.rt.timers().after(ms, std::move(fn), iterations);
}

void send_bubble_away(Salon& salon, int index, engine::Point offset, double ms) {
  const auto it = salon.bubble_list.find(index);
  if (it == salon.bubble_list.end()) return;
  const app::ItemPtr& bubble = it->second;
  engine::Runtime& rt = salon.app.rt;
  if (!bubble->display || !bubble->display->is_live()) return;
  if (bubble->active("transition")) return;  // already on its way out
  engine::TweenTo to;
  to.alpha = 0;
  if (offset.x != 0 || offset.y != 0) {
    to.x = bubble->display->x + offset.x;
    to.y = bubble->display->y + offset.y;
  }
  engine::TweenOptions options;
  options.time = ms;
  Salon* owner = &salon;  // the fade is the bubble's own transition, and bubble_list holds the bubble
  std::weak_ptr<app::Animated> weak = bubble;
  options.onComplete = [owner, weak, index] {
    auto self = weak.lock();
    if (!self) return;
    if (self->display) self->display->removeSelf();
    // The index is looked up again because the map may have changed during the fade; the entry
    // goes only if it still holds this same bubble.
    const auto found = owner->bubble_list.find(index);
    if (found != owner->bubble_list.end() && found->second == self) owner->bubble_list.erase(found);
  };
  bubble->set_transition(engine::own(rt.transitions(), rt.transitions().to(bubble->display, to, options)));
}

bool in_face(const Salon& salon, engine::Point p, double up, double down) {
  if (!salon.face_rect) return false;
  const FaceRect& f = *salon.face_rect;
  return f.x1 < p.x && p.x < f.x2 && f.y1 - up < p.y && p.y < f.y2 + down;
}

bool face_guard(const Salon& salon, const hair_strand& strand, double x, double y) {
  return strand.behind == true && in_face(salon, {x, y});
}

void wipe_bubbles(Salon& salon, hair_strand& strand) {
  for (int index : strand.bubbleTable) send_bubble_away(salon, index, {}, kBubbleFadeMs);
  strand.bubbleTable.clear();
}

// The strand's table keeps its indexes here, so the next cut meets the same ones again; bubbles
// already gone or fading are passed over, and a running fade is not restarted.
void wipe_bubbles_beyond(Salon& salon, hair_strand& strand, engine::Point from, double distance) {
  for (int index : strand.bubbleTable) {
    const auto it = salon.bubble_list.find(index);
    if (it == salon.bubble_list.end() || !it->second->display) continue;
    const engine::DisplayObject& bubble = *it->second->display;
    if (lengthOf({bubble.x, bubble.y}, from) > distance) send_bubble_away(salon, index, {}, kBubbleFadeMs);
  }
}

bool sound_gate(Salon& salon, ToolPause gate, int min_ms, int max_ms) {
  // Calls during a pause do not lengthen it, so a steady drag can sound again once the pause runs
  // out.
  if (pause_running(salon, gate)) return false;
  start_pause(salon, gate, salon.app.rt.random_int(min_ms, max_ms));
  return true;
}

std::optional<int> play_tool_sound(Salon& salon, const std::string& name, std::optional<double> volume, int loops) {
  if (!salon.app.sounds) return std::nullopt;
  return salon.app.sounds->play_sound(name, volume, loops);
}

void fade_tool_sound(Salon& salon) {
  if (!salon.tool_channel) return;
  salon.app.rt.audio().fade_out(*salon.tool_channel, kToolFadeMs);
  // The channel is forgotten at once, not when the fade ends, so a new tool sound can start while
  // the old one dies away.
  salon.tool_channel.reset();
}

bool tool_sound_above_shelf(Salon& salon, double y, const char* name, double volume) {
  if (y > salon.shelf_line) {
    fade_tool_sound(salon);
    return false;
  }
  if (!salon.tool_channel) salon.tool_channel = play_tool_sound(salon, name, volume, -1);
  return true;
}

void set_expression(Salon& salon, const std::string& name, std::optional<double> ms) {
  if (salon.character) salon.character->set_character_expression(name, ms);
}

void sync_overlay(hair_strand& strand) {
  if (!strand.wet_image) return;
  wet_overlay& w = *strand.wet_image;
  // Alpha is left out: on the overlay it stands for wetness, which tween_wetness moves on its own.
  w.rotation = strand.rotation;
  w.xScale = strand.xScale;
  w.yScale = strand.yScale;
  w.isVisible = strand.isVisible;
}

void tween_strand(Salon& salon, hair_strand& strand, const engine::TweenTo& to, double ms) {
  engine::Transitions& tweens = salon.app.rt.transitions();
  engine::TweenOptions options;
  options.time = ms;
  // The overlay's tween starts before onComplete is set, so only the end of the strand's own tween
  // clears transition. A tween already running is not stopped here; a caller replacing one has to
  // cancel it first, as tween_length does, or the old tween's end would clear the new id.
  if (strand.wet_image) tweens.to(strand.wet_image, to, options);
  std::weak_ptr<engine::DisplayObject> weak = strand.weak_from_this();
  options.onComplete = [weak] {
    if (auto self = std::static_pointer_cast<hair_strand>(weak.lock())) self->transition = {};
  };
  strand.transition = tweens.to(strand.shared_from_this(), to, options);
}

void tween_length(Salon& salon, hair_strand& strand, double yScale, double ms) {
  engine::Transitions& tweens = salon.app.rt.transitions();
  tweens.cancel(strand.transition);
  if (strand.wet_image) {
    // The tools that tween lengths (comb, towel, wand) run no other tween on the overlay, and the
    // strand's tweens stop when a tool is taken off: whatever runs on the overlay is its length.
    tweens.cancel_all_of(strand.wet_image.get());
    strand.wet_transition = {};
  }
  engine::TweenTo to;
  to.yScale = yScale;
  tween_strand(salon, strand, to, ms);
}

void tween_wetness(Salon& salon, hair_strand& strand, double alpha, double ms) {
  engine::TweenTo to;
  to.alpha = alpha;
  engine::TweenOptions options;
  options.time = ms;
  std::weak_ptr<engine::DisplayObject> weak = strand.weak_from_this();
  options.onComplete = [weak] {
    if (auto self = std::static_pointer_cast<hair_strand>(weak.lock())) self->wet_transition = {};
  };
  strand.wet_transition = salon.app.rt.transitions().to(strand.wet_image, to, options);
}

bool grab_on_touch(Salon& salon, hair_strand& strand, engine::TouchEvent& event, const GrabRules& rules) {
  // A move takes hold only of a strand not yet held, so one that the drag let go can be caught
  // again in the same touch.
  if (event.phase == engine::TouchPhase::Began || (event.phase == engine::TouchPhase::Moved && !strand.change_hair)) {
    if (!strand.isVisible || (rules.face_guard && face_guard(salon, strand, event.x, event.y))) return false;
    // At yScale 1 the finger must be more than 1 * 5 * 5 = 25 from the root, at 0.5 more than 0.5
    // * 5 * 4.5 = 11.25.
    if (lengthOf({event.x, event.y}, root_point(strand)) > grab_limit(strand.yScale)) {
      grab_strand(salon, strand);
      if (rules.on_grab) rules.on_grab(strand);
    }
    // This stands outside the distance check, so a touch too near the root for a grab can still
    // sound.
    if (sound_gate(salon, rules.gate, rules.gate_min_ms, rules.gate_max_ms))
      play_tool_sound(salon, rules.sound + std::to_string(salon.app.rt.random_int(1, 3)));
  } else if (ended(event)) {
    // This drops the hold without shrinking the strand. The shrink comes from comb_drag, which has
    // to see the end of the touch first: it skips strands whose change_hair is already false, and
    // they would stay stretched.
    strand.change_hair = false;
    strand.startAngle.reset();
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Comb

namespace {

// The comb lets go: the strand shrinks back to its length before the grab.
void let_go(Salon& salon, hair_strand& strand) {
  strand.change_hair = false;
  strand.startAngle.reset();
  if (strand.original_scale) tween_length(salon, strand, *strand.original_scale, kGrabMs);
}

// Turns one grabbed strand after the finger at p; lets it go once the finger leaves its box.
void bend(Salon& salon, hair_strand& strand, engine::Point p) {
  const double s = strand.yScale;
  const double length = strand.height * s;
  const engine::Point centre{strand.sqCenterX, strand.sqCenterY};
  const engine::Point root{centre.x, centre.y - length / 2};

  strand.distance = lengthOf(p, pivot_point(strand));
  strand.change = true;
  const double prev = strand.rotation;
  const double heading = angleBetweenPoints(p, root) + 90;
  // The first step after a grab only records the offset between finger and strand. With heading 30
  // and rotation 10 it stores 20, and a later heading of 35 turns the strand to 15; without the
  // offset the strand would jump to the finger's angle.
  if (!strand.startAngle)
    strand.startAngle = heading - strand.rotation;  // no turn at the first step
  else
    strand.rotation = heading - *strand.startAngle;
  // Only values beyond a full turn are wrapped: 370 becomes 10 and -370 becomes -370 + 720 = 350,
  // while -90 stays as it is.
  if (strand.rotation > 360 || strand.rotation < -360)
    strand.rotation -= 360 * std::floor(strand.rotation / 360);
  // Turning clockwise shows the strand mirrored, counter-clockwise unmirrored.
  if (std::abs(prev - strand.rotation) > 1 &&
      ((strand.rotation > prev && strand.xScale > 0) || (strand.rotation < prev && strand.xScale < 0)))
    strand.xScale = -strand.xScale;
  sync_overlay(strand);

  // The finger in the strand's own unturned frame.
  const engine::Point v = rotateAboutPoint(p, root, -strand.rotation, false);
  // The box is four widths wide and one length tall, so with width 20 the finger may stray 40 to
  // either side. Coming nearer to the root than a grab allows ends the hold too.
  const double side = kLetGoWidths * strand.width;
  if (v.x < centre.x - side || v.x > centre.x + side || v.y < centre.y - length / 2 || v.y > centre.y + length / 2 ||
      lengthOf(p, root) < grab_limit(s))
    let_go(salon, strand);
}

}  // namespace

void grab_strand(Salon& salon, hair_strand& strand) {
  strand.change_hair = true;
  // Recorded only when empty: a strand of 0.8 stretches to 0.84, and a second grab during the
  // shrink back must again start from 0.8, or the strand would creep longer.
  if (!strand.original_scale) strand.original_scale = strand.yScale;
  tween_length(salon, strand, *strand.original_scale * kGrabStretch, kGrabMs);
  // The strand's centre as it would hang unturned: the comb turns it about its root from there.
  const double rotation = strand.rotation;
  strand.rotation = 0;
  const engine::Point centre = frame_to_content(strand, 0, 0);
  strand.rotation = rotation;
  strand.sqCenterX = centre.x;
  strand.sqCenterY = centre.y;
  wipe_bubbles(salon, strand);
}

bool comb_grab(Salon& salon, hair_strand& strand, engine::TouchEvent& event) {
  return grab_on_touch(salon, strand, event, kCombGrab);
}

bool comb_drag(Salon& salon, engine::TouchEvent& event) {
  if (!salon.character) return false;
  std::vector<StrandPtr>& hair = salon.character->hair_array;
  if (began_or_moved(event)) {
    // Only a finger that is down is held back, so the end of a touch gets through even during the
    // pause. Skipped moves do not add up to an error, since bend works from the finger's present
    // place.
    if (pause_running(salon, ToolPause::comb_delay)) return false;
    const engine::Point p{event.x, event.y};
    bool any = false;
    for (const StrandPtr& strand : hair) {
      if (!strand->change_hair) continue;
      any = true;
      bend(salon, *strand, p);
    }
    layer_combed(*salon.character, p);
    if (any) set_expression(salon, "happy", kHappyCombMs);
    start_pause(salon, ToolPause::comb_delay, kCombDelayMs);
  } else if (ended(event)) {
    for (const StrandPtr& strand : hair)
      if (strand->change_hair) let_go(salon, *strand);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Scissors

namespace {

// A white dot at the finger and a line to it from the last point; both fade and go after 500 ms.
void draw_trail(Salon& salon, ToolState& state, engine::Point p) {
  engine::Runtime& rt = salon.app.rt;
  engine::Group* layer = salon.effects_group.get();
  if (!layer) return;
  const engine::Point from = state.last_trail_point;

  auto dot = rt.newCircle(layer, p.x, p.y, kTrailDotRadius);
  dot->setFillColor(1, 1, 1);
  auto line = rt.newLine(layer, from.x, from.y, p.x, p.y);
  line->strokeWidth = kTrailStroke;
  line->setStrokeColor(1, 1, 1);

  engine::TweenTo shrink;
  shrink.xScale = shrink.yScale = kTrailDotEnd;
  rt.transitions().to(dot, shrink, {});
  engine::TweenTo thin;
  thin.strokeWidth = kTrailStrokeEnd;
  rt.transitions().to(line, thin, {});

  state.trail_pieces.push_back(dot);
  state.trail_pieces.push_back(line);
  std::weak_ptr<app::Animated> weak = state.weak_from_this();
  const std::weak_ptr<engine::DisplayObject> wdot = dot, wline = line;
  // Each dot and line get a timer name of their own, as a shared name would replace the entry of
  // the pair before. The weak pointers let the tool state or the pieces go first; pieces still
  // there are removed even when the tool state is gone.
  start_root_timer(salon, "trail_" + std::to_string(++state.trail_serial), kTrailLifeMs, [weak, wdot, wline] {
    auto self = std::static_pointer_cast<ToolState>(weak.lock());
    for (const auto& w : {wdot, wline}) {
      const auto piece = w.lock();
      if (!piece) continue;
      piece->removeSelf();
      if (self) std::erase(self->trail_pieces, piece);
    }
  });
}

}  // namespace

bool scissors_trail(Salon& salon, engine::TouchEvent& event) {
  ToolState* state = tool_state(salon);
  if (!state) return false;
  const engine::Point p{event.x, event.y};
  if (event.phase == engine::TouchPhase::Began) {
    state->last_trail_point = p;
  } else if (event.phase == engine::TouchPhase::Moved) {
    // The point (0, 0) counts as not set. A move that comes without a beginning then draws a line
    // of no length at the finger, not one from the screen's corner.
    if (state->last_trail_point.x == 0 && state->last_trail_point.y == 0) state->last_trail_point = p;
    draw_trail(salon, *state, p);
    state->last_trail_point = p;
  }
  return false;
}

bool scissors_cut(Salon& salon, hair_strand& strand, engine::TouchEvent& event) {
  // Strands of 0.05 + 0.02 = 0.07 or shorter are passed over, which includes those the shaver has
  // hidden, as it leaves them at 0.05.
  if (!began_or_moved(event) || strand.yScale <= shortest_strand + kCutMargin) return false;
  const engine::Point p{event.x, event.y};
  const engine::Point root = root_point(strand);
  const double d = lengthOf(root, p);
  // The scale at which the strand would end at the finger: with height 200 and the finger 85 from
  // the root, 85 / (200 * 0.85) = 0.5. A result at or above the present yScale cuts nothing, so a
  // cut cannot lengthen.
  const double cut = d / (strand.height * kCutReach);
  if (cut >= strand.yScale || face_guard(salon, strand, p.x, p.y)) return false;

  strand.yScale = std::max(cut, shortest_strand);
  sync_overlay(strand);
  fly_cut_hair(salon, strand.colorIndex, p);
  if (salon.character) set_expression(salon, salon.character->scissors_expression, kReactionMs);
  if (sound_gate(salon, ToolPause::cut_sound, 300, 400))
    play_tool_sound(salon, "cut_" + std::to_string(salon.app.rt.random_int(1, 3)));
  wipe_bubbles_beyond(salon, strand, root, d - kBubbleSlack);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Shaver

bool shaver_cut(Salon& salon, hair_strand& strand, engine::TouchEvent& event) {
  // A hidden strand stays touchable and so still gets touches here; the visibility test keeps them
  // from cutting it again.
  if (!began_or_moved(event) || !strand.isVisible) return false;
  const engine::Point p{event.x, event.y};
  const engine::Point root = root_point(strand);
  const double d = lengthOf(root, p);
  // The larger share makes the same touch cut shorter than the scissors do: height 200 and a
  // finger 90 away give 90 / 180 = 0.5, against 90 / 170 = 0.53.
  const double cut = d / (strand.height * kShaveReach);
  if (cut >= strand.yScale || face_guard(salon, strand, p.x, p.y)) return false;

  // Clears both the stored wetness and the overlay's alpha, since a strand may have no overlay to
  // carry it.
  const auto dry = [&strand] {
    strand.wet_alpha = 0;
    if (strand.wet_image) strand.wet_image->alpha = 0;
  };
  if (cut < shortest_strand) {
    strand.yScale = shortest_strand;
    dry();
  } else {
    strand.yScale = cut;
  }
  fly_cut_hair(salon, strand.colorIndex, p);
  if (salon.character) set_expression(salon, salon.character->trimmer_expression, kReactionMs);

  // With height 200 and the finger 36 from the root, the cut is 36 / 180 = 0.2, so the strand is
  // hidden and set to 0.05. At exactly 0.25 it stays in sight.
  if (strand.yScale < kVanishBelow) {
    // Gone from sight, but still touchable, so the magic wand can find it and grow it back.
    strand.isVisible = false;
    strand.isHitTestable = true;
    strand.yScale = shortest_strand;
    dry();
    wipe_bubbles(salon, strand);
  } else {
    wipe_bubbles_beyond(salon, strand, root, d - kBubbleSlack);
  }
  // Comes after both branches, so the overlay gets the final length and is hidden along with the
  // strand.
  sync_overlay(strand);
  return false;
}

bool shaver_sound(Salon& salon, engine::TouchEvent& event) {
  if (began_or_moved(event)) {
    // A drag may cross the shelf line both ways: going down fades the sound, and coming back up
    // starts it on a new channel.
    tool_sound_above_shelf(salon, event.y, "shaver", kShaverVolume);
  } else if (ended(event)) {
    fade_tool_sound(salon);
  }
  return false;
}

}  // namespace game
