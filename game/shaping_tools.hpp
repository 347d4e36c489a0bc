#pragma once
// The shaping tools: the comb, which grabs strands and bends them after the finger, and the scissors
// and the shaver, which shorten strands to the point touched. Also the rules every hair tool shares.
//
// Each tool is a pair of touch handlers: one on every strand of the character, one on the whole-screen
// surface `eyes_rect`, which sees each touch before anything else. None of them claims a touch, so the
// event goes on to the strands and whatever else lies under the finger.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/display.hpp"
#include "game/tool_state.hpp"

namespace game {

struct Salon;
class hair_strand;

// ---- Rules shared by the hair tools ----

// The shortest a strand gets.
inline constexpr double shortest_strand = 0.05;

// Touch phases: the finger is down (it began or moved), or it has gone (ended or cancelled).
inline bool began_or_moved(const engine::TouchEvent& e) { return !engine::touch_over(e.phase); }
inline bool ended(const engine::TouchEvent& e) { return engine::touch_over(e.phase); }
// Does the transition `id` (0: none) run?
bool tween_running(Salon& salon, engine::TweenId id);

// Is p strictly inside the face (`face_rect`), widened by `up` above it and `down` below it? False
// while the salon has no face.
bool in_face(const Salon& salon, engine::Point p, double up = 0, double down = 0);
// A strand hanging behind the face ignores touches strictly inside the face: true when the touch at
// (x, y) is kept off `strand`.
bool face_guard(const Salon& salon, const hair_strand& strand, double x, double y);

// The comb grabs only farther than this from the root of a strand of length `s` (its yScale).
inline double grab_limit(double s) { return s * 5 * (s + 4); }

// Bubble groups of the strand that still exist and are not fading already fade out over 250 ms and
// are then removed from the display and from `bubble_list`. A bubble group is fading (or otherwise
// on its way out) while its "transition" field holds a running transition. The first form wipes all
// of the strand's bubbles and empties its `bubbleTable`; the second only those farther than
// `distance` from `from` (bubble groups stand at the touch's screen coordinates).
void wipe_bubbles(Salon& salon, hair_strand& strand);
void wipe_bubbles_beyond(Salon& salon, hair_strand& strand, engine::Point from, double distance);
// Bubble group `index` of `bubble_list`, unless it is gone or already on its way out, moves by
// `offset` over `ms` while fading out, and then leaves the display and `bubble_list` (wiping is this
// with no offset over 250 ms; the shower and the dryer send bubbles further).
void send_bubble_away(Salon& salon, int index, engine::Point offset, double ms);

// Named timers of salon_root, which go with the scene: is one running, and start one that forgets
// itself when it fires (then runs `then`).
bool root_timer_running(Salon& salon, std::string_view name);
void start_root_timer(Salon& salon, const std::string& name, double ms, std::function<void()> then = {});
// Starts a named timer of salon_root that keeps its entry when it is over, so that starting it again
// adds none. `fn` runs on the salon's own timer, which is cancelled with the scene: it needs no more
// than the salon captured.
void run_root_timer(Salon& salon, std::string_view name, double ms, std::function<void(int)> fn, int iterations = 1);

// Sound gates: a sound behind a gate plays at most once per pause. True when the gate is open; it
// then shuts for a pause drawn from min_ms to max_ms (whole ms). Gates belong to the salon (they go
// with the scene) and outlive tool changes.
bool sound_gate(Salon& salon, ToolPause gate, int min_ms, int max_ms);
// Plays an effect of the sound table while sound is on; the channel, or none.
std::optional<int> play_tool_sound(Salon& salon, const std::string& name, std::optional<double> volume = {},
                                   int loops = 0);
// Fades the active tool's sound (`tool_channel`) out over 200 ms and forgets it.
void fade_tool_sound(Salon& salon);
// The looping sound of a tool held down: with the finger over the shelf (y > shelf_line) it fades
// out; above the shelf it starts as `tool_channel` unless one is recorded. True above the shelf.
bool tool_sound_above_shelf(Salon& salon, double y, const char* name, double volume);
// The character's expression: with a time it returns to "normal" afterwards.
void set_expression(Salon& salon, const std::string& name, std::optional<double> ms = {});

// A strand's wet overlay follows every change of length, turn, mirroring and visibility: these copy
// the strand's to it, or tween both.
void sync_overlay(hair_strand& strand);
// Tweens the strand and its overlay towards `to` over `ms`; the strand's tween is kept as its
// `transition` until it ends.
void tween_strand(Salon& salon, hair_strand& strand, const engine::TweenTo& to, double ms);
// Tweens the strand's length (and its overlay's) to `yScale` over `ms`, replacing a length tween
// that runs.
void tween_length(Salon& salon, hair_strand& strand, double yScale, double ms);
// Tweens the overlay's alpha (the strand must have one) to `alpha` over `ms`, kept as the strand's
// `wet_transition` until it ends.
void tween_wetness(Salon& salon, hair_strand& strand, double alpha, double ms);

// The grab of the comb and the towel, on a strand: when the touch begins on it, or moves over it
// while it is not grabbed, a visible strand is grabbed far enough from its root, and the tool's
// sound plays behind its gate; the grab's bookkeeping goes when the touch ends.
struct GrabRules {
  bool face_guard;                  // a strand behind the face ignores touches inside it
  void (*on_grab)(hair_strand&);    // after the grab; may be null
  ToolPause gate;
  int gate_min_ms, gate_max_ms;
  const char* sound;                // followed by a draw of 1 to 3
};
bool grab_on_touch(Salon& salon, hair_strand& strand, engine::TouchEvent& event, const GrabRules& rules);

// ---- The comb ----

// On a strand: the grab (grab_on_touch) with the face guard and the comb's sound.
bool comb_grab(Salon& salon, hair_strand& strand, engine::TouchEvent& event);
// The grab itself (the comb's and the towel's): the strand is held, stretches a little, remembers
// where it hung and loses its bubbles.
void grab_strand(Salon& salon, hair_strand& strand);
// On eyes_rect (the comb and the towel): turns every grabbed strand after the finger, at most once
// per 20 ms, and re-layers the combed strands; grabbed strands let go when the touch ends.
bool comb_drag(Salon& salon, engine::TouchEvent& event);

// ---- The scissors ----

// On eyes_rect: the white trail after the finger.
bool scissors_trail(Salon& salon, engine::TouchEvent& event);
// On a strand: cuts it to the finger; never shorter than the shortest strand.
bool scissors_cut(Salon& salon, hair_strand& strand, engine::TouchEvent& event);

// ---- The shaver ----

// On a strand: shortens it to the finger; once shorter than 0.25 it vanishes but stays touchable.
bool shaver_cut(Salon& salon, hair_strand& strand, engine::TouchEvent& event);
// On eyes_rect: the buzz, while the finger is above the shelf.
bool shaver_sound(Salon& salon, engine::TouchEvent& event);

}  // namespace game
