// The dryer, the magic wand and the style tools through real touches on the salon's hair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "app/mathlib.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/particles.hpp"
#include "engine/scenes.hpp"
#include "engine/timers.hpp"
#include "game/effects.hpp"
#include "game/screen_edges.hpp"
#include "game/shaping_tools.hpp"
#include "tests/game/tools_fixture.hpp"

namespace salon_test {
namespace {

using engine::Point;
using game::StrandPtr;

class StyleTest : public ToolsTest {
 protected:
  bool root_timer(const char* name) { return game::root_timer_running(salon(), name); }
  // How far a strand's turn is from `rotation`, in degrees, the short way round.
  static double off(double rotation, double wanted) {
    const double d = std::fmod(std::fabs(rotation - wanted), 360.0);
    return std::min(d, 360 - d);
  }
};

// ---- Dryer ----

TEST_F(StyleTest, DryerTurnsStrandsAwayFromTheFingerOfTheEventThatArmedTheTurnAtMostEvery15Ms) {
  enter(1);
  select("dryer");
  const Point left{30, 200}, right{290, 200};
  // Each strand turns away along the line from the finger to its pivot, measured as it stands when
  // the turn comes, and takes that length as its distance.
  std::map<const game::hair_strand*, Point> pivots;
  const auto remember_pivots = [&] {
    for (const StrandPtr& s : hair()) pivots[s.get()] = game::pivot_point(*s);
  };
  const auto expect_turned_from = [&](Point finger, double away, bool exactly) {
    for (const StrandPtr& s : hair()) {
      EXPECT_LT(off(s->rotation, away), 60) << s->index;  // away from the finger
      EXPECT_DOUBLE_EQ(s->wet_image->rotation, s->rotation);
      if (!exactly) continue;
      const Point pivot = pivots.at(s.get());
      EXPECT_DOUBLE_EQ(s->rotation, app::mathlib::angleBetweenPoints(finger, pivot) - 90) << s->index;
      EXPECT_DOUBLE_EQ(s->distance, app::mathlib::lengthOf(finger, pivot));
    }
  };
  h->down(left.x, left.y);  // arms the turn with this point
  EXPECT_TRUE(root_timer("hairDryerDelay"));
  remember_pivots();
  h->move(right.x, right.y);  // comes while the turn is armed: it turns from the left
  expect_turned_from(left, -90, true);
  EXPECT_FALSE(root_timer("hairDryerDelay"));

  // Each strand's distance is measured from the finger; the nearest stands in front.
  for (std::size_t i = 0; i < hair().size(); ++i) {
    EXPECT_EQ(hair()[i]->index, static_cast<int>(i) + 1);
    if (i > 0) {
      EXPECT_LE(hair()[i - 1]->distance, hair()[i]->distance);
    }
  }
  const StrandPtr& nearest = hair().front();
  engine::Group& group = *nearest->parent();
  EXPECT_EQ(group.child(group.numChildren()), nearest->wet_image);

  h->move(right.x, right.y);  // arms the turn from the right
  h->frames(1);
  expect_turned_from(right, 90, false);  // the flutter has flipped strands in between
  h->up(right.x, right.y);
}

TEST_F(StyleTest, DryerDriesEveryStrandAtOnceAndTheOverlaysOnlyWhileItBlows) {
  enter(1);
  shower_everything();
  h->advance(1000);
  select("dryer");
  const Point p{160, 120};
  h->down(p.x, p.y);
  int still_dark = 0;
  for (const StrandPtr& s : hair()) {
    EXPECT_EQ(s->wet_alpha, 0);
    still_dark += s->wet_image->alpha > 0;
  }
  EXPECT_GT(still_dark, 0);

  // Lifting the finger early: the overlays keep what they have left.
  h->move(p.x, p.y);
  h->move(p.x, p.y);
  h->up(p.x, p.y);
  std::vector<double> left;
  for (const StrandPtr& s : hair()) left.push_back(s->wet_image->alpha);
  EXPECT_GT(*std::max_element(left.begin(), left.end()), 0);
  h->advance(500);
  for (std::size_t i = 0; i < hair().size(); ++i) EXPECT_EQ(hair()[i]->wet_image->alpha, left[i]);
  EXPECT_FALSE(root_timer("hairDryerTimer"));
  EXPECT_FALSE(salon().tool_channel);
  EXPECT_FALSE(h->rt().particles().is_active(game::HairDryerEmmiter));
  EXPECT_EQ(character().current_expression, "normal");

  // Blowing on: every overlay dries out within 1000 ms x its opacity.
  h->down(p.x, p.y);
  for (int i = 0; i < 20; ++i) h->move(p.x, p.y);
  for (const StrandPtr& s : hair()) EXPECT_EQ(s->wet_image->alpha, 0) << s->index;
  h->up(p.x, p.y);

  // The drops stop falling from the dried strands.
  h->advance(7000);
  for (const StrandPtr& s : hair()) {
    if (game::WetDrop* drop = drop_of(*s)) {
      EXPECT_EQ(drop->drop->alpha, 0);
      EXPECT_FALSE(drop->held("timer"));
      EXPECT_FALSE(drop->held("transition"));
    }
  }
}

TEST_F(StyleTest, ABubbleDroppedWhileItFadesEndsItsFade) {
  enter(1);
  const auto [strand, p] = foam_one_strand();
  ASSERT_TRUE(strand);
  const int index = strand->bubbleTable.front();
  auto bubble = salon().bubble_list.at(index);
  game::send_bubble_away(salon(), index, {50, 0}, 300);
  ASSERT_TRUE(bubble->active("transition"));
  const engine::TweenId fade = bubble->held("transition")->tween;
  const auto display = bubble->display;
  h->advance(100);
  salon().bubble_list.erase(index);
  bubble.reset();
  EXPECT_FALSE(h->rt().transitions().active(fade));
  const double x = display->x;
  h->advance(500);
  EXPECT_EQ(display->x, x);
  EXPECT_TRUE(display->is_live()) << "the fade's end never ran";
}

TEST_F(StyleTest, DryerBlowsBubblesAwayFromTheFinger) {
  enter(1);
  const auto [strand, p] = foam_one_strand();
  ASSERT_TRUE(strand);
  const int index = strand->bubbleTable.front();
  const auto bubble = salon().bubble_list.at(index);

  select("dryer");
  const Point finger{p.x - 30, p.y};
  h->down(finger.x, finger.y);
  EXPECT_TRUE(strand->bubbleTable.empty());
  h->advance(200);
  EXPECT_GT(bubble->display->x, p.x + 20);  // on its way, 100 further along from the finger
  EXPECT_NEAR(bubble->display->y, p.y, 1e-6);
  h->advance(200);
  EXPECT_EQ(salon().bubble_list.count(index), 0u);
  EXPECT_FALSE(bubble->display->is_live());
  h->up(finger.x, finger.y);
}

TEST_F(StyleTest, DryerGivesNoAirOverTheShelfOrTheTopButtons) {
  enter(1);
  shower_everything();
  select("dryer");
  const double top = h->app().utils->calcY(70);
  // Beside the buttons, not on them (a press there would leave the salon).
  for (const Point p : {Point{160, salon().shelf_line - 19}, Point{5, top - 5}, Point{315, top - 2}}) {
    h->down(p.x, p.y);
    EXPECT_FALSE(root_timer("hairDryerTimer")) << p.x << "," << p.y;
    EXPECT_FALSE(root_timer("hairDryerDelay"));
    EXPECT_EQ(hair().front()->wet_alpha, 1);
    h->up(p.x, p.y);
  }
  // Moving out of the zone while blowing stops the air, the sound and the flutter.
  h->down(160, 120);
  h->move(160, 120);
  EXPECT_TRUE(root_timer("hairDryerTimer"));
  EXPECT_TRUE(salon().tool_channel);
  h->move(160, salon().shelf_line);
  EXPECT_FALSE(root_timer("hairDryerTimer"));
  EXPECT_FALSE(salon().tool_channel);
  EXPECT_FALSE(h->rt().particles().is_active(game::HairDryerEmmiter));
  h->up(160, salon().shelf_line);
}

// The flutter runs on its timer, with the finger resting as well as moving.
TEST_F(StyleTest, FlutterSetsEveryMirroringToExactlyOneOrMinusOne) {
  enter(1);
  for (const StrandPtr& s : hair()) s->xScale = 0.5;
  select("dryer");
  h->down(160, 120);
  h->advance(1000);  // no move: twenty flutters
  for (const StrandPtr& s : hair()) {
    EXPECT_TRUE(s->xScale == 1 || s->xScale == -1) << s->xScale;
    EXPECT_EQ(s->wet_image->xScale, s->xScale);
  }
  h->up(160, 120);
}

TEST_F(StyleTest, OnlyATouchBeginningInTheZoneDriesTheHairAtOnce) {
  enter(1);
  shower_everything();
  select("dryer");
  const auto wet = [this] {
    int n = 0;
    for (const StrandPtr& s : hair()) n += s->wet_alpha == 1;
    return n;
  };
  const int soaked = wet();
  ASSERT_GT(soaked, 0);
  const Point over_shelf{160, salon().shelf_line - 10}, zone{160, 120};
  h->down(over_shelf.x, over_shelf.y);
  h->move(zone.x, zone.y);  // into the zone: the air blows
  EXPECT_TRUE(root_timer("hairDryerTimer"));
  h->move(over_shelf.x, over_shelf.y);
  h->move(zone.x, zone.y);
  EXPECT_EQ(wet(), soaked);
  h->up(zone.x, zone.y);
  h->down(zone.x, zone.y);
  EXPECT_EQ(wet(), 0);
  h->up(zone.x, zone.y);
}

// ---- Magic wand ----

// "hair_magic" plays once per selection as the tool's sound, and again behind a gate of 150 ms
// while the finger is above the shelf.
TEST_F(StyleTest, WandSoundsOncePerSelectionAndBehindItsGateAboveTheShelf) {
  enter(1);
  select("magic");
  const auto [strand, p] = reachable_front();
  ASSERT_TRUE(strand);
  strand->yScale = 1;  // full length: no growth holds the wand off the strand
  game::sync_overlay(*strand);
  const auto plays = [this] {
    int n = 0;
    for (const auto& call : audio().calls())
      n += call.op == engine::AudioOp::Play && call.file.stem() == "hair_magic";
    return n;
  };
  audio().clear_calls();
  h->down(p.x, p.y);
  EXPECT_EQ(plays(), 2);  // the selection's and the gate's
  ASSERT_TRUE(salon().tool_channel);
  h->move(p.x, p.y);
  EXPECT_EQ(plays(), 2);  // within the gate's 150 ms
  h->advance(170);
  h->move(p.x, p.y);
  EXPECT_EQ(plays(), 3);  // the gate again; the selection's stays recorded
  h->advance(170);
  const double shelf = salon().shelf_line;
  salon().shelf_line = p.y - 1;  // the finger below the shelf line
  h->move(p.x, p.y);
  EXPECT_EQ(plays(), 3);
  salon().shelf_line = shelf;
  h->move(p.x, p.y);
  EXPECT_EQ(plays(), 4);  // the gate had stayed open
  h->up(p.x, p.y);

  h->advance(170);
  select("magic");
  EXPECT_FALSE(salon().tool_channel);
  touch(p);
  EXPECT_EQ(plays(), 6);
}

TEST_F(StyleTest, WandGrowsAVanishedStrandBackIntoViewATenthPerStep) {
  enter(1);
  select("shaver");
  const auto [strand, p] = reachable_front();
  ASSERT_TRUE(strand);
  const Point root = game::root_point(*strand);
  const Point near_root{root.x + (p.x - root.x) * 0.1, root.y + (p.y - root.y) * 0.1};
  touch(near_root);
  ASSERT_FALSE(strand->isVisible);
  ASSERT_EQ(strand->yScale, 0.05);

  select("magic");
  const Point at = game::frame_to_content(*strand, 0, 0);  // inside the stub that is left
  const Point root_before = game::root_point(*strand);
  h->down(at.x, at.y);
  EXPECT_TRUE(strand->isVisible);
  EXPECT_TRUE(strand->wet_image->isVisible);
  // Turned away from a point above the middle of the screen.
  const game::ScreenEdges e = game::screen_edges(h->rt().screen());
  EXPECT_DOUBLE_EQ(strand->rotation,
                   app::mathlib::angleBetweenPoints(root_before, {e.centerX, character().group->y - 120}) + 90);
  EXPECT_EQ(strand->rotation, strand->wet_image->rotation);
  // Steps while the growth runs do not add to it.
  for (int i = 0; i < 10; ++i) h->move(at.x, at.y);
  h->advance(100);
  EXPECT_DOUBLE_EQ(strand->yScale, 0.15);
  EXPECT_DOUBLE_EQ(strand->wet_image->yScale, 0.15);
  // The strand has turned: the finger follows its middle, which its picture always covers.
  const auto middle = [&strand] { return game::frame_to_content(*strand, 0, 0); };
  h->move(middle().x, middle().y);
  h->advance(300);
  EXPECT_DOUBLE_EQ(strand->yScale, 0.25);

  // To full length and no further.
  for (int i = 0; i < 200; ++i) h->move(middle().x, middle().y);
  EXPECT_DOUBLE_EQ(strand->yScale, 1);
  h->up(middle().x, middle().y);
  EXPECT_EQ(character().current_expression, character().grow_expression);
}

// ---- Style change ----

TEST_F(StyleTest, StyleChangeKeepsPlaceTurnScalesColourAndBubbles) {
  enter(4);  // straight ("iron") hair of colour 5
  auto [old, p] = foam_one_strand();
  ASSERT_TRUE(old);
  old->xScale = -1;
  old->wet_image->xScale = -1;
  old->wet_image->max_alpha = 0.33;  // the new overlay takes the old one's
  const int place = old->index;

  select("iron");  // the style it has
  touch(p);
  EXPECT_EQ(hair()[place - 1], old);

  select("curl");
  touch(p);
  const StrandPtr now = hair()[place - 1];
  ASSERT_NE(now, old);
  EXPECT_FALSE(old->is_live());
  EXPECT_EQ(now->type, "curl");
  EXPECT_EQ(now->image(), "images/hair/hair_curly5.png");
  EXPECT_EQ(now->width, 13);
  EXPECT_EQ(now->height, 192);
  EXPECT_DOUBLE_EQ(now->anchorX, 25 * 0.25 / 13);
  EXPECT_DOUBLE_EQ(now->anchorY, 18 * 0.25 / 192);
  EXPECT_EQ(std::make_tuple(now->x, now->y, now->rotation, now->xScale, now->yScale, now->index, now->colorIndex,
                            now->distance, now->back, now->behind, now->bubbleTable),
            std::make_tuple(old->x, old->y, old->rotation, old->xScale, old->yScale, old->index, old->colorIndex,
                            old->distance, old->back, old->behind, old->bubbleTable));
  EXPECT_TRUE(now->name.empty());
  EXPECT_EQ(now->wet_alpha, 0);
  ASSERT_TRUE(now->wet_image);
  EXPECT_EQ(now->wet_image->image(), "images/hair/hair_curly_wet.png");
  EXPECT_EQ(std::make_tuple(now->wet_image->rotation, now->wet_image->xScale, now->wet_image->yScale),
            std::make_tuple(now->rotation, now->xScale, now->yScale));
  EXPECT_EQ(now->wet_image->alpha, 0);
  EXPECT_DOUBLE_EQ(now->wet_image->max_alpha, 0.33);
  EXPECT_EQ(character().current_expression, character().change_expression);

  // It answers no touch of the style tools until one is picked again.
  EXPECT_FALSE(now->has_touch_listeners());
  const Point on_it = game::frame_to_content(*now, 0, 0);
  touch(on_it);
  EXPECT_EQ(hair()[place - 1], now);
  select("loose");
  touch(on_it);
  EXPECT_EQ(hair()[place - 1]->type, "loose");
}

TEST_F(StyleTest, ARestyledVanishedStrandStaysHiddenButTheWandFindsIt) {
  enter(4);
  select("shaver");
  const auto [strand, p] = reachable_front();
  ASSERT_TRUE(strand);
  const Point root = game::root_point(*strand);
  touch({root.x + (p.x - root.x) * 0.1, root.y + (p.y - root.y) * 0.1});
  ASSERT_FALSE(strand->isVisible);
  const int place = strand->index;
  const Point stub = game::frame_to_content(*strand, 0, 0);

  select("loose");
  touch(stub);
  const StrandPtr now = hair()[place - 1];
  ASSERT_NE(now, strand);
  EXPECT_FALSE(now->isVisible);
  EXPECT_TRUE(now->isHitTestable);
  EXPECT_FALSE(now->wet_image->isVisible);

  select("magic");
  touch(game::frame_to_content(*now, 0, 0));
  EXPECT_TRUE(now->isVisible);
}

// ---- Face guard ----

// Inside the face the sprays and the style tools leave the strands hanging behind it alone.
TEST_F(StyleTest, SpraysAndStyleToolsKeepOffStrandsBehindTheFace) {
  for (const bool spray : {true, false}) {
    SCOPED_TRACE(spray ? "spray" : "style");
    enter(2);
    // A colour and a style the strands do not have (they all share the character's).
    if (spray)
      select("spray", hair().front()->colorIndex % 8 + 1);
    else
      select(hair().front()->type == "curl" ? "loose" : "curl");
    const game::FaceRect face = *salon().face_rect;
    const Point inside{(face.x1 + face.x2) / 2, (face.y1 + face.y2) / 2 + 20};
    std::vector<StrandPtr> behind;
    for (const StrandPtr& s : strands_at(inside))
      if (s->behind == true) behind.push_back(s);
    ASSERT_FALSE(behind.empty());
    const auto kept = [&] {
      int n = 0;
      for (const StrandPtr& s : behind) n += std::find(hair().begin(), hair().end(), s) != hair().end();
      return n;
    };
    touch(inside);
    EXPECT_EQ(kept(), static_cast<int>(behind.size()));
    // Without the face the same touch replaces them.
    salon().face_rect.reset();
    h->advance(40);
    touch(inside);
    EXPECT_EQ(kept(), 0);
  }
}

// ---- Leaving the salon ----

TEST_F(StyleTest, LeavingTheSalonWhileToolsRunStopsTheirSoundsAndTimers) {
  enter(1);
  shower_everything();  // drops falling everywhere
  select("dryer");
  h->down(160, 120);
  h->move(160, 120);
  ASSERT_TRUE(salon().tool_channel);
  const int channel = *salon().tool_channel;
  h->rt().scenes().goto_scene("menu");
  h->advance(8000);
  EXPECT_EQ(h->scene(), "menu");
  EXPECT_EQ(scene(), nullptr);
  EXPECT_FALSE(h->rt().audio().is_playing(channel));
  for (const auto& timer : h->rt().timers().list()) EXPECT_NE(timer.delay_ms, 50) << "the flutter outlived the salon";
  h->up(160, 120);
}

}  // namespace
}  // namespace salon_test
