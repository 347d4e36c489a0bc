#pragma once
// Picking a slot of the shelf makes its tool the active one: the slot glows, lifts and rocks, the
// tool's touch handlers go onto the hair strands and/or the whole-screen surface `eyes_rect`, and its
// particle effect is prepared. Only one tool is active at a time; deactivate_tool takes it off again.
// Glasses slots are never selected: they are dragged out.
#include <array>

#include "engine/display.hpp"
#include "engine/geometry.hpp"

namespace game {

struct Salon;
class Slot;

// The eight spray colours as 8-bit components; hair_color(k) gives colour k (1 to 8) in 0..1.
inline constexpr std::array<std::array<int, 3>, 8> hair_colors{{
    {224, 197, 121},
    {184, 143, 99},
    {184, 113, 47},
    {148, 63, 15},
    {64, 8, 0},
    {122, 0, 0},
    {102, 0, 61},
    {26, 26, 26},
}};
engine::Color hair_color(int k);

// Every slot's touch listener: records the slot a press began on and selects on a release that the
// shelf did not take (a press on the part of a tool above the shelf image). A press that begins on
// the selected tool is not recorded. Never claims the touch.
bool tool_press(Salon& salon, Slot& slot, engine::TouchEvent& event);
// Activates the slot's tool, taking the active one off first. `event` is given only for a drag out of
// the shelf; for glasses only that brings a pair out.
void select_tool(Salon& salon, Slot& slot, engine::TouchEvent* event = nullptr);
// Takes the active tool off: its slot stops rocking, its handlers come off the strands and
// eyes_rect, running strand tweens stop where they are, and its sound fades out over 200 ms.
void deactivate_tool(Salon& salon);

}  // namespace game
