// The washing and colouring tools through real touches on the salon's hair: the shampoo's bubble
// groups, the shower's wetting, swinging and drops, the towel's drying and the sprays' recolouring.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "app/mathlib.hpp"
#include "engine/audio.hpp"
#include "engine/particles.hpp"
#include "game/effects.hpp"
#include "tests/game/tools_fixture.hpp"

namespace salon_test {
namespace {

using engine::Point;
using game::StrandPtr;

class WashingTest : public ToolsTest {
 protected:
  // A point `d` from p where the touch reaches a visible strand hanging in front first.
  std::optional<Point> hair_point(Point p, double d) {
    for (int deg = 0; deg < 360; deg += 10) {
      const double r = deg * M_PI / 180;
      const Point q{p.x + d * std::cos(r), p.y + d * std::sin(r)};
      const StrandPtr s = front_strand_at(q);
      if (s && s->isVisible && s->behind != true) return q;
    }
    return std::nullopt;
  }

  std::size_t bubble_groups() { return salon().bubble_list.size(); }

  // Holds the shower so that its water lands on the middle of the strand until it is soaked.
  void soak(const game::hair_strand& s) {
    select("shower");
    const Point c = game::frame_to_content(s, 0, 0);
    h->down(c.x, c.y - 70);
    for (int i = 0; i < 30; ++i) h->move(c.x, c.y - 70);
    h->up(c.x, c.y - 70);
    h->advance(200);  // the swing ends
  }

  // Turns a strand with its overlay, as the comb leaves it.
  static void turn(game::hair_strand& s, double rotation) {
    s.rotation = rotation;
    if (s.wet_image) s.wet_image->rotation = rotation;
  }

  // Where the water hits the strand (the finger is 70 above it), as far as it can from the bubble
  // group `bubble`, which stays out of the water's reach of 30.
  Point water_on(const game::hair_strand& s, int bubble) {
    const Point c = game::frame_to_content(s, 0, 0);
    const Point b{salon().bubble_list.at(bubble)->display->x, salon().bubble_list.at(bubble)->display->y};
    const double reach = s.height * 0.7 * s.yScale + 18;  // the water's reach about the middle
    Point at = c;
    for (const Point& q : {Point{c.x, c.y - reach}, Point{c.x, c.y + reach}})
      if (app::mathlib::lengthOf(q, b) > app::mathlib::lengthOf(at, b)) at = q;
    EXPECT_GE(app::mathlib::lengthOf(at, b), 30);
    return at;
  }
};

// ---- Shampoo ----

TEST_F(WashingTest, ShampooMakesOneGroupPerSpotAndAtMostOnePer30Ms) {
  enter(4);
  select("shampoo");
  const auto [strand, p] = reachable_front();
  ASSERT_TRUE(strand);
  const auto far = hair_point(p, 13);
  const auto near = hair_point(p, 11);
  ASSERT_TRUE(far && near);

  h->down(p.x, p.y);
  ASSERT_EQ(bubble_groups(), 1u);
  const auto& [index, group] = *salon().bubble_list.begin();
  EXPECT_THAT(strand->bubbleTable, ::testing::ElementsAre(index));
  EXPECT_EQ(group->display->x, p.x);
  EXPECT_EQ(group->display->y, p.y);
  const int bubbles = static_cast<engine::Group&>(*group->display).numChildren();
  EXPECT_GE(bubbles, 3);
  EXPECT_LE(bubbles, 7);

  h->move(far->x, far->y);  // a frame later: the 30 ms are not over
  h->move(far->x, far->y);  // 33 ms, but the timer ends only after this frame's touches
  EXPECT_EQ(bubble_groups(), 1u);
  h->move(near->x, near->y);  // 11 from the first group
  EXPECT_EQ(bubble_groups(), 1u);
  h->move(p.x, p.y);
  EXPECT_EQ(bubble_groups(), 1u);
  h->move(far->x, far->y);  // 13 away, the timer is over
  EXPECT_EQ(bubble_groups(), 2u);
  h->up(far->x, far->y);

  // The bubbles pop up to their sizes within 120 ms.
  h->advance(150);
  for (const auto& child : static_cast<engine::Group&>(*group->display).children()) {
    EXPECT_GE(child->xScale, 0.7 - 1e-9);
    EXPECT_LE(child->xScale, 1.0 + 1e-9);
  }
}

TEST_F(WashingTest, ShampooLeavesTheStrandsBehindTheFaceAloneInTheWidenedFace) {
  enter(1);  // long hair hangs behind the face and below it
  select("shampoo");
  const game::FaceRect f = *salon().face_rect;
  // Points where only strands hanging behind the face are under the finger: inside the face widened
  // 25 up and 300 down, and outside it.
  std::optional<Point> inside, outside;
  for (double y = f.y1 - 40; y < f.y2 + 60 && !(inside && outside); y += 2) {
    for (double x = f.x1 - 30; x < f.x2 + 30; x += 2) {
      const auto reached = strands_at({x, y});
      if (reached.empty() || reached.front()->behind != true || !reached.front()->isVisible) continue;
      bool only_behind = true;
      for (const auto& s : reached) only_behind = only_behind && s->behind == true;
      if (!only_behind) continue;
      const bool in_widened = f.x1 < x && x < f.x2 && f.y1 - 25 < y && y < f.y2 + 300;
      const bool in_face = f.x1 < x && x < f.x2 && f.y1 < y && y < f.y2;
      if (in_widened && !in_face && !inside) inside = Point{x, y};  // in the widening itself
      if (!in_widened && !outside) outside = Point{x, y};
    }
  }
  ASSERT_TRUE(inside && outside);

  touch(*inside);
  EXPECT_EQ(bubble_groups(), 0u);
  for (const StrandPtr& s : hair()) EXPECT_TRUE(s->bubbleTable.empty());

  h->advance(40);
  touch(*outside);
  EXPECT_EQ(bubble_groups(), 1u);
  EXPECT_EQ(front_strand_at(*outside)->bubbleTable.size(), 1u);
}

// ---- Shower ----

struct SwingCase {
  double from, to;
};

class ShowerSwingTest : public WashingTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(ShowerSwingTest, TiltedStrandSwingsBackToHangingAndLosesItsBubbles) {
  enter(4);
  const auto [strand, p] = foam_one_strand();
  ASSERT_TRUE(strand);
  const int bubble = strand->bubbleTable.front();

