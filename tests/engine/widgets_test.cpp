/*
 * Drives push buttons in a headless runtime by sending touches straight to its input and watching
 * the button's callbacks, views and focus. The fixture writes two small pictures before each test,
 * and make() builds a button from them that counts its releases and logs each event as phase and
 * side. A press takes the focus on the way down and gives it up on the way out, so the tests check
 * the focus along with the callbacks. The last test covers the label, which needs a real font.
 */
#include "engine/widgets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "headless.hpp"
#include "pictures.hpp"

namespace {

namespace fs = std::filesystem;

class ButtonTest : public ::testing::Test {
 protected:
  engine_test::Headless rt;
  std::vector<std::string> events;  // "phase:inside" from onEvent
  int releases = 0;

  void SetUp() override {
    const fs::path res = rt->config().resourceDir;
    // Newly made buttons load these files from the resource folder, so they have to be there
    // first.
    ASSERT_TRUE(engine_test::write_png(res / "ui/button.png", 40, 20, {255, 255, 255}));
    ASSERT_TRUE(engine_test::write_png(res / "ui/button-over.png", 40, 20, {128, 128, 128}));
  }
  // The position is the button's centre: by default it covers 80 to 120 across and 90 to 110 down.
  std::shared_ptr<engine::PushButton> make(double x = 100, double y = 100) {
    engine::ButtonOptions o;
    o.defaultFile = "ui/button.png";
    o.overFile = "ui/button-over.png";
    o.width = 40;
    o.height = 20;
    o.name = "button_start";
    o.onRelease = [this](engine::ButtonEvent&) { ++releases; };
    o.onEvent = [this](engine::ButtonEvent& e) {
      events.push_back(std::string(engine::phase_name(e.phase)) + (e.inside ? ":in" : ":out"));
    };
    auto b = rt->newButton(&rt->stage(), std::move(o));
    b->x = x;
    b->y = y;
    return b;
  }
  // Returns whether something on the stage took the touch.
  bool touch(engine::TouchPhase phase, double x, double y) { return rt->input().dispatch_touch(phase, x, y); }
};

TEST_F(ButtonTest, PressShowsThePressedPictureWhileInsideAndReleasesInside) {
  auto b = make();
  EXPECT_EQ(b->name, "button_start");
  EXPECT_TRUE(b->default_view->isVisible);
  EXPECT_FALSE(b->over_view->isVisible);

  EXPECT_TRUE(touch(engine::TouchPhase::Began, 110, 105));
  EXPECT_EQ(rt->input().focus(), b);
  EXPECT_TRUE(b->pressed());
  EXPECT_TRUE(b->over_view->isVisible);
  EXPECT_FALSE(b->default_view->isVisible);

  EXPECT_TRUE(touch(engine::TouchPhase::Moved, 200, 200));  // focused: the button still hears it
  EXPECT_FALSE(b->pressed());
  EXPECT_TRUE(b->default_view->isVisible);
  // Coming back inside presses the button again, so a finger may stray and still release it.
  EXPECT_TRUE(touch(engine::TouchPhase::Moved, 95, 100));
  EXPECT_TRUE(b->pressed());
  EXPECT_TRUE(touch(engine::TouchPhase::Ended, 95, 100));
  EXPECT_FALSE(b->pressed());
  EXPECT_EQ(rt->input().focus(), nullptr);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"began:in", "moved:out", "moved:in", "ended:in"}));
}

TEST_F(ButtonTest, LiftingOutsideReleasesNothing) {
  auto b = make();
  touch(engine::TouchPhase::Began, 100, 100);
  // The end is still reported through onEvent, marked as outside; it is onRelease that stays
  // silent.
  touch(engine::TouchPhase::Ended, 300, 300);
  EXPECT_EQ(releases, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"began:in", "ended:out"}));
  EXPECT_FALSE(b->pressed());
  EXPECT_EQ(rt->input().focus(), nullptr);
}

