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

namespace game {

struct Salon;
class hair_strand;

// ---- Rules shared by the hair tools ----

// The shortest a strand gets.
inline constexpr double shortest_strand = 0.05;

// A strand hanging behind the face ignores touches strictly inside the face (`face_rect`): true when
// the touch at (x, y) is kept off `strand`.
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

// Sound gates: a sound behind a gate plays at most once per pause. True when the gate `gate` is open;
// it then shuts for a pause drawn from min_ms to max_ms (whole ms). Gates belong to the salon (they
// go with the scene) and outlive tool changes.
bool sound_gate(Salon& salon, std::string_view gate, int min_ms, int max_ms);
// Plays an effect of the sound table while sound is on; the channel, or none.
std::optional<int> play_tool_sound(Salon& salon, const std::string& name, std::optional<double> volume = {},
                                   int loops = 0);
// Fades the active tool's sound (`tool_channel`) out over 200 ms and forgets it.
void fade_tool_sound(Salon& salon);
// The character's expression: with a time it returns to "normal" afterwards.
void set_expression(Salon& salon, const std::string& name, std::optional<double> ms = {});

// A strand's wet overlay follows every change of length, turn, mirroring and visibility: these copy
// the strand's to it, or tween both.
void sync_overlay(hair_strand& strand);
// Tweens the strand's length (and its overlay's) to `yScale` over `ms`, replacing a length tween
// that runs; the strand's tween is kept as its `transition`.
void tween_length(Salon& salon, hair_strand& strand, double yScale, double ms);

// ---- The comb ----

// On a strand: grabs it when the touch begins on it, or moves over it while it is not grabbed, far
// enough from the root; lets go of the grab's bookkeeping when the touch ends.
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
