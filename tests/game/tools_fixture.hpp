#pragma once
// The salon with a tool in hand: picking tools from the shelf, as a tap does or as the shelf hands
// them over, finding the strands a touch reaches and the points of a strand the hair tools measure
// from, and touching the hair through the real input. The screen is 640x960, so the visible area is
// the 320x480 content: bottom 480, the shelf line at 410. Character 2 wears long straight hair,
// character 4 short.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/mathlib.hpp"
#include "engine/audio.hpp"
#include "engine/events.hpp"
#include "engine/particles.hpp"
#include "game/hair_strand.hpp"
#include "game/tool_selection.hpp"
#include "game/tool_state.hpp"
#include "game/washing_tools.hpp"
#include "tests/game/salon_fixture.hpp"
#include "tests/support/audio_log.hpp"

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
  // Makes the slot of `type` the active tool (a spray by its colour) wherever the shelf stands, as a
  // tap on it does.
  void select(const std::string& type, int color = 0) {
    for (const game::SlotPtr& s : nav().slots) {
      if (s->type == type && (color == 0 || s->index == color)) {
        nav().reset_tools();
        game::select_tool(salon(), *s);
        h->frames(1);
        return;
      }
    }
    FAIL() << "no slot " << type;
  }
  bool glowing(int count) { return slot(count).glow && slot(count).glow->isVisible; }
  game::ToolState& tools() { return *game::tool_state(salon()); }

  std::vector<game::StrandPtr>& hair() { return character().hair_array; }

  // The longest strand hanging in front whose root passes `where`.
  game::hair_strand& longest(const std::function<bool(engine::Point root)>& where) {
    game::hair_strand* best = nullptr;
    for (const auto& s : hair()) {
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
  // A point of the strand's own frame on screen; the middle of its lower half by default.
  static engine::Point on(const game::hair_strand& s, double share_down = 0.25) {
    return game::frame_to_content(s, 0, s.height * share_down);
  }

  // The strands a touch at p reaches, in the order it reaches them (a tool must be in hand).
  std::vector<game::StrandPtr> strands_at(engine::Point p) {
    std::vector<game::StrandPtr> found;
    for (const auto& object : h->rt().input().hit_test(p.x, p.y))
      if (auto s = std::dynamic_pointer_cast<game::hair_strand>(object)) found.push_back(s);
    return found;
  }
  game::StrandPtr front_strand_at(engine::Point p) {
    const auto found = strands_at(p);
    return found.empty() ? nullptr : found.front();
  }
  // A point where `s` is the first strand a touch reaches (searched up the strand), at least
  // `from_root` from its root, or none.
  std::optional<engine::Point> where_front(const game::StrandPtr& s, double from_root = 0) {
    const engine::Point root = game::root_point(*s);
    for (double share = 0.45; share > -0.45; share -= 0.05) {
      const engine::Point p = on(*s, share);
      if (p.y > salon().shelf_line - 30 || p.y < 60) continue;
      if (std::hypot(p.x - root.x, p.y - root.y) < from_root) continue;
      if (front_strand_at(p) == s) return p;
    }
    return std::nullopt;
  }
  // The first strand of the hair, in hair order, that a touch can reach first somewhere, with that
  // point; `keep` filters the strands.
  template <class Keep>
  std::pair<game::StrandPtr, engine::Point> reachable(Keep keep, double from_root = 0) {
    for (const game::StrandPtr& s : hair()) {
      if (!keep(*s)) continue;
      if (const auto p = where_front(s, from_root)) return {s, *p};
    }
    ADD_FAILURE() << "no reachable strand";
    return {nullptr, {}};
  }
  std::pair<game::StrandPtr, engine::Point> reachable_front(double from_root = 0) {
    return reachable([](const game::hair_strand& s) { return s.behind != true && s.isVisible; }, from_root);
  }

  void down(engine::Point p) { h->down(p.x, p.y); }
  void move(engine::Point p) { h->move(p.x, p.y); }
  void up(engine::Point p) { h->up(p.x, p.y); }
  void touch(engine::Point p) {
    down(p);
    up(p);
  }

  // The shampoo puts one bubble group on the first strand hanging in front that a touch reaches:
  // the strand (null when that failed) and the point.
  std::pair<game::StrandPtr, engine::Point> foam_one_strand() {
    select("shampoo");
    auto found = reachable_front();
    if (!found.first) return found;
    touch(found.second);
    if (found.first->bubbleTable.size() != 1u) {
      ADD_FAILURE() << "the shampoo made " << found.first->bubbleTable.size() << " groups";
      found.first = nullptr;
    }
    return found;
  }
  // Showers the whole head: the finger sweeps it row by row, slowly enough that every strand's
  // overlay rises all the way.
  void shower_everything() {
    select("shower");
    const game::FaceRect f = *salon().face_rect;
    const double cx = (f.x1 + f.x2) / 2;
    h->down(cx, 40);
    for (double y = 40; y < salon().shelf_line - 80; y += 10)
      for (double x = cx - 150; x <= cx + 150; x += 8) {
        h->move(x, y);
        h->move(x, y);
      }
    h->up(cx, 40);
  }
  game::WetDrop* drop_of(const game::hair_strand& s) { return game::wet_drop_of(salon(), s.index); }

  engine::Audio& audio() { return h->rt().audio(); }
  engine::Particles& particles() { return h->rt().particles(); }
  // Was `channel` faded out over 200 ms since the log was last cleared?
  bool faded(int channel) { return testing_support::faded(audio(), channel); }
};

}  // namespace salon_test
