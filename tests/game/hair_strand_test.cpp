// Hair strands: the record as made, root and pivot points through a chain of groups, and the two
// layerings with their invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "game/hair_strand.hpp"
#include "tests/game/character_fixture.hpp"

namespace {

using character_test::CharacterTest;
using game::hair_strand;
using game::StrandPtr;

class HairStrandTest : public CharacterTest {};

// Pins the state that later steps start from: nothing combed, recoloured or wet, and the overlay
// present but invisible.
TEST_F(HairStrandTest, FreshStrandCarriesStyleColourAndDryOverlayBelowIt) {
  auto c = make_character(4);  // style 3 "iron", colour 5
  ASSERT_TRUE(c);
  for (const auto& s : c->hair_array) {
    SCOPED_TRACE(testing::Message() << "strand " << s->index);
    EXPECT_EQ(s->type, "iron");
    EXPECT_EQ(s->colorIndex, 5);
    EXPECT_EQ(s->image(), "images/hair/hair_straight5.png");
    // The 640x960 screen draws the "-hd" twins, at two pixels a unit.
    EXPECT_EQ(std::filesystem::path(s->file()).filename(), "hair_straight5-hd.png");
    // Sizes are in content units, so a width of 17 is 34 pixels of the double-size picture.
    EXPECT_EQ(s->pixel_ratio(), 2);
    EXPECT_EQ(s->width, 17);
    EXPECT_EQ(s->height, 205);
    // The anchor is a fraction of the picture: 0.338235 * 17 = 5.75 units from the left edge and
    // 0.0329268 * 205 = 6.75 from the top. The middle of the width is 8.5, hence the root 2.75 to
    // the right of the anchor in the point tests below.
    EXPECT_NEAR(s->anchorX, 0.338235, 1e-6);
    EXPECT_NEAR(s->anchorY, 0.0329268, 1e-6);
    // A starting value only; measuring in layer_by_nearness replaces it.
    EXPECT_EQ(s->distance, 500);
    EXPECT_EQ(s->wet_alpha, 0);
    EXPECT_TRUE(s->bubbleTable.empty());
    EXPECT_FALSE(s->listener || s->changeColorNum || s->change || s->change_hair);
    ASSERT_TRUE(s->wet_image);
    const auto& w = *s->wet_image;
    EXPECT_EQ(w.image(), "images/hair/hair_straight_wet.png");
    EXPECT_EQ(std::filesystem::path(w.file()).filename(), "hair_straight_wet-hd.png");
    EXPECT_EQ(w.pixel_ratio(), 2);
    EXPECT_EQ(w.alpha, 0);
    // The strength depends on the colour, here 5. It is the ceiling for the overlay's alpha, which
    // itself starts at 0.
    EXPECT_DOUBLE_EQ(w.max_alpha, 0.2);
    EXPECT_EQ(w.width, s->width);
    EXPECT_EQ(w.height, s->height);
    EXPECT_EQ(w.anchorX, s->anchorX);
    EXPECT_EQ(w.anchorY, s->anchorY);
    EXPECT_EQ(w.x, s->x);
    EXPECT_EQ(w.y, s->y);
    ASSERT_EQ(w.parent(), s->parent());
    // A fresh overlay lies directly below its strand. Layering turns this round and puts it
    // directly above, so the two states need different checks.
    EXPECT_EQ(s->parent()->index_of(&w) + 1, s->parent()->index_of(s.get()));
  }
}

TEST(HairStyleTest, StylesAndWetStrengthsByNumberTypeAndColour) {
  struct Case {
    const char* type;
    int number;
    double fx, fy;
  } cases[] = {{"curl", 1, 0.480769, 0.0234375}, {"loose", 2, 0.366667, 0.0276316}, {"iron", 3, 0.338235, 0.0329268}};
  for (const auto& c : cases) {
    const auto* style = game::style_by_type(c.type);
    ASSERT_TRUE(style);
    // Compares addresses: both lookups must lead to the same style object, not to equal copies.
    EXPECT_EQ(style, game::style_by_number(c.number));
    EXPECT_NEAR(style->anchor_fraction_x(), c.fx, 1e-6);
    EXPECT_NEAR(style->anchor_fraction_y(), c.fy, 1e-6);
  }
  // The word appears in the picture names of the "iron" style but is not a type, so the lookup
  // gives null, as does a number past the last style.
  EXPECT_EQ(game::style_by_type("straight"), nullptr);
  EXPECT_EQ(game::style_by_number(4), nullptr);
  // The colour number ends the strand's picture name, while the wet picture has none and serves
  // the style in all its colours.
  EXPECT_EQ(game::style_by_number(2)->strand_image(3), "images/hair/hair_loose3.png");
  EXPECT_EQ(game::style_by_number(1)->wet_image(), "images/hair/hair_curly_wet.png");
  EXPECT_DOUBLE_EQ(game::wet_alpha_max_of(1), 0.07);
  EXPECT_DOUBLE_EQ(game::wet_alpha_max_of(8), 0.4);
  // Colours 0 and 9 lie just outside the range and give strength 0 instead of an error.
  EXPECT_DOUBLE_EQ(game::wet_alpha_max_of(0), 0);
  EXPECT_DOUBLE_EQ(game::wet_alpha_max_of(9), 0);
}

// A strand at (10, -120) in a head-like group at (0, -1) inside a character group at (100, 200),
// scale 0.85. Expected points worked out by hand from the offsets of each style's root and pivot from
// its anchor: (0.25, -4.5) / (0.25, 89.25), (2, -5.25) / (2, 87.125), (2.75, -6.75) / (2.75, 92.375).
TEST_F(HairStrandTest, RootAndPivotPointsOnScreenThroughTheGroups) {
  // For the upright case the anchor lands at x = 100 + 0.85 * 10 = 108.5 and y = 200 + 0.85 * (-1
  // - 120) = 97.15. The root offset (0.25, -4.5) then adds (0.2125, -3.825), which gives
  // (108.7125, 93.325).
  auto outer = rt().newGroup(&rt().stage());
  outer->x = 100;
  outer->y = 200;
  outer->xScale = outer->yScale = 0.85;
  auto inner = rt().newGroup(outer.get());
  inner->y = -1;
  struct Case {
    const char* what;
    int style;
    // Scaling comes before turning. In the 90 degree case the root offset (2.75, -6.75) becomes
    // (-2.75, -3.375) by the scales, then (3.375, -2.75) by the turn. Times 0.85 and added to
    // (108.5, 97.15), that is (111.36875, 94.8125). Turning first would give another point.
    double rotation, xScale, yScale;
    engine::Point root, pivot;
  } cases[] = {
      {"upright", 1, 0, 1, 1, {108.7125, 93.325}, {108.7125, 173.0125}},
      {"mirrored", 2, 0, -1, 1, {106.8, 92.6875}, {106.8, 171.20625}},
      {"shortened", 3, 0, 1, 0.25, {110.8375, 95.715625}, {110.8375, 116.7796875}},
      {"turned, mirrored, half", 3, 90, -1, 0.5, {111.36875, 94.8125}, {69.240625, 94.8125}},
      {"turned back, shorter", 1, -30, 1, 0.8, {107.154030398, 94.393712264}, {139.029030398, 149.602831756}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = game::new_hair_strand(app(), *game::style_by_number(c.style), 1);
    // The strand needs its place in the group chain before the points are asked for, since they
    // are computed through its parents.
    inner->insert(s);
    s->x = 10;
    s->y = -120;
    s->rotation = c.rotation;
    s->xScale = c.xScale;
    s->yScale = c.yScale;
    const engine::Point root = game::root_point(*s), pivot = game::pivot_point(*s);
    EXPECT_NEAR(root.x, c.root.x, 1e-6);
    EXPECT_NEAR(root.y, c.root.y, 1e-6);
    EXPECT_NEAR(pivot.x, c.pivot.x, 1e-6);
    EXPECT_NEAR(pivot.y, c.pivot.y, 1e-6);
    // The picture's centre is the frame's origin.
    const engine::Point centre = game::frame_to_content(*s, 0, 0);
    const engine::Bounds b = s->contentBounds();
    if (c.rotation == 0) {
      EXPECT_NEAR(centre.x, (b.xMin + b.xMax) / 2, 1e-6);
      EXPECT_NEAR(centre.y, (b.yMin + b.yMax) / 2, 1e-6);
    }
    s->removeSelf();
  }
}

TEST_F(HairStrandTest, PointsFollowTheBreathingHeadAndTheCharacterGroup) {
  auto c = make_character(4);
  ASSERT_TRUE(c);
  // The breathing transitions would otherwise go on driving the two positions that are set by hand
  // next.
  c->cancel_transition("live_transition1");
  c->cancel_transition("live_transition2");
  c->head->y = -1;   // the head at the top of a breath
  c->back->y = -1.5;  // and the body
  const auto& front = *c->hair_array[0];   // in hair_group: (-36.5, -176)
  // Index 99 is strand 100, the first of the block behind in layout D.
  const auto& behind = *c->hair_array[99];  // in hair_back_group: (-48, -148)
  for (const auto* s : {&front, &behind}) {
    // The hair definition has already turned and scaled these strands. An upright, full-size shape
    // lets the style's offsets be added as they are.
    const_cast<hair_strand*>(s)->rotation = 0;
    const_cast<hair_strand*>(s)->xScale = 1;
    const_cast<hair_strand*>(s)->yScale = 1;
  }
  // Character group at (160, 320) scale 0.85; the iron style's root lies (2.75, -6.75) from the anchor.
  const engine::Point r1 = game::root_point(front);
  EXPECT_NEAR(r1.x, 160 + 0.85 * (-36.5 + 2.75), 1e-9);
  // The head's -1 is a character unit and is scaled with the rest: 320 + 0.85 * -183.75 =
  // 163.8125.
  EXPECT_NEAR(r1.y, 320 + 0.85 * (-176 - 6.75 - 1), 1e-9);
  const engine::Point p2 = game::pivot_point(behind);
  EXPECT_NEAR(p2.x, 160 + 0.85 * (-48 + 2.75), 1e-9);
  // The hair behind moves with the body and not with the head, so -1.5 enters here: 320 + 0.85 *
  // -57.125 = 271.44375.
  EXPECT_NEAR(p2.y, 320 + 0.85 * (-148 + 92.375 - 1.5), 1e-9);
}

// What a layering must leave behind, whatever the distances: a dense list renumbered by place, each
// group holding the same strands as before with each overlay right above its strand.
void expect_common_invariants(const std::vector<StrandPtr>& hair, const std::map<const hair_strand*, engine::Group*>& groups) {
  // Equal sizes, no strand seen twice and each one known from before together mean that the list
  // is a reordering of the same strands, with none lost or added.
  ASSERT_EQ(hair.size(), groups.size());
  std::set<const hair_strand*> seen;
  for (std::size_t i = 0; i < hair.size(); ++i) {
    const hair_strand& s = *hair[i];
    ASSERT_EQ(s.index, static_cast<int>(i) + 1);
    ASSERT_TRUE(seen.insert(&s).second);
    ASSERT_TRUE(groups.contains(&s));
    ASSERT_EQ(s.parent(), groups.at(&s)) << "strand " << s.index << " changed group";
    ASSERT_TRUE(s.wet_image);
    ASSERT_EQ(s.wet_image->parent(), s.parent());
    // A higher place is drawn later, so the overlay covers its own strand but not the strands in
    // front of it.
    ASSERT_EQ(s.parent()->index_of(s.wet_image.get()), s.parent()->index_of(&s) + 1) << "strand " << s.index;
  }
}

// Keyed by address, because a layering changes both the position in the list and the index. Take
// the map before the layering that is to be checked.
std::map<const hair_strand*, engine::Group*> groups_of(const std::vector<StrandPtr>& hair) {
  std::map<const hair_strand*, engine::Group*> m;
  for (const auto& s : hair) m[s.get()] = s->parent();
  return m;
}

// Random distances with many ties, drawn from a few values.
void shuffle_distances(std::vector<StrandPtr>& hair, std::mt19937& rng) {
  // With 41 possible values, from 0 to 100 in steps of 2.5, any list of more than 41 strands must
  // contain ties.
  std::uniform_int_distribution<int> pick(0, 40);
  for (auto& s : hair) s->distance = pick(rng) * 2.5;
}

TEST_F(HairStrandTest, LayerByNearnessDrawsNearestFrontmostWhateverTheDistances) {
  auto c = make_character(4);
  ASSERT_TRUE(c);
  // Worn glasses in the hair group stay below every strand.
  auto glasses = rt().newRect(c->hair_group.get(), 0, -120, 40, 10);
  const auto groups = groups_of(c->hair_array);
  // A fixed seed repeats the same rounds, so a failure can be reproduced.
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    shuffle_distances(c->hair_array, rng);
    // With false the shuffled distances are kept and the point plays no part; true would measure
    // them anew.
    game::layer_by_nearness(*c, {0, 0}, false);
    const auto& hair = c->hair_array;
    expect_common_invariants(hair, groups);
    for (std::size_t i = 1; i < hair.size(); ++i) ASSERT_LE(hair[i - 1]->distance, hair[i]->distance);
    // Places count from 1 at the bottom. The glasses were added last, on top of the hair, so the
    // layering has to bring all strands above them.
    EXPECT_EQ(c->hair_group->index_of(glasses.get()), 1);
    // In each group, back to front, the strands come from the farthest to the nearest.
    for (const auto* g : {c->hair_group.get(), c->hair_back_group.get()}) {
      // Starts one above the highest index, so the first strand found passes. After that the
      // indices must fall strictly towards the front, which puts the strand with the lowest index
      // on top of its group.
      int last_place = static_cast<int>(hair.size()) + 1;
      for (const auto& child : g->children()) {
        // The groups also hold overlays and the glasses; the cast gives null for those and they
        // are passed over.
        const auto* strand = dynamic_cast<const hair_strand*>(child.get());
        if (!strand) continue;
        ASSERT_LT(strand->index, last_place);
        last_place = strand->index;
      }
    }
  }
}

TEST_F(HairStrandTest, LayerByNearnessMeasuresFromThePointToEachPivot) {
  auto c = make_character(1);
  ASSERT_TRUE(c);
  for (const auto& s : c->hair_array) EXPECT_EQ(s->distance, 500);
  const engine::Point sort_point{160 - 30, 320 - 230};
  game::layer_by_nearness(*c, sort_point, true);
  for (const auto& s : c->hair_array) {
    // Layering changes order and not position, so the pivot taken now is the one that was
    // measured.
    const engine::Point p = game::pivot_point(*s);
    EXPECT_NEAR(s->distance, std::hypot(p.x - sort_point.x, p.y - sort_point.y), 1e-9);
  }
  expect_common_invariants(c->hair_array, groups_of(c->hair_array));
  // The frontmost strand of the hair group is the nearest of its strands.
  const auto front = std::dynamic_pointer_cast<hair_strand>(c->hair_group->child(c->hair_group->numChildren() - 1));
  // The topmost child is the nearest strand's overlay, so the strand itself is one place below it,
  // which is the child fetched above.
  ASSERT_TRUE(front);
  for (const auto& s : c->hair_array)
    if (s->parent() == c->hair_group.get()) {
      EXPECT_LE(front->distance, s->distance);
    }
}

// Lists all children from back to front, overlays included. The pointers do not own the objects,
// so the list is good only while they live.
std::vector<const engine::DisplayObject*> draw_order(const engine::Group& g) {
  std::vector<const engine::DisplayObject*> order;
  for (const auto& child : g.children()) order.push_back(child.get());
  return order;
}

TEST_F(HairStrandTest, LayerCombedBringsCombedStrandsUpFarthestFrontmost) {
  auto c = make_character(4);
  ASSERT_TRUE(c);
  // Puts the overlays above their strands first. layer_combed leaves the strands that are not
  // combed where they are, so fresh overlays would stay below them and fail the common checks.
  game::layer_by_nearness(*c, {110, 70}, true);
  const auto groups = groups_of(c->hair_array);
  std::mt19937 rng(5);
  std::bernoulli_distribution combed(0.3);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    for (auto& s : c->hair_array) s->change = combed(rng);
    shuffle_distances(c->hair_array, rng);
    // The draw order of the strands that are not combed, per group, before the layering.
    std::map<const engine::Group*, std::vector<const engine::DisplayObject*>> still_before;
    // Must be recorded before the call, as the order is compared with itself afterwards.
    for (const auto* g : {c->hair_group.get(), c->hair_back_group.get()})
      for (const auto* o : draw_order(*g)) {
        const auto* s = dynamic_cast<const hair_strand*>(o);
        if (s && !s->change) still_before[g].push_back(s);
      }

    game::layer_combed(*c, {0, 0});
    const auto& hair = c->hair_array;
    expect_common_invariants(hair, groups);
    // The list is sorted by falling distance over all strands, combed or not, while drawing
    // changes for the combed ones alone. An index therefore says nothing about the drawing place
    // of a strand that is not combed.
    for (std::size_t i = 1; i < hair.size(); ++i) ASSERT_GE(hair[i - 1]->distance, hair[i]->distance);
    for (const auto* g : {c->hair_group.get(), c->hair_back_group.get()}) {
      std::vector<const engine::DisplayObject*> still;
      std::vector<const hair_strand*> moved;
      for (const auto* o : draw_order(*g)) {
        const auto* s = dynamic_cast<const hair_strand*>(o);
        if (!s) continue;
        if (s->change) {
          moved.push_back(s);
        } else {
          // Once a combed strand has been met, no other kind may follow, so the combed ones form
          // one run on top of the group.
          ASSERT_TRUE(moved.empty()) << "a combed strand lies below one that is not";
          still.push_back(s);
        }
      }
      EXPECT_EQ(still, still_before[g]);
      // Back to front: nearest to farthest.
      for (std::size_t i = 1; i < moved.size(); ++i) ASSERT_LE(moved[i - 1]->distance, moved[i]->distance);
    }
  }
}

