#pragma once
// The salon with a hair tool in hand: picks tools the way the shelf hands them over, finds the
// strands under a point as a touch would reach them, and touches the hair through the real input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/hair_strand.hpp"
#include "game/tool_selection.hpp"
#include "game/washing_tools.hpp"
#include "tests/game/salon_fixture.hpp"

namespace salon_test {

class HairToolTest : public SalonTest {
 protected:
  // Makes the slot of `type` the active tool (a spray by its colour), as a tap on it does.
  void select(const std::string& type, int color = 0) {
    for (const game::SlotPtr& s : nav().slots) {
      if (s->type == type && (color == 0 || s->index == color)) {
        game::select_tool(salon(), *s);
        h->frames(1);
        return;
      }
    }
    FAIL() << "no slot " << type;
  }

  std::vector<game::StrandPtr>& hair() { return character().hair_array; }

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

  // A point of the strand's own frame on screen; the middle of its lower half by default.
  static engine::Point on(const game::hair_strand& s, double share_down = 0.25) {
    return game::frame_to_content(s, 0, s.height * share_down);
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

  void touch(engine::Point p) {
    h->down(p.x, p.y);
    h->up(p.x, p.y);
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
};

}  // namespace salon_test
