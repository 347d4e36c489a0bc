// The comb: grabbing strands away from their roots, bending them after the finger (mirrored while
// they turn clockwise), letting go when the finger leaves the strand's box, and turning at most once
// per 20 ms. Character 2's long straight hair.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "app/mathlib.hpp"
#include "engine/audio.hpp"
#include "engine/events.hpp"
#include "game/shaping_tools.hpp"
#include "tests/game/tools_fixture.hpp"

namespace salon_test {
namespace {

using app::mathlib::lengthOf;
using app::mathlib::rotateAboutPoint;
using engine::Point;

class CombTest : public ToolsTest {
 protected:
  void SetUp() override { start(); }
  void start() {
    enter(2);
    pick(kComb);
  }

  // The box the comb measures a grabbed strand in: where it hung at the grab, unturned.
  struct Box {
    Point centre, root;
    double length, width;
  };
  static Box box_of(const game::hair_strand& s) {
    const double length = s.height * s.yScale;
    const Point centre{s.sqCenterX, s.sqCenterY};
    return {centre, {centre.x, centre.y - length / 2}, length, s.width};
  }
  // A point given in the strand's unturned box, turned the way the strand is turned.
  static Point in_box(const game::hair_strand& s, Point v) {
    return rotateAboutPoint(v, box_of(s).root, s.rotation, false);
  }
  // Grabs the strand 80% down its length, waits for the stretch and takes the first comb step at
  // the same point (which sets where the turning starts from, without turning).
  Point grab_low(game::hair_strand& s) {
    const Point p = along(s, screen_length(s) * 0.8);
    down(p);
    EXPECT_TRUE(s.change_hair);
    h->advance(200);
    move(p);
    h->advance(34);
    return p;
  }
  // One comb step: the move, then time for the comb to be ready again.
  void step(Point p) {
    move(p);
    h->advance(34);
  }
  std::pair<Point, std::vector<game::StrandPtr>> behind_the_face();
};

TEST_F(CombTest, GrabsOnlyBeyondTheGrabLimitFromTheRoot) {
  game::hair_strand& s = left_strand();
  const double length = s.yScale;
  const double limit = game::grab_limit(length);
  ASSERT_GT(limit, 20);  // about 25 for a strand of full length
  struct Case {
    double distance;
    bool grabs;
  };
  const Case cases[] = {{limit - 1, false}, {limit + 1, true}, {screen_length(s) * 0.9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    const Point p = along(s, c.distance);
    down(p);
    EXPECT_EQ(s.change_hair, c.grabs);
    h->advance(200);
    if (c.grabs) {
      EXPECT_DOUBLE_EQ(*s.original_scale, length);
      EXPECT_NEAR(s.yScale, length * 1.05, 1e-9);  // stretched while held
      EXPECT_NEAR(s.wet_image->yScale, s.yScale, 1e-9);
    } else {
      EXPECT_DOUBLE_EQ(s.yScale, length);
    }
    up(p);
    h->advance(200);
    EXPECT_FALSE(s.change_hair);
    EXPECT_NEAR(s.yScale, length, 1e-9);  // back to its length on lifting
  }
}

TEST_F(CombTest, TurningClockwiseMirrorsAndBackUnmirrors) {
  game::hair_strand& s = right_strand();
  ASSERT_GT(s.xScale, 0);
  const double rotation0 = s.rotation;
  const Point p0 = grab_low(s);
  EXPECT_DOUBLE_EQ(s.rotation, rotation0);  // the first step does not turn

  // The finger circles the strand's root; positive angles are clockwise on the screen.
  struct Leg {
    const char* what;
    double step_degrees;
    int steps;
    double turned;  // in all, since the grab
    bool mirrored;
  };
  const Leg legs[] = {
      {"clockwise", 10, 3, 30, true},
      {"counter-clockwise", -10, 3, 0, false},
      {"clockwise by 0.9 degrees a step", 0.9, 5, 4.5, false},
      {"clockwise by 1.5 degrees", 1.5, 1, 6, true},
  };
  const Point centre = box_of(s).root;
  double at = 0;
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.what);
    for (int i = 0; i < leg.steps; ++i) {
      at += leg.step_degrees;
      step(rotateAboutPoint(p0, centre, at, false));
    }
    ASSERT_TRUE(s.change_hair);
    EXPECT_NEAR(s.rotation, rotation0 + leg.turned, 1e-6);
    EXPECT_EQ(s.xScale < 0, leg.mirrored);
    EXPECT_DOUBLE_EQ(s.wet_image->xScale, s.xScale);
    EXPECT_DOUBLE_EQ(s.wet_image->rotation, s.rotation);
    EXPECT_TRUE(s.change);
  }
}

// The finger's first comb step after the grab goes to a point given in the strand's unturned box.
TEST_F(CombTest, TheStrandLetsGoOutsideItsBox) {
  struct Case {
    const char* what;
    // The point relative to the box: x in strand widths from the middle, y from the root.
    double x_widths;
    double y;  // NaN: beyond the tip by 3
    bool holds;
  };
  const double beyond_tip = std::nan("");
  const Case cases[] = {
      {"inside, a strand and a half to the side", 1.5, 100, true},
      {"more than two widths to the right", 2.2, 100, false},
      {"more than two widths to the left", -2.2, 100, false},
      {"past the tip", 0, beyond_tip, false},
      {"above the root, 1.8 widths aside", 1.8, -3, false},
      {"nearer the root than the grab limit", 0, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    game::hair_strand& s = left_strand();
    const double length = s.yScale;
    const Point p = along(s, screen_length(s) * 0.8);
    down(p);
    ASSERT_TRUE(s.change_hair);
    h->advance(200);
    const Box b = box_of(s);
    const double y = std::isnan(c.y) ? b.length + 3 : c.y;
    const Point target = in_box(s, {b.centre.x + c.x_widths * b.width, b.root.y + y});
    const double rotation = s.rotation;
    move(target);
    EXPECT_EQ(s.change_hair, c.holds);
    EXPECT_DOUBLE_EQ(s.rotation, rotation);
    h->advance(200);
    EXPECT_NEAR(s.yScale, c.holds ? length * 1.05 : length, 1e-9);
    up(target);
  }
}

TEST_F(CombTest, MoveEventsWithin20MsBendOnce) {
  game::hair_strand& s = right_strand();
  const Point p0 = grab_low(s);
  const double rotation0 = s.rotation;
  const Point centre = box_of(s).root;

  // 100 moves arrive within one frame, each a degree further round the root.
  for (int i = 1; i <= 100; ++i) {
    const Point p = rotateAboutPoint(p0, centre, i, false);
    h->rt().input().dispatch_touch(engine::TouchPhase::Moved, p.x, p.y);
  }
  EXPECT_NEAR(s.rotation, rotation0 + 1, 1e-6);  // only the first one bent it
  h->advance(20);
  EXPECT_NEAR(s.rotation, rotation0 + 1, 1e-6);

  const Point later = rotateAboutPoint(p0, centre, 5, false);
  h->rt().input().dispatch_touch(engine::TouchPhase::Moved, later.x, later.y);
  EXPECT_NEAR(s.rotation, rotation0 + 5, 1e-6);  // after 20 ms the comb works again
}

TEST_F(CombTest, CombedStrandsComeToTheFrontAndTheCharacterIsPleased) {
  game::hair_strand& s = left_strand();
  const Point p0 = grab_low(s);
  step(rotateAboutPoint(p0, box_of(s).root, 20, false));
  EXPECT_EQ(character().current_expression, "happy");
  // The combed strands are drawn over every strand the comb has not touched.
  engine::Group& group = *character().hair_group;
  int last_uncombed = 0, first_combed = group.numChildren() + 1;
  for (int i = 1; i <= group.numChildren(); ++i) {
    auto strand = std::dynamic_pointer_cast<game::hair_strand>(group.child(i));
    if (!strand) continue;
    if (strand->change)
      first_combed = std::min(first_combed, i);
    else
      last_uncombed = i;
  }
  EXPECT_LT(last_uncombed, first_combed);
  EXPECT_LT(first_combed, group.numChildren() + 1);
  for (std::size_t i = 0; i < character().hair_array.size(); ++i)
    EXPECT_EQ(character().hair_array[i]->index, static_cast<int>(i) + 1);
}

TEST_F(CombTest, LiftingTheFingerLetsEveryStrandGo) {
  game::hair_strand& s = left_strand();
  const double length = s.yScale;
  const Point p0 = grab_low(s);
  const Point p1 = rotateAboutPoint(p0, box_of(s).root, 15, false);
  step(p1);
  up(p1);
  EXPECT_FALSE(s.change_hair);
  EXPECT_FALSE(s.startAngle);
  h->advance(200);
  EXPECT_NEAR(s.yScale, length, 1e-9);
  EXPECT_TRUE(s.change);  // combed until the tool is taken off
  for (const auto& strand : character().hair_array) EXPECT_FALSE(strand->change_hair);
}

// A point inside the face, and the strands hanging behind the body that a touch there reaches far
// enough from their roots to be grabbed.
std::pair<Point, std::vector<game::StrandPtr>> CombTest::behind_the_face() {
  const game::FaceRect face = *salon().face_rect;
  const Point inside{(face.x1 + face.x2) / 2, (face.y1 + face.y2) / 2 + 20};
  std::vector<game::StrandPtr> behind;
  for (const game::StrandPtr& s : strands_at(inside))
    if (s->behind == true && lengthOf(inside, game::root_point(*s)) > game::grab_limit(s->yScale)) behind.push_back(s);
  return {inside, behind};
}

TEST_F(CombTest, InvisibleStrandsAndStrandsBehindTheFaceAreNotGrabbed) {
  game::hair_strand& s = left_strand();
  s.isVisible = false;
  s.isHitTestable = true;
  const Point p = along(s, screen_length(s) * 0.8);
  down(p);
  EXPECT_FALSE(s.change_hair);
  up(p);

  const auto [inside, behind] = behind_the_face();
  ASSERT_FALSE(behind.empty());
  down(inside);
  for (const auto& strand : behind) EXPECT_FALSE(strand->change_hair);
  up(inside);
}

// The towel grabs as the comb does, but without the face guard.
TEST_F(CombTest, TheTowelGrabsStrandsBehindTheFaceInsideIt) {
  pick(kTowel);
  const auto [inside, behind] = behind_the_face();
  ASSERT_FALSE(behind.empty());
  down(inside);
  for (const auto& strand : behind) EXPECT_TRUE(strand->change_hair);
  up(inside);
}

// A turn beyond a whole round either way is brought into 0..360 by the floor modulo; within a
// round it stays as it is.
TEST_F(CombTest, TurnsBeyondAWholeRoundWrapInto0To360) {
  struct Case {
    double from, by, to;
  };
  const Case cases[] = {{350, 20, 10}, {-350, -20, 350}, {340, 15, 355}, {-340, -15, -355}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " turned by " << c.by);
    start();
    game::hair_strand& s = left_strand();
    s.rotation = c.from;
    game::sync_overlay(s);
    const Point p0 = grab_low(s);
    step(rotateAboutPoint(p0, box_of(s).root, c.by, false));
    ASSERT_TRUE(s.change_hair);
    EXPECT_NEAR(s.rotation, c.to, 1e-6);
    EXPECT_DOUBLE_EQ(s.wet_image->rotation, s.rotation);
  }
}

TEST_F(CombTest, TheCombSoundsAtMostOncePerPauseAcrossToolChanges) {
  game::hair_strand& s = left_strand();
  const Point p = along(s, screen_length(s) * 0.8);
  const auto comb_sounds = [this] {
    int n = 0;
    for (const auto& call : audio().calls())
      n += call.op == engine::AudioOp::Play && call.file.stem().string().rfind("comb", 0) == 0;
    return n;
  };
  audio().clear_calls();
  down(p);
  up(p);
  EXPECT_EQ(comb_sounds(), 1);
  down(p);
  up(p);
  EXPECT_EQ(comb_sounds(), 1);  // the gate is shut for 800 to 1000 ms

  // Changing tools leaves the gate as it is.
  pick(kScissors);
  pick(kComb);
  down(p);
  up(p);
  EXPECT_EQ(comb_sounds(), 1);
  h->advance(1000);
  down(p);
  up(p);
  EXPECT_EQ(comb_sounds(), 2);
}

}  // namespace
}  // namespace salon_test
