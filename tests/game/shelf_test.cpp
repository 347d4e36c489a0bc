// The tool shelf: its layout and tap areas, and how it tells taps, drags out, swipes and snap-backs
// apart. The screen is 640x960, so the visible area is the 320x480 content: W = 320, bottom 480, the
// shelf line at 410.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sounds.hpp"
#include "engine/audio.hpp"
#include "engine/events.hpp"
#include "tests/game/salon_fixture.hpp"
#include "tests/support/audio_log.hpp"

namespace salon_test {
namespace {

using engine::Point;

class ShelfTest : public SalonTest {
 protected:
  void SetUp() override { enter(4); }

  bool glowing(int count) { return slot(count).glow && slot(count).glow->isVisible; }
  double layer_x() { return nav().navigator_layer->x; }
  // Lets every 300 ms move of the shelf end.
  void settle() { h->advance(350); }
  // A drag through evenly spaced points from `from` to `to`.
  void drag(Point from, Point to, int steps = 6) {
    std::vector<Point> path;
    for (int i = 0; i <= steps; ++i)
      path.push_back({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    h->drag(path);
  }
  // Swipes run along y 478, under every slot.
  void swipe_left() {
    drag({250, 478}, {150, 478});
    settle();
  }
};

TEST_F(ShelfTest, SlotsAreLaidOutOverFivePages) {
  ASSERT_EQ(nav().slots.size(), 23u);
  struct Case {
    int count;
    const char* type;
    int index;
    double x, y;
    bool glow;
  };
  const Case cases[] = {
      {1, "shampoo", 1, 27, 412, true},   {4, "dryer", 4, 275, 432, true},   {5, "comb", 5, 360, 434, true},
      {8, "magic", 8, 605, 405, true},    {11, "loose", 11, 160 + 106.666666666666667 + 640, 434, true},
      {12, "spray", 1, 988, 405, true},   {13, "spray", 2, 1026, 417, true}, {19, "spray", 8, 1254, 417, true},
      {20, "glasses", 12, 1320, 437, false}, {23, "glasses", 15, 1560, 437, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const game::Slot& s = slot(c.count);
    EXPECT_EQ(s.count, c.count);
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.index, c.index);
    EXPECT_NEAR(s.display->x, c.x, 1e-9);
    EXPECT_NEAR(s.display->y, c.y, 1e-9);
    EXPECT_DOUBLE_EQ(s.original_y, c.y);
    EXPECT_EQ(s.glow != nullptr, c.glow);
    EXPECT_EQ(s.shadow != nullptr, c.glow);
    if (s.glow) {
      EXPECT_FALSE(s.glow->isVisible);
    }
    if (s.shadow) {
      // Right under its slot in the same layer, at the slot's place.
      EXPECT_EQ(nav().navigator_layer->index_of(s.shadow.get()) + 1, nav().navigator_layer->index_of(s.display.get()));
      EXPECT_DOUBLE_EQ(s.shadow->x, s.display->x);
    }
  }
  EXPECT_DOUBLE_EQ(salon().shelf_line, 410);
}

TEST_F(ShelfTest, TapAreasAreInTheCoordinatesOfTheirPage) {
  struct Case {
    int count;
    Point top_left, bottom_right;
  };
  const Case cases[] = {
      {1, {0, 367.5}, {54, 456.5}},        // page 1 shampoo, 54x89
      {5, {-2, 409.5}, {82, 458.5}},       // page 2 comb, 84x49, x 360 - 320
      {12, {5.5, 359}, {50.5, 451}},       // page 4 spray 1, 45x92, x 988 - 960
      {20, {-0.5, 418}, {80.5, 456}},      // page 5 glasses 1, 81x38, x 1320 - 1280
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const auto& p = slot(c.count).polygon;
    EXPECT_NEAR(p[0].x, c.top_left.x, 1e-9);
    EXPECT_NEAR(p[0].y, c.top_left.y, 1e-9);
    EXPECT_NEAR(p[1].x, c.bottom_right.x, 1e-9);
    EXPECT_NEAR(p[1].y, c.top_left.y, 1e-9);
    EXPECT_NEAR(p[2].x, c.bottom_right.x, 1e-9);
    EXPECT_NEAR(p[2].y, c.bottom_right.y, 1e-9);
    EXPECT_NEAR(p[3].x, c.top_left.x, 1e-9);
    EXPECT_NEAR(p[3].y, c.bottom_right.y, 1e-9);
  }
}

// Gestures that begin on the dryer (page 1, centre 275, 432; its picture spans x 227..323, y 388..476).
TEST_F(ShelfTest, GesturesOnASlotSelectOrSnapBack) {
  struct Case {
    const char* what;
    Point from, to;
    bool selects;
    int page;
  };
  const Case cases[] = {
      {"a tap", {275, 450}, {275, 450}, true, 0},
      {"moving 4 and ending on the slot", {275, 450}, {279, 450}, true, 0},
      {"moving 4 and ending off the slot", {320, 450}, {324, 450}, false, 0},
      {"moving 5", {275, 450}, {280, 450}, false, 0},
      {"moving 39 to the left", {275, 450}, {236, 450}, false, 0},
      {"moving 41 to the left", {275, 450}, {234, 450}, false, 1},
      {"moving 41 to the right on the first page", {275, 450}, {316, 450}, false, 0},
      {"rising 10 and ending on the slot", {275, 470}, {275, 460}, true, 0},
      {"rising 14 and 10 aside below the shelf line", {275, 470}, {265, 456}, false, 0},
      {"rising 16 and 10 aside below the shelf line", {275, 470}, {265, 454}, true, 0},
      {"rising 6 above the shelf line 35 aside", {275, 415}, {240, 409}, true, 0},
      {"rising 6 above the shelf line 45 aside", {275, 415}, {230, 409}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter(4);
    drag(c.from, c.to);
    settle();
    EXPECT_EQ(glowing(4), c.selects);
    EXPECT_EQ(nav().shelf_page, c.page);
    EXPECT_DOUBLE_EQ(layer_x(), -320.0 * c.page);
    EXPECT_EQ(nav().pressed_slot, nullptr);
    EXPECT_EQ(h->rt().input().focus(), nullptr);
  }
}

TEST_F(ShelfTest, ASelectedSlotLiftsAndAResetSinksIt) {
  h->tap(275, 450);
  settle();
  EXPECT_TRUE(glowing(4));
  EXPECT_FALSE(slot(4).shadow->isVisible);
  EXPECT_DOUBLE_EQ(slot(4).display->y, 432 - 12);

  nav().reset_tools();
  EXPECT_FALSE(glowing(4));
  EXPECT_FALSE(slot(4).shadow->isVisible);  // back only when it has sunk
  settle();
  EXPECT_DOUBLE_EQ(slot(4).display->y, 432);
  EXPECT_TRUE(slot(4).shadow->isVisible);
}

TEST_F(ShelfTest, SwipesTurnPagesAndMoveTheDot) {
  const double dot = nav().main_dot->x;
  swipe_left();
  swipe_left();
  EXPECT_EQ(nav().shelf_page, 2);
  EXPECT_DOUBLE_EQ(layer_x(), -640);
  EXPECT_DOUBLE_EQ(nav().main_dot->x, dot + 34);

  drag({150, 478}, {250, 478});
  settle();
  EXPECT_EQ(nav().shelf_page, 1);
  EXPECT_DOUBLE_EQ(layer_x(), -320);
  EXPECT_DOUBLE_EQ(nav().main_dot->x, dot + 17);
}

TEST_F(ShelfTest, TheLastPageSnapsBackFromASwipeToTheLeft) {
  for (int i = 0; i < 4; ++i) swipe_left();
  ASSERT_EQ(nav().shelf_page, 4);
  swipe_left();
  EXPECT_EQ(nav().shelf_page, 4);
  EXPECT_DOUBLE_EQ(layer_x(), -1280);
}

TEST_F(ShelfTest, ThePageCountsOnlyWhenTheMoveArrives) {
  drag({250, 478}, {150, 478});
  h->advance(100);
  EXPECT_EQ(nav().shelf_page, 0);  // still moving
  EXPECT_LT(layer_x(), 0);
  EXPECT_GT(layer_x(), -320);

  // A new touch freezes the pages where they are; a plain release snaps back to the page in view before.
  h->down(200, 478);
  const double frozen = layer_x();
  h->advance(200);
  EXPECT_DOUBLE_EQ(layer_x(), frozen);
  h->up(200, 478);
  settle();
  EXPECT_EQ(nav().shelf_page, 0);
  EXPECT_DOUBLE_EQ(layer_x(), 0);

  // A second swipe during a move turns one page from the page in view before, not two.
  drag({250, 478}, {150, 478});
  h->advance(100);
  swipe_left();
  EXPECT_EQ(nav().shelf_page, 1);
  EXPECT_DOUBLE_EQ(layer_x(), -320);
}

TEST_F(ShelfTest, APageTurnTakesTheToolOffAndASnapBackKeepsIt) {
  // The shampoo (slot 1 at 27, 412) acts on strands only, so touches on the shelf leave its sound alone.
  h->tap(27, 440);
  settle();
  ASSERT_TRUE(glowing(1));
  const auto channel = h->app().sounds->play_sound("button_sound", std::nullopt, -1);
  ASSERT_TRUE(channel);
  salon().tool_channel = channel;

  drag({200, 478}, {220, 478});  // 20 px: a snap-back
  settle();
  EXPECT_TRUE(glowing(1));
  EXPECT_EQ(salon().tool_channel, channel);

  h->rt().audio().clear_calls();
  drag({250, 478}, {150, 478}, 3);
  EXPECT_FALSE(glowing(1));  // at once, before the move ends
  EXPECT_FALSE(salon().tool_channel);
  EXPECT_TRUE(testing_support::faded(h->rt().audio(), *channel));
}

TEST_F(ShelfTest, APressOnTheSelectedToolSelectsNothingNew) {
  h->tap(275, 450);
  settle();
  ASSERT_TRUE(glowing(4));
  h->down(275, 450);
  EXPECT_EQ(nav().pressed_slot, nullptr);
  h->up(275, 450);
  settle();
  EXPECT_TRUE(glowing(4));
}

TEST_F(ShelfTest, ATapOnTheToolAboveTheShelfSelectsOnRelease) {
  swipe_left();
  // The magic wand (page 2, centre 285, 405 on screen, 44x105) rises above the shelf image at 411.
  h->down(285, 380);
  EXPECT_EQ(nav().pressed_slot.get(), &slot(8));
  EXPECT_EQ(h->rt().input().focus(), nullptr);
  h->up(285, 380);
  EXPECT_TRUE(glowing(8));
}

TEST_F(ShelfTest, APressThatLeftASlotElsewhereDoesNotSelectItOnTheNextShelfDrag) {
  swipe_left();
  // On the wand's top, above the shelf image, then off over the hair: neither the wand nor the shelf
  // hears the end of this touch.
  h->down(285, 370);
  ASSERT_EQ(nav().pressed_slot.get(), &slot(8));
  h->move(200, 250);
  h->up(200, 250);
  EXPECT_FALSE(glowing(8));

  // A drag up out of an empty part of the shelf (left of the wand, right of the shaver).
  drag({257, 470}, {257, 454});
  settle();
  for (const game::SlotPtr& s : nav().slots) EXPECT_FALSE(s->glow && s->glow->isVisible) << s->count;
  EXPECT_EQ(nav().pressed_slot, nullptr);
  EXPECT_EQ(nav().shelf_page, 1);
}

TEST_F(ShelfTest, TheEyesFollowTheFingerOnTheShelfThenTheScreenAgain) {
  const auto& pupil = character().eye_left->pupil->black;
  h->down(30, 465);
  EXPECT_LT(pupil->x, 0);
  h->move(300, 465);  // only the shelf hears it: the eyes follow it there
  EXPECT_GT(pupil->x, 0);
  h->up(300, 465);
  h->advance(150);
  EXPECT_NEAR(pupil->x, 0, 1e-9);
  EXPECT_NEAR(pupil->y, 0, 1e-9);

  h->down(20, 100);  // the screen again
  EXPECT_LT(pupil->x, 0);
  EXPECT_LT(pupil->y, 0);
  h->up(20, 100);
}

TEST_F(ShelfTest, AHiddenSlotRisesBackFromBelowTheScreen) {
  game::Slot& glasses = slot(20);
  nav().reshow_slot(glasses);  // visible: nothing to do
  EXPECT_FALSE(glasses.held("timer"));

  glasses.display->isVisible = false;
  nav().reshow_slot(glasses);
  h->advance(250);
  EXPECT_FALSE(glasses.display->isVisible);
  h->advance(70);
  EXPECT_TRUE(glasses.display->isVisible);
  EXPECT_GT(glasses.display->y, 480);
  double lowest = glasses.display->y;
  for (int i = 0; i < 40; ++i) {
    h->frames(1);
    lowest = std::min(lowest, glasses.display->y);
  }
  EXPECT_LT(lowest, 437);  // overshoots
  EXPECT_DOUBLE_EQ(glasses.display->y, 437);
}

}  // namespace
}  // namespace salon_test
