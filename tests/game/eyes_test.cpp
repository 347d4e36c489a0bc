// Eyes: the pupil's place toward a touch, a target or back at the centre; what an eye listens to and
// how that changes; the eye pair's placement and blink.
#include "game/eyes.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/events.hpp"
#include "engine/timers.hpp"
#include "tests/game/character_fixture.hpp"

namespace {

using game::EyePtr;

// One frame at 60 per second, in ms. Waits add it to an animation's length so that the frame which
// completes the animation has surely run before the exact end values are compared.
constexpr double kFrame = 1000.0 / 60;

// Tests drive an eye either by calling on_touch directly or by sending touches and frames through
// the runtime. The harness is declared before holder_, so it is destroyed after it and the group
// never outlives its runtime.
class EyesTest : public ::testing::Test {
 protected:
  EyesTest() : h_(character_test::game_options("play", false)) {
    // The eye sits at (100, 100) in a group scaled like the salon's character.
    holder_ = rt().newGroup(&rt().stage());
    holder_->x = 60;
    holder_->y = 40;
    // Screen distances grow by 1 / 0.8 in the eye's frame: a touch 80 to the right on screen is
    // 100 to the right for the pupil. A follow distance is measured in the eye's frame, so it does
    // not shrink with the group.
    holder_->xScale = holder_->yScale = 0.8;
  }
  engine::Runtime& rt() { return h_.rt(); }

  // Each call puts its eye at the same spot, so several eyes in one test can be compared under the
  // same touch.
  EyePtr make(game::EyeOptions options) {
    auto eye = game::eyes::new_eye(h_.app(), options);
    eye->x = 50;  // (60 + 0.8 * 50, 40 + 0.8 * 75) = (100, 100) on screen
    eye->y = 75;
    holder_->insert(eye);
    return eye;
  }
  // Fills in only the phase and the position, enough for handing an event straight to on_touch
  // without any dispatch.
  static engine::TouchEvent touch(engine::TouchPhase phase, double x, double y) {
    engine::TouchEvent e;
    e.phase = phase;
    e.x = x;
    e.y = y;
    return e;
  }
  static double reach(const EyePtr& eye) { return std::hypot(eye->black->x, eye->black->y); }

