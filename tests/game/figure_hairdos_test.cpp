// The menu and the character choice draw each character with the hairdo the salon builds for it,
// from a copy of the strands' placements kept with the art (assets/_lib/hairdos.json). This checks
// that copy against the salon's character as built, strand by strand in drawing order, so that a
// change to the hair layouts or definitions cannot leave the pictures showing another hairdo.
//
// After such a change, write a fresh copy with
//   SALON_WRITE_HAIRDOS=assets/_lib/hairdos.json build/debug/tests/game/game_tests --gtest_filter='FigureHairdos*'
// (run from the project folder) and rebuild the resources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/hair_strand.hpp"
#include "tests/game/salon_fixture.hpp"

namespace {

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  std::string s = text;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// The strands of one group, in drawing order: [x, y, rotation, xScale, yScale], one a line.
std::string strands_of(const engine::Group& group, std::string& picture, std::string& anchor) {
  std::string out;
  for (const auto& child : group.children()) {
    const auto strand = std::dynamic_pointer_cast<game::hair_strand>(child);
    if (!strand) continue;  // wet overlays, transparent while dry
    picture = strand->image();
    anchor = "[" + number(strand->anchorX * strand->width) + ", " + number(strand->anchorY * strand->height) + "]";
    out += std::string(out.empty() ? "" : ",\n") + "   [" + number(strand->x) + ", " + number(strand->y) + ", " +
           number(strand->rotation) + ", " + number(strand->xScale) + ", " + number(strand->yScale) + "]";
  }
  return out;
}

class FigureHairdos : public salon_test::SalonTest {};

TEST_F(FigureHairdos, TheArtsCopyMatchesTheSalon) {
  std::ostringstream text;
  text << "{\n";
  for (int id = 1; id <= 4; ++id) {
    enter(id);
    game::Character& c = character();
    std::string picture, anchor;
    const std::string back = strands_of(*c.hair_back_group, picture, anchor);
    const std::string front = strands_of(*c.hair_group, picture, anchor);
    text << " \"" << id << "\": {\n  \"picture\": \"" << picture << "\",\n  \"anchor\": " << anchor
         << ",\n  \"behind\": [\n" << back << "\n  ],\n  \"front\": [\n" << front << "\n  ]\n }"
         << (id < 4 ? ",\n" : "\n");
  }
  text << "}\n";

  if (const char* out = std::getenv("SALON_WRITE_HAIRDOS")) {
    std::ofstream(out) << text.str();
    GTEST_SKIP() << "wrote " << out;
  }
  std::ifstream in(SALON_HAIRDOS_FILE);
  ASSERT_TRUE(in) << SALON_HAIRDOS_FILE;
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_TRUE(kept.str() == text.str()) << SALON_HAIRDOS_FILE << " no longer shows the salon's hairdos; "
                                        << "see the top of this file for how to renew it";
}

}  // namespace