TEST_F(ButtonTest, EnabledButtonsConsumeDisabledOnesLetTouchesThrough) {
  auto below = rt->newRect(&rt->stage(), 100, 100, 200, 200);
  int below_hits = 0;
  // Counts the touch but returns false, so it never takes one. A true from dispatch_touch could
  // then only come from the button.
  below->addTouchListener([&](engine::TouchEvent&) { return ++below_hits, false; });
  auto b = make();

  touch(engine::TouchPhase::Moved, 100, 100);  // a finger sliding onto the button: taken, nothing happens
  EXPECT_EQ(below_hits, 0);
  EXPECT_TRUE(events.empty());

  b->setEnabled(false);
  EXPECT_FALSE(touch(engine::TouchPhase::Began, 100, 100));
  touch(engine::TouchPhase::Ended, 100, 100);
  // The down and the up both went through to the rectangle.
  EXPECT_EQ(below_hits, 2);
  EXPECT_EQ(releases, 0);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(b->pressed());

  // Disabled during a press: the press ends cleanly and calls nothing.
  b->setEnabled(true);
  touch(engine::TouchPhase::Began, 100, 100);
  b->setEnabled(false);
  touch(engine::TouchPhase::Ended, 100, 100);
  EXPECT_EQ(releases, 0);
  EXPECT_FALSE(b->pressed());
  EXPECT_EQ(rt->input().focus(), nullptr);
  // The end of the cut-off press is not reported, neither as inside nor as outside.
  EXPECT_EQ(events, (std::vector<std::string>{"began:in"}));
}

TEST_F(ButtonTest, MirroredButtonAndRemovalFromItsOwnRelease) {
  auto b = make(200, 100);
  // The mirrored button still covers 180 to 220, so the touches at 190 and 215 are inside, one on
  // each side of its centre.
  b->xScale = -1;
  // The handler is replaced after the button was made, so the button has to look it up in its
  // options at the release. The test's own pointer keeps the object alive once it has left the
  // stage.
  b->options.onRelease = [&](engine::ButtonEvent&) {
    ++releases;
    b->removeSelf();  // a scene change from the button
  };
  touch(engine::TouchPhase::Began, 190, 100);
  touch(engine::TouchPhase::Ended, 215, 105);
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(b->is_live());
  // Once removed, the button no longer takes touches at its old place.
  EXPECT_FALSE(touch(engine::TouchPhase::Began, 200, 100));
}

TEST_F(ButtonTest, LabelIsMeasuredAgainWhenChanged) {
  const fs::path fonts = rt->config().resourceDir / "fonts";
  fs::create_directories(fonts);
  std::error_code ec;
  // With an error code the copy reports failure instead of throwing, which lets the test skip
  // itself where the font is not installed.
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", fonts / "DejaVuSans-Bold.ttf", ec);
  if (ec) GTEST_SKIP() << "no DejaVu fonts on this machine";
  engine::ButtonOptions o;
  o.defaultFile = "ui/button.png";
  o.label = "Go";
  auto b = rt->newButton(&rt->stage(), o);
  ASSERT_TRUE(b->label_view);
  // No size was given, so the button takes that of its picture, 40 wide.
  EXPECT_EQ(b->default_view->width, 40);  // natural size
  const double short_width = b->label_view->width;
  EXPECT_GT(short_width, 0);
  b->setLabel("Go further");
  EXPECT_EQ(b->label_view->text(), "Go further");
  EXPECT_GT(b->label_view->width, 2 * short_width);

  engine::ButtonOptions bare;
  bare.defaultFile = "ui/button.png";
  auto plain = rt->newButton(&rt->stage(), bare);
  // Without a label there is no label view at all; the first setLabel() creates it.
  EXPECT_FALSE(plain->label_view);
  plain->setLabel("Later");
  ASSERT_TRUE(plain->label_view);
  EXPECT_GT(plain->label_view->width, 0);
  // The late label belongs to the button itself, so it moves and goes away with it.
  EXPECT_EQ(plain->label_view->parent(), plain.get());
}

}  // namespace