  testing_support::Harness h_;
  std::shared_ptr<engine::Group> holder_;
};

// The offset is turned into the eye's frame, then capped at the follow distance. Touch (20, 180)
// is (-80, 80) on screen and (-100, 100) in the frame; cut to length 2 that gives (-1.41, 1.41).
// Touch (99.2, 100) is only 1 away, so the pupil goes exactly there.
TEST_F(EyesTest, PupilGoesFollowDistanceTowardTheFingerOrUnderIt) {
  auto eye = make({.follow_distance = 2});
  struct Case {
    double x, y;    // touch on screen
    double px, py;  // pupil in the eye's frame
  } cases[] = {
      {180, 100, 2, 0},                            // far right
      {100, 20, 0, -2},                            // far up
      {20, 180, -std::sqrt(2.0), std::sqrt(2.0)},  // far down-left
      {100.8, 100.8, 1, 1},                        // 1.41 away in the eye's frame: under the finger
      {100, 100, 0, 0},                            // on the centre
      {99.2, 100, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "touch at " << c.x << ", " << c.y);
    auto e = touch(engine::TouchPhase::Moved, c.x, c.y);
    // False leaves the touch unclaimed for other listeners. One eye serves all the cases, so a
    // result must not depend on where the pupil was before.
    EXPECT_FALSE(eye->on_touch(e));
    EXPECT_NEAR(eye->black->x, c.px, 1e-9);
    EXPECT_NEAR(eye->black->y, c.py, 1e-9);
  }
}

TEST_F(EyesTest, EndedTouchGlidesBackAndANewTouchCutsTheGlide) {
  auto eye = make({.follow_distance = 10});
  rt().input().dispatch_touch(engine::TouchPhase::Began, 300, 100);
  EXPECT_NEAR(eye->black->x, 10, 1e-9);
  rt().input().dispatch_touch(engine::TouchPhase::Ended, 300, 100);
  ASSERT_TRUE(eye->transition);
  rt().step();
  rt().step();
  rt().step();
  EXPECT_GT(eye->black->x, 0);
  EXPECT_LT(eye->black->x, 10);
  // Kept as a copy because the eye clears its own handle when the next touch cuts the glide.
  const auto glide = eye->transition;
  rt().input().dispatch_touch(engine::TouchPhase::Began, 100, 300);  // straight down
  // A glide left running would go on pulling the pupil to the centre against the finger.
  EXPECT_FALSE(rt().transitions().active(glide));
  EXPECT_FALSE(eye->transition);
  EXPECT_NEAR(eye->black->x, 0, 1e-9);
  EXPECT_NEAR(eye->black->y, 10, 1e-9);
  // A cancelled touch brings the pupil back just as an ended one does.
  rt().input().dispatch_touch(engine::TouchPhase::Cancelled, 100, 300);
  rt().advance(100 + kFrame);
  EXPECT_EQ(eye->black->x, 0);
  EXPECT_EQ(eye->black->y, 0);
  EXPECT_FALSE(eye->transition);
}

TEST_F(EyesTest, ListensToWhatItWasMadeWith) {
  auto surface = rt().newRect(&rt().stage(), 160, 240, 320, 480);
  // The surface is invisible but still has to receive touches.
  surface->isHitTestable = true;
  surface->isVisible = false;
  auto below = 0;
  surface->addTouchListener([&below](engine::TouchEvent&) {
    ++below;
    return false;
  });
  auto everywhere = make({});
  auto on_surface = make({.touch_target = surface});
  // Target mode with no target: this eye must ignore touches and also survive frames with nothing
  // to look at.
  auto forced = make({.force_target_mode = true});

  rt().input().dispatch_touch(engine::TouchPhase::Began, 300, 100);
  // The surface's own listener still hears the touch: the eye does not claim it; and since nothing
  // claimed it, the eye that follows every touch gets it as well.
  EXPECT_EQ(below, 1);
  // 20 is the follow distance when none is given; the touch is 250 away in the eye's frame, far
  // past it.
  EXPECT_NEAR(on_surface->black->x, 20, 1e-9);
  EXPECT_NEAR(everywhere->black->x, 20, 1e-9);
  EXPECT_EQ(forced->black->x, 0);
  rt().step();  // a frame without a target does nothing
  EXPECT_EQ(forced->black->x, 0);

  // A touch that something claims reaches only the eye on that object.
  surface->addTouchListener([](engine::TouchEvent&) { return true; });
  rt().input().dispatch_touch(engine::TouchPhase::Moved, 100, 300);
  EXPECT_NEAR(on_surface->black->y, 20, 1e-9);
  // The old x shows that this eye missed the touch: straight down would have brought x to 0.
  EXPECT_NEAR(everywhere->black->x, 20, 1e-9);
}

TEST_F(EyesTest, TargetIsFollowedEveryFrameAndNoGlideOutlivesAFrame) {
  auto glasses = rt().newRect(&rt().stage(), 100, 0, 10, 10);
  auto eye = make({.follow_distance = 5, .target = glasses});
  rt().step();
  EXPECT_NEAR(eye->black->y, -5, 1e-9);
  glasses->x = 200;
  glasses->y = 100;
  rt().step();
  EXPECT_NEAR(eye->black->x, 5, 1e-9);
  EXPECT_NEAR(eye->black->y, 0, 1e-9);
  eye->center_eye();
  const auto glide = eye->transition;
  rt().step();
  // Following the target cancels the glide on the next frame, so center_eye has no lasting effect
  // while a target is set.
  EXPECT_FALSE(rt().transitions().active(glide));
  EXPECT_NEAR(eye->black->x, 5, 1e-9);
}

TEST_F(EyesTest, SwapTargetChangesWhatTheEyeListensTo) {
  auto surface = rt().newRect(&rt().stage(), 160, 240, 320, 480);
  surface->isHitTestable = true;
  auto glasses = rt().newRect(&rt().stage(), 100, 0, 10, 10);
  auto eye = make({.follow_distance = 5, .touch_target = surface});
  EXPECT_TRUE(surface->has_touch_listeners());

  eye->swap_target("target", glasses);
  EXPECT_FALSE(surface->has_touch_listeners());
  rt().step();
  EXPECT_NEAR(eye->black->y, -5, 1e-9);

  // "target" without an object: the eye stands still, and center_eye still brings it back.
  eye->swap_target("target", nullptr);
  // Moved so that an eye still following the old target would give itself away.
  glasses->x = 300;
  rt().step();
  EXPECT_NEAR(eye->black->y, -5, 1e-9);
  eye->center_eye();
  rt().advance(100 + kFrame);
  EXPECT_EQ(eye->black->y, 0);

  eye->swap_target("touch", surface);
  rt().input().dispatch_touch(engine::TouchPhase::Began, 100, 300);
  EXPECT_NEAR(eye->black->y, 5, 1e-9);
  // An unknown mode still drops the current listener and attaches nothing, even though an object
  // is passed.
  eye->swap_target("stare", surface);
  EXPECT_FALSE(surface->has_touch_listeners());
  rt().input().dispatch_touch(engine::TouchPhase::Moved, 100, 0);
  EXPECT_NEAR(eye->black->y, 5, 1e-9);
}

TEST_F(EyesTest, DestroyStopsListeningAndRemovesTheEye) {
  auto surface = rt().newRect(&rt().stage(), 160, 240, 320, 480);
  surface->isHitTestable = true;
  auto eye = make({.white_size = 8, .touch_target = surface});
  auto glasses = rt().newRect(&rt().stage(), 100, 0, 10, 10);
  auto other = make({.target = glasses});
  rt().step();
  ASSERT_NEAR(other->black->y, -20, 1e-9);
  // An end without a beginning is enough to start a glide, even with the pupil already at the
  // centre.
  rt().input().dispatch_touch(engine::TouchPhase::Ended, 300, 100);  // leaves a glide running
  const auto glide = eye->transition;
  ASSERT_TRUE(rt().transitions().active(glide));
  eye->destroy();
  other->destroy();
  EXPECT_FALSE(surface->has_touch_listeners());
  EXPECT_FALSE(rt().transitions().active(glide));
  // The test's own pointers keep the objects readable after destroy, which takes them out of the
  // display but cannot free them.
  EXPECT_FALSE(eye->is_live() || eye->black->is_live() || eye->white->is_live());
  EXPECT_FALSE(eye->touch_target || other->target);
  EXPECT_EQ(holder_->numChildren(), 0);
  // If the frame listener had survived, the pupil would turn toward (250, -125) in the eye's frame
  // and y would become about -8.9.
  glasses->x = 300;
  rt().step();
  EXPECT_NEAR(other->black->y, -20, 1e-9);
}

TEST_F(EyesTest, PicturesAndDiscsByOptions) {
  auto pictured = make({.center_x = 3,
                        .center_y = -2,
                        .white_image = "images/characters/c1/c1_eyes_bg.png",
                        .white_width = 30,
                        .white_height = 12,
                        .black_image = "images/characters/c1/c1_eye.png",
                        .black_width = 14,
                        .black_height = 14});
  ASSERT_TRUE(pictured->white);
  EXPECT_STREQ(pictured->white->type(), "image");
  EXPECT_EQ(pictured->white->width, 30);
  EXPECT_EQ(pictured->white->x, 3);
  EXPECT_EQ(pictured->black->x, 3);
  EXPECT_EQ(pictured->black->y, -2);
  EXPECT_EQ(pictured->index_of(pictured->white.get()), 1);  // the white lies below the pupil
  EXPECT_EQ(pictured->index_of(pictured->black.get()), 2);

  auto discs = make({.white_size = 12, .stroke = 3});
  ASSERT_TRUE(discs->white);
  EXPECT_STREQ(discs->white->type(), "circle");
  // Sizes are radii, not diameters. The cast is unchecked and holds only because no picture was
  // given; a pictured eye has an image here.
  EXPECT_EQ(std::static_pointer_cast<engine::Circle>(discs->white)->radius(), 12);
  EXPECT_EQ(discs->white->strokeWidth, 3);
  EXPECT_EQ(std::static_pointer_cast<engine::Circle>(discs->black)->radius(), 25);

  auto bare = make({});
  // Without a white size or picture there is no white at all, so code using it must allow for
  // null.
  EXPECT_FALSE(bare->white);
}

TEST_F(EyesTest, PairTouchesAtItsCentreAndBlinkRestartsFromOpen) {
  // Unequal sizes show that the pair's origin is the point where the eyes meet, not the middle of
  // their joint width.
  auto pair = game::eyes::new_eyes(h_.app(), {.left_white_size = 30, .right_white_size = 20});
  rt().stage().insert(pair);
  pair->x = 160;
  pair->y = 240;
  const auto l = pair->left_eye->contentBounds(), r = pair->right_eye->contentBounds();
  EXPECT_NEAR(l.xMax, 160, 1e-9);
  EXPECT_NEAR(r.xMin, 160, 1e-9);
  EXPECT_NEAR((l.yMin + l.yMax) / 2, 240, 1e-9);
  EXPECT_NEAR((r.yMin + r.yMax) / 2, 240, 1e-9);

  int closed = 0;
  pair->blink([&closed] { ++closed; });
  rt().advance(50);
  EXPECT_LT(pair->yScale, 1);
  pair->blink([&closed] { ++closed; });  // starts again from open
  EXPECT_EQ(pair->yScale, 1);
  // Closing takes 75 ms from the restart. The first blink, already 50 ms in, would have closed
  // within this wait too and made the count 2.
  rt().advance(75 + kFrame);
  EXPECT_EQ(closed, 1);  // once the eyes closed; the first blink's callback never runs
  EXPECT_LT(pair->yScale, 0.4);
  rt().advance(100 + kFrame);
  EXPECT_EQ(pair->yScale, 1);
  // The callback belongs to the closing only; opening again does not repeat it.
  EXPECT_EQ(closed, 1);
  pair->destroy();
  EXPECT_FALSE(pair->is_live() || pair->left_eye->is_live());
}

}  // namespace