TEST_F(HairStrandTest, LayerCombedWithoutCombedStrandsOnlyRenumbers) {
  auto c = make_character(2);
  ASSERT_TRUE(c);
  game::layer_by_nearness(*c, {160, 100}, true);
  std::mt19937 rng(3);
  // New distances make the list order differ from the drawing order, so the test shows that
  // sorting the list does not disturb the groups.
  shuffle_distances(c->hair_array, rng);
  const auto front = draw_order(*c->hair_group), back = draw_order(*c->hair_back_group);
  game::layer_combed(*c, {0, 0});
  EXPECT_EQ(draw_order(*c->hair_group), front);
  EXPECT_EQ(draw_order(*c->hair_back_group), back);
  for (std::size_t i = 0; i < c->hair_array.size(); ++i) EXPECT_EQ(c->hair_array[i]->index, static_cast<int>(i) + 1);
}

// The common checks demand an overlay for each strand and cannot serve here, so the numbering and
// the place of the glasses are checked directly.
TEST(HairStrandWindowsTest, LayeringWithoutOverlaysBringsOnlyStrands) {
  testing_support::Harness h(character_test::game_options("windows"));
  auto c = game::lib_character::new_character(h.app(), {4, nullptr});
  ASSERT_TRUE(c);
  auto glasses = h.rt().newRect(c->hair_group.get(), 0, -120, 40, 10);
  game::layer_by_nearness(*c, {100, 60}, true);
  EXPECT_EQ(c->hair_group->index_of(glasses.get()), 1);
  for (std::size_t i = 0; i < c->hair_array.size(); ++i) {
    const auto& s = *c->hair_array[i];
    EXPECT_EQ(s.index, static_cast<int>(i) + 1);
    EXPECT_FALSE(s.wet_image);
  }
  c->destroy();
}

}  // namespace