  turn(*strand, GetParam().from);
  select("shower");
  // Only the swing can wash the bubble off.
  const Point at = water_on(*strand, bubble);
  h->down(at.x, at.y - 70);
  EXPECT_EQ(strand->wet_alpha, 1);
  EXPECT_TRUE(strand->bubbleTable.empty());
  h->up(at.x, at.y - 70);
  h->advance(160);
  EXPECT_DOUBLE_EQ(strand->rotation, GetParam().to);
  EXPECT_DOUBLE_EQ(strand->wet_image->rotation, GetParam().to);
  EXPECT_FALSE(strand->transition);
  h->advance(400);
  EXPECT_EQ(salon().bubble_list.count(bubble), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rotations, ShowerSwingTest,
                         ::testing::Values(SwingCase{200, 360}, SwingCase{100, 0}, SwingCase{-10, 0},
                                           SwingCase{359, 360}));

TEST_F(WashingTest, AStrandHangingStraightKeepsItsBubblesUnderTheShower) {
  for (const double rotation : {0.0, 360.0, -720.0}) {
    SCOPED_TRACE(rotation);
    enter(4);
    const auto [strand, p] = foam_one_strand();
    ASSERT_TRUE(strand);
    const int bubble = strand->bubbleTable.front();
    turn(*strand, rotation);
    select("shower");
    const Point at = water_on(*strand, bubble);
    h->down(at.x, at.y - 70);
    EXPECT_EQ(strand->wet_alpha, 1);  // hit
    h->up(at.x, at.y - 70);
    h->advance(600);
    EXPECT_DOUBLE_EQ(strand->rotation, rotation);
    EXPECT_THAT(strand->bubbleTable, ::testing::ElementsAre(bubble));
    EXPECT_EQ(salon().bubble_list.count(bubble), 1u);
  }
}

TEST_F(WashingTest, BubblesNearTheWaterSinkEvenWhereItMissesTheirStrand) {
  enter(4);
  const auto [strand, p] = foam_one_strand();
  ASSERT_TRUE(strand);
  const int bubble = strand->bubbleTable.front();
  const auto group = salon().bubble_list.at(bubble);
  const Point b{group->display->x, group->display->y};
  // The water 25 beside the bubble, on the side away from the strand's middle, misses the strand.
  const Point c = game::frame_to_content(*strand, 0, 0);
  const Point water{b.x + (b.x < c.x ? -25 : 25), b.y};
  ASSERT_GT(std::abs(water.x - c.x), strand->width);
  select("shower");
  h->down(water.x, water.y - 70);
  EXPECT_NE(strand->wet_alpha, 1);
  h->up(water.x, water.y - 70);
  h->advance(250);
  EXPECT_GT(group->display->y, b.y);  // sinking while it fades
  EXPECT_LT(group->display->alpha, 1);
  h->advance(300);
  EXPECT_EQ(salon().bubble_list.count(bubble), 0u);
  EXPECT_FALSE(group->display->is_live());
}

TEST_F(WashingTest, ShowerWetsOverlaysAndStartsDropsOnlyFromFrontStrands) {
  enter(4);
  shower_everything();
  int wet_behind = 0, drops = 0;
  for (const StrandPtr& s : hair()) {
    if (s->wet_alpha != 1) continue;
    EXPECT_GT(s->wet_image->alpha, 0);
    EXPECT_LE(s->wet_image->alpha, s->wet_image->max_alpha + 1e-9);
    game::WetDrop* drop = drop_of(*s);
    if (s->behind == true) {
      ++wet_behind;
      EXPECT_EQ(drop, nullptr) << "behind strand " << s->index;
    } else {
      ++drops;
      ASSERT_NE(drop, nullptr) << "front strand " << s->index;
      EXPECT_EQ(drop->strand(), s);
    }
  }
  EXPECT_GT(wet_behind, 0);
  EXPECT_GT(drops, 20);

  // Within 5 s every drop has started falling from its strand, and goes on while it is wet.
  h->advance(5100);
  int falling = 0;
  for (const StrandPtr& s : hair()) {
    game::WetDrop* drop = drop_of(*s);
    if (!drop) continue;
    if (drop->held("transition")) ++falling;
    EXPECT_TRUE(drop->held("transition") || drop->held("timer"));
  }
  EXPECT_GT(falling, 0);
}

TEST_F(WashingTest, ShowerSoundAndWaterStopOverTheShelfAndOnLifting) {
  enter(4);
  select("shower");
  engine::Particles& particles = h->rt().particles();
  h->down(160, 200);
  ASSERT_TRUE(salon().tool_channel);
  const int channel = *salon().tool_channel;
  EXPECT_TRUE(particles.is_active(game::ShowerEmmiter));
  h->advance(40);
  h->move(160, salon().shelf_line + 20);
  EXPECT_FALSE(salon().tool_channel);
  h->advance(250);
  EXPECT_FALSE(h->rt().audio().is_playing(channel));
  h->move(160, 200);
  EXPECT_TRUE(salon().tool_channel);
  h->up(160, 200);
  EXPECT_FALSE(salon().tool_channel);
  EXPECT_FALSE(particles.is_active(game::ShowerEmmiter));
}

class WindowsShowerTest : public WashingTest {
 protected:
  void SetUp() override {
    HarnessOptions options;
    options.target = "windows";
    enter(1, options);
  }
};

TEST_F(WindowsShowerTest, FirstHitMakesTheDropAndTheSecondStartsIt) {
  select("towel");
  const auto [strand, p] = reachable_front();
  ASSERT_TRUE(strand);
  ASSERT_FALSE(strand->wet_image);
  select("shower");
  const Point c = game::frame_to_content(*strand, 0, 0);
  h->down(c.x, c.y - 70);
  game::WetDrop* drop = drop_of(*strand);
  ASSERT_NE(drop, nullptr);
  EXPECT_FALSE(drop->held("timer"));
  EXPECT_FALSE(salon().drop_positions.empty());
  h->advance(40);
  h->move(c.x, c.y - 70);
  EXPECT_TRUE(drop->held("timer"));
  h->up(c.x, c.y - 70);
}

class WindowsDropsTest : public WindowsShowerTest {
 protected:
  // The drops made, after checking that they hang from front strands at least 15 apart.
  int checked_drops(const char* what) {
    int drops = 0;
    for (const StrandPtr& s : hair()) {
      if (!drop_of(*s)) continue;
      ++drops;
      EXPECT_NE(s->behind, true) << what;
    }
    const auto& taken = salon().drop_positions;
    EXPECT_EQ(taken.size(), static_cast<std::size_t>(drops)) << what;
    for (std::size_t i = 0; i < taken.size(); ++i)
      for (std::size_t j = i + 1; j < taken.size(); ++j)
        EXPECT_GE(app::mathlib::lengthOf(taken[i], taken[j]), 15) << what;
    return drops;
  }
};

TEST_F(WindowsDropsTest, CrowdedRootsGetDropsOnlyAtLeast15Apart) {
  // The roots crowd along the scalp, so the spacing rule alone limits the drops.
  shower_everything();
  const int drops = checked_drops("as grown");
  EXPECT_GT(drops, 5);
  EXPECT_LE(drops, 20);
}

TEST_F(WindowsDropsTest, NoMoreThanTwentyStrandsGetDrops) {
  // Front strands planted 30 apart over the head: twenty get drops, the others none.
  int k = 0;
  for (const StrandPtr& s : hair()) {
    if (s->behind == true) continue;
    s->x = -140 + (k % 10) * 30;
    s->y = -230 + (k / 10) * 30;
    ++k;
  }
  shower_everything();
  EXPECT_EQ(checked_drops("planted apart"), 20);
}

// ---- Towel ----

TEST_F(WashingTest, FourTowelGrabsDryASoakedStrandAndAFifthChangesNothing) {
  enter(1);
  shower_everything();
  select("towel");
  // Beyond the reach of the grab limit from the root, so that the towel grabs.
  const StrandPtr strand = reachable_front(10).first;
  ASSERT_TRUE(strand);
  soak(*strand);
  select("towel");
  const auto p = where_front(strand, 10);
  ASSERT_TRUE(p);
  const double full = strand->wet_image->max_alpha;
  ASSERT_EQ(strand->wet_alpha, 1);
  ASSERT_NEAR(strand->wet_image->alpha, full, 1e-9);
  for (int grab = 1; grab <= 5; ++grab) {
    touch(*p);
    h->advance(200);
    const double left = std::max(0.0, 1 - 0.25 * grab);
    EXPECT_DOUBLE_EQ(strand->wet_alpha, left) << "grab " << grab;
    EXPECT_NEAR(strand->wet_image->alpha, full * left, 1e-9) << "grab " << grab;
  }
  EXPECT_GE(strand->wet_image->alpha, 0);
  EXPECT_FALSE(strand->change_hair);
}

// ---- Sprays ----

TEST_F(WashingTest, SprayOfTheOwnColourDoesNothingAndARecolourKeepsStyleLengthAndBubbles) {
  enter(4);
  select("shampoo");
  StrandPtr old = reachable_front().first;
  ASSERT_TRUE(old);
  soak(*old);  // wet, with a drop falling from it
  ASSERT_NE(drop_of(*old), nullptr);
  select("shampoo");
  const auto p = where_front(old);
  ASSERT_TRUE(p);
  touch(*p);
  ASSERT_EQ(old->bubbleTable.size(), 1u);
  const int place = old->index;
  const int colour = old->colorIndex;

  select("spray", colour);
  touch(*p);
  EXPECT_EQ(hair()[place - 1], old);
  EXPECT_TRUE(old->is_live());

  select("spray", 8);
  const auto before = std::make_tuple(old->x, old->y, old->rotation, old->xScale, old->yScale, old->distance,
                                      old->back, old->behind, old->type, old->bubbleTable);
  touch(*p);
  const StrandPtr now = hair()[place - 1];
  ASSERT_NE(now, old);
  EXPECT_FALSE(old->is_live());
  EXPECT_FALSE(old->wet_image->is_live());
  EXPECT_EQ(std::make_tuple(now->x, now->y, now->rotation, now->xScale, now->yScale, now->distance, now->back,
                            now->behind, now->type, now->bubbleTable),
            before);
  EXPECT_EQ(now->index, place);
  EXPECT_EQ(now->colorIndex, 8);
  EXPECT_EQ(now->image(), "images/hair/hair_straight8.png");
  EXPECT_EQ(now->wet_alpha, 0);
  ASSERT_TRUE(now->wet_image);
  EXPECT_EQ(now->wet_image->alpha, 0);
  EXPECT_DOUBLE_EQ(now->wet_image->max_alpha, 0.4);
  EXPECT_EQ(now->wet_image->rotation, now->rotation);
  EXPECT_EQ(now->wet_image->parent(), now->parent());
  EXPECT_EQ(now->parent()->index_of(now->wet_image.get()), now->parent()->index_of(now.get()) + 1);
  EXPECT_EQ(drop_of(*now)->strand(), now);
  EXPECT_EQ(character().current_expression, character().color_expression);

  // The new strand answers no touch of this spray; the strands under it still do.
  EXPECT_FALSE(now->has_touch_listeners());
  h->advance(40);
  touch(*p);
  EXPECT_EQ(hair()[place - 1], now);
  // Picking a spray again reaches it.
  select("spray", 3);
  touch(*p);
  EXPECT_NE(hair()[place - 1], now);
  EXPECT_EQ(hair()[place - 1]->colorIndex, 3);
}

TEST_F(WashingTest, SprayMistFollowsTheFingerAndStopsOverTheShelfAndOnLifting) {
  enter(4);
  select("spray", 2);
  engine::Particles& particles = h->rt().particles();
  const auto emitter = particles.get_emitter(game::ColorEmmiter);
  ASSERT_TRUE(emitter);
  h->down(150, 120);
  EXPECT_TRUE(particles.is_active(game::ColorEmmiter));
  EXPECT_EQ(emitter->x, 150);
  EXPECT_EQ(emitter->y, 120);
  EXPECT_TRUE(salon().tool_channel);
  h->move(150, salon().shelf_line + 10);
  EXPECT_FALSE(particles.is_active(game::ColorEmmiter));
  EXPECT_FALSE(salon().tool_channel);
  h->move(150, 120);
  EXPECT_TRUE(salon().tool_channel);
  h->up(150, 120);
  EXPECT_FALSE(particles.is_active(game::ColorEmmiter));
  EXPECT_FALSE(salon().tool_channel);
}

}  // namespace
}  // namespace salon_test
