#pragma once
// The salon with a tool in hand: turning the shelf to a tool's page and tapping it, and the points of a
// strand that the hair tools measure from. The screen is 640x960, so the visible area is the 320x480
// content: bottom 480, the shelf line at 410. Character 2 wears long straight hair, character 4 short.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/mathlib.hpp"
#include "engine/audio.hpp"
#include "engine/particles.hpp"
#include "game/hair_strand.hpp"
#include "game/tool_state.hpp"
#include "tests/game/salon_fixture.hpp"

namespace salon_test {

class ToolsTest : public SalonTest {
 protected:
  // Slot counts.
  static constexpr int kShampoo = 1, kShower = 2, kTowel = 3, kDryer = 4, kComb = 5, kScissors = 6, kShaver = 7,
                       kMagic = 8, kIron = 9, kCurl = 10, kLoose = 11, kFirstSpray = 12, kFirstGlasses = 20;

  static int page_of(int count) {
    if (count <= 4) return 0;
    if (count <= 8) return 1;
    if (count <= 11) return 2;
    if (count <= 19) return 3;
    return 4;
  }
  void swipe(double from_x, double to_x) {
    h->drag({{from_x, 478}, {(from_x + to_x) / 2, 478}, {to_x, 478}});
    h->advance(350);
  }
  void to_page(int page) {
    while (nav().shelf_page < page) swipe(250, 150);
    while (nav().shelf_page > page) swipe(150, 250);
  }
  // Turns the shelf to the slot's page, taps the slot and lets its lift end.
  void pick(int count) {
    to_page(page_of(count));
    const engine::Point p = on_screen(slot(count));
    h->tap(p.x, p.y);
    h->advance(350);
  }
  bool glowing(int count) { return slot(count).glow && slot(count).glow->isVisible; }
  game::ToolState& tools() { return *game::tool_state(salon()); }

  // The longest strand hanging in front whose root passes `where`.
  game::hair_strand& longest(const std::function<bool(engine::Point root)>& where) {
    game::hair_strand* best = nullptr;
    for (const auto& s : character().hair_array) {
      if (s->behind == true || !where(game::root_point(*s))) continue;
      if (!best || s->yScale > best->yScale) best = s.get();
    }
    EXPECT_NE(best, nullptr);
    return *best;
  }
  // Character 2's long strands left and right of the face.
  game::hair_strand& left_strand() {
    return longest([](engine::Point r) { return r.x < 121; });
  }
  game::hair_strand& right_strand() {
    return longest([](engine::Point r) { return r.x > 199; });
  }

  // The point `d` from the strand's root along its middle, towards its tip, on screen.
  static engine::Point along(const game::hair_strand& s, double d) {
    const engine::Point root = game::root_point(s);
    const engine::Point tip = game::frame_to_content(s, 0, s.height / 2);
    const double len = app::mathlib::lengthOf(root, tip);
    return {root.x + (tip.x - root.x) * d / len, root.y + (tip.y - root.y) * d / len};
  }
  // The strand's length on screen, root to tip.
  static double screen_length(const game::hair_strand& s) {
    return app::mathlib::lengthOf(game::root_point(s), game::frame_to_content(s, 0, s.height / 2));
  }

  void down(engine::Point p) { h->down(p.x, p.y); }
  void move(engine::Point p) { h->move(p.x, p.y); }
  void up(engine::Point p) { h->up(p.x, p.y); }

  engine::Audio& audio() { return h->rt().audio(); }
  engine::Particles& particles() { return h->rt().particles(); }
};

}  // namespace salon_test
