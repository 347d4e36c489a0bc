// The scissors and the shaver: cutting strands to the finger, the shortest length, the shaver's
// vanishing strands, the bubbles a cut takes with it, the trail and the shaver's buzz. Character 2's
// long straight hair.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/mathlib.hpp"
#include "app/sounds.hpp"
#include "engine/audio.hpp"
#include "engine/events.hpp"
#include "engine/particles.hpp"
#include "engine/scenes.hpp"
#include "engine/timers.hpp"
#include "game/effects.hpp"
#include "game/shaping_tools.hpp"
#include "tests/game/tools_fixture.hpp"

namespace salon_test {
namespace {

using app::mathlib::lengthOf;
using engine::Point;

class CuttingTest : public ToolsTest {
 protected:
  void SetUp() override { enter(2); }

  // The length a cut at `p` leaves, as the tool measures it (`reach`: 0.85 scissors, 0.9 shaver).
  static double cut_at(const game::hair_strand& s, Point p, double reach) {
    return lengthOf(game::root_point(s), p) / (s.height * reach);
  }
  // Puts bubble groups on the strand at these distances from its root (placed, as the shampoo places
  // them, at the touch's screen coordinates); returns their indices.
  std::vector<int> bubbles_on(game::hair_strand& s, const std::vector<double>& distances) {
    std::vector<int> indices;
    for (double d : distances) {
      const int index = static_cast<int>(salon().bubble_list.size()) + 1;
      auto group = h->rt().newGroup(salon().bubble_group.get());
      const Point at = along(s, d);
      group->x = at.x;
      group->y = at.y;
      h->rt().newImageRect(group.get(), "images/particles/bubble.png", 16, 16);
      salon().bubble_list[index] = std::make_shared<app::Item>(group);
      s.bubbleTable.push_back(index);
      indices.push_back(index);
    }
    return indices;
  }
  bool bubble_left(int index) { return salon().bubble_list.count(index) > 0; }
};

TEST_F(CuttingTest, ScissorsCutToTheFingerButNeverBelowTheShortest) {
  pick(kScissors);
  game::hair_strand& s = left_strand();
  const double full = screen_length(s);

  const Point half = along(s, full * 0.5);
  const double expected = cut_at(s, half, 0.85);
  touch(half);
  EXPECT_NEAR(s.yScale, expected, 1e-9);
  EXPECT_NEAR(s.wet_image->yScale, s.yScale, 1e-9);

  touch(along(s, 3));  // right by the root
  EXPECT_DOUBLE_EQ(s.yScale, game::shortest_strand);

  s.yScale = 0.07;  // within 0.02 of the shortest: left alone even nearer the root
  touch(along(s, 1));
  EXPECT_DOUBLE_EQ(s.yScale, 0.07);
}

TEST_F(CuttingTest, ACutBeyondTheEndDoesNothing) {
  pick(kScissors);
  game::hair_strand& s = left_strand();
  touch(along(s, screen_length(s) * 0.1));
  const double length = s.yScale;
  // The corner of the strand's tip lies farther from the root than the cut length reaches.
  const Point corner = game::frame_to_content(s, s.width / 2 - 0.5, s.height / 2 - 0.5);
  ASSERT_GE(cut_at(s, corner, 0.85), length);
  ASSERT_FALSE(h->rt().input().hit_test(corner.x, corner.y).empty());
  touch(corner);
  EXPECT_DOUBLE_EQ(s.yScale, length);
}

TEST_F(CuttingTest, CutHairFliesInTheStrandsColour) {
  pick(kScissors);
  game::hair_strand& s = left_strand();
  const Point p = along(s, screen_length(s) * 0.6);
  down(p);
  const auto emitter = particles().get_emitter(game::HairCutEmmiter);
  ASSERT_TRUE(emitter);
  EXPECT_DOUBLE_EQ(emitter->x, p.x);
  EXPECT_DOUBLE_EQ(emitter->y, p.y);
  const std::string stem = "images/particles/hair" + std::to_string(s.colorIndex);
  EXPECT_EQ(particles().type_settings("HairCut")->pictures, (std::vector<std::string>{stem + "1.png", stem + "2.png"}));
  h->frames(4);
  EXPECT_GE(emitter->particle_count(), 2u);
  EXPECT_LE(emitter->particle_count(), 3u);
  EXPECT_EQ(character().current_expression, character().scissors_expression);
  up(p);
}

TEST_F(CuttingTest, TheShaverMakesShortStrandsVanishButTheyStayTouchable) {
  pick(kShaver);
  game::hair_strand& s = left_strand();
  s.wet_alpha = 1;
  s.wet_image->alpha = s.wet_image->max_alpha;
  struct Case {
    double share;  // of the strand's full length on screen, where the finger goes
    bool visible;
  };
  const Case cases[] = {{0.6, true}, {0.35, true}, {0.2, false}};
  const double full = screen_length(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    const Point p = along(s, full * c.share);
    const double cut = cut_at(s, p, 0.9);
    touch(p);
    EXPECT_EQ(s.isVisible, c.visible);
    EXPECT_EQ(s.wet_image->isVisible, c.visible);
    EXPECT_NEAR(s.yScale, c.visible ? cut : game::shortest_strand, 1e-9);
    EXPECT_NEAR(s.wet_image->yScale, s.yScale, 1e-9);
  }
  EXPECT_DOUBLE_EQ(s.wet_alpha, 0);
  EXPECT_DOUBLE_EQ(s.wet_image->alpha, 0);
  EXPECT_EQ(character().current_expression, character().trimmer_expression);

  // Still there for touches, and the shaver passes over it.
  const Point root = along(s, 1);
  const auto hits = h->rt().input().hit_test(root.x, root.y);
  EXPECT_NE(std::find_if(hits.begin(), hits.end(), [&s](const auto& o) { return o.get() == &s; }), hits.end());
  touch(root);
  EXPECT_DOUBLE_EQ(s.yScale, game::shortest_strand);
  EXPECT_FALSE(s.isVisible);
}

TEST_F(CuttingTest, ACutTakesOnlyTheBubblesBeyondItAndAVanishingStrandLosesAll) {
  struct Case {
    const char* what;
    int tool;
    double cut_share;  // of the strand's length on screen
    std::vector<bool> left;  // bubbles at 10%, 40%, 70% and 90% of the length
  };
  const Case cases[] = {
      {"scissors at half length", kScissors, 0.5, {true, true, false, false}},
      {"shaver at half length", kShaver, 0.5, {true, true, false, false}},
      {"shaver making the strand vanish", kShaver, 0.15, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter(2);
    pick(c.tool);
    game::hair_strand& s = left_strand();
    const double full = screen_length(s);
    const std::vector<int> bubbles = bubbles_on(s, {full * 0.1, full * 0.4, full * 0.7, full * 0.9});
    touch(along(s, full * c.cut_share));
    h->advance(100);
    for (std::size_t i = 0; i < bubbles.size(); ++i) {
      // Fading, but not gone yet.
      ASSERT_TRUE(bubble_left(bubbles[i]));
      EXPECT_EQ(salon().bubble_list[bubbles[i]]->display->alpha == 1, static_cast<bool>(c.left[i]));
    }
    h->advance(200);
    for (std::size_t i = 0; i < bubbles.size(); ++i) EXPECT_EQ(bubble_left(bubbles[i]), c.left[i]) << i;
    if (!s.isVisible) {
      EXPECT_TRUE(s.bubbleTable.empty());
    }
  }
}

TEST_F(CuttingTest, TheCombsGrabWipesAllTheStrandsBubbles) {
  pick(kComb);
  game::hair_strand& s = left_strand();
  const double full = screen_length(s);
  const std::vector<int> bubbles = bubbles_on(s, {full * 0.1, full * 0.9});
  down(along(s, full * 0.5));
  EXPECT_TRUE(s.bubbleTable.empty());
  h->advance(300);
  for (int index : bubbles) EXPECT_FALSE(bubble_left(index));
}

TEST_F(CuttingTest, TheShaverBuzzesOnlyAboveTheShelf) {
  pick(kShaver);
  audio().clear_calls();
  const auto plays = [this] {
    int n = 0;
    for (const auto& call : audio().calls())
      if (call.op == engine::AudioOp::Play && call.file.filename() == "shaver.wav") {
        EXPECT_EQ(call.loops, -1);
        ++n;
      }
    return n;
  };

  down({100, 300});
  ASSERT_TRUE(salon().tool_channel);
  const int first = *salon().tool_channel;
  EXPECT_TRUE(audio().is_playing(first));
  EXPECT_DOUBLE_EQ(audio().volume(first), 0.5);
  move({100, 350});
  EXPECT_EQ(plays(), 1);  // the buzz goes on

  move({100, 420});  // onto the shelf
  EXPECT_FALSE(salon().tool_channel);
  EXPECT_TRUE(faded(first));

  move({100, 380});  // back above it
  ASSERT_TRUE(salon().tool_channel);
  const int second = *salon().tool_channel;
  EXPECT_EQ(plays(), 2);
  up({100, 380});
  EXPECT_FALSE(salon().tool_channel);
  EXPECT_TRUE(faded(second));
  h->advance(250);
  EXPECT_FALSE(audio().is_playing(second));
}

TEST_F(CuttingTest, TheScissorsLeaveAFadingTrail) {
  pick(kScissors);
  const std::size_t before = salon().effects_group->numChildren();
  down({60, 120});
  EXPECT_DOUBLE_EQ(tools().last_trail_point.x, 60);
  move({70, 125});
  move({80, 130});
  ASSERT_EQ(tools().trail_pieces.size(), 4u);  // a dot and a line per move
  EXPECT_EQ(salon().effects_group->numChildren(), static_cast<int>(before + 4));
  auto line = std::dynamic_pointer_cast<engine::Line>(tools().trail_pieces[3]);
  ASSERT_TRUE(line);
  EXPECT_DOUBLE_EQ(line->x, 70);  // from the last point to the finger
  EXPECT_DOUBLE_EQ(line->y, 125);
  up({80, 130});
  h->advance(250);
  EXPECT_LT(line->strokeWidth, 5);
  EXPECT_GT(line->strokeWidth, 1);
  h->advance(300);
  EXPECT_TRUE(tools().trail_pieces.empty());
  EXPECT_EQ(salon().effects_group->numChildren(), static_cast<int>(before));
  EXPECT_FALSE(line->is_live());
}

// Nothing of a closed salon fires later: the trail removals and the tools' clock are timers of the
// scene, and the pauses (the comb's, the sound gates) go with the tool state, an item of the scene.
TEST_F(CuttingTest, LeavingTheSalonCancelsTheToolsTimers) {
  pick(kScissors);
  game::hair_strand& s = left_strand();
  down(along(s, screen_length(s) * 0.9));
  move(along(s, screen_length(s) * 0.7));
  move(along(s, screen_length(s) * 0.5));
  up(along(s, screen_length(s) * 0.5));
  ASSERT_TRUE(game::pause_running(salon(), game::ToolPause::cut_sound));
  std::vector<engine::TimerId> timers;
  for (const auto& [name, id] : salon().salon_root->timers)
    if (name.rfind("trail_", 0) == 0 || name == "tool_clock") timers.push_back(id);
  ASSERT_EQ(timers.size(), 3u);
  for (engine::TimerId id : timers) ASSERT_TRUE(h->rt().timers().active(id));
  const std::weak_ptr<app::Animated> state = tools().weak_from_this();

  h->rt().scenes().goto_scene("menu");
  h->advance(320);  // the fade; the salon is destroyed before the trail's 500 ms are up
  ASSERT_EQ(h->scene(), "menu");
  ASSERT_EQ(h->rt().scenes().find("game"), nullptr);
  for (engine::TimerId id : timers) EXPECT_FALSE(h->rt().timers().active(id));
  EXPECT_TRUE(state.expired());
  h->advance(1000);
}

}  // namespace
}  // namespace salon_test
