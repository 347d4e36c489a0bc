// The toggle button, the loading dots and the touch ripple on a headless runtime.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/lib_loading.hpp"
#include "app/toggle.hpp"
#include "app/touch_module.hpp"
#include "engine/events.hpp"
#include "tests/app/shell_fixture.hpp"

namespace {

// Checks three widgets by what they leave on the stage: the toggle's two children, the loading
// dots' brightness over time, and the circles of a touch ripple. Each test builds its widget
// through the fixture's app, sends touches into the runtime's input or moves its clock with step,
// advance or frames, and then reads the display objects. Time limits are given in milliseconds of
// that clock, with a few frames of slack where a change can only show on a frame.
constexpr double kFrame = 1000.0 / 60;

class WidgetsTest : public shell_test::ShellTest {
 protected:
  // Builds a toggle of two 53-point pictures and puts it on the stage at (100, 100), where touches
  // can reach it. The callback keeps a reference to `calls`, so the caller's counter must outlive
  // the toggle.
  std::shared_ptr<app::Toggle> image_toggle(engine::Value state, int& calls) {
    app::ToggleParams p;
    p.state = std::move(state);
    p.on = "menu/on.png";
    p.onWidth = 53;
    p.onHeight = 53;
    p.off = "menu/off.png";
    p.offWidth = 53;
    p.offHeight = 53;
    p.callback = [&calls](app::Toggle&) { ++calls; };
    auto t = app::toggle::new_toggle(app(), p);
    t->group->x = 100;
    t->group->y = 100;
    rt().stage().insert(t->group);
    return t;
  }
  // Gives back what the dispatcher returns, which the tests read as whether an object consumed the
  // touch.
  bool touch(engine::TouchPhase phase, double x, double y) { return rt().input().dispatch_touch(phase, x, y); }
  // Looks only at direct children of the stage, in stage order; a circle inside a group would not
  // be found.
  std::vector<engine::ObjectPtr> circles() {
    std::vector<engine::ObjectPtr> out;
    for (const auto& child : rt().stage().children())
      if (std::string(child->type()) == "circle") out.push_back(child);
    return out;
  }
};

TEST_F(WidgetsTest, ToggleStartsOnUnlessToldFalse) {
  // Only false and the text "false" start the toggle off. An absent value means on, and so does 0,
  // unlike in C++.
  struct Case {
    engine::Value state;
    bool on;
  } cases[] = {{engine::Value(), true}, {true, true}, {false, false}, {"false", false}, {"true", true}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::to_text(c.state));
    int calls = 0;
    auto t = image_toggle(c.state, calls);
    EXPECT_EQ(t->state, c.on);
    ASSERT_TRUE(t->on_child && t->off_child);
    EXPECT_EQ(t->on_child->isVisible, c.on);
    EXPECT_EQ(t->off_child->isVisible, !c.on);
    // Children are numbered from 1, back to front.
    EXPECT_EQ(t->group->child(1), t->on_child);  // the on child below the off child
    EXPECT_EQ(t->group->child(2), t->off_child);
    EXPECT_EQ(t->on_child->x, 0);
    EXPECT_EQ(t->on_child->width, 53);
    EXPECT_EQ(calls, 0);
  }
}

TEST_F(WidgetsTest, ATapFlipsOnBeganAndPassesTheTouchOn) {
  int below = 0;
  // Made before the toggle, so it lies beneath it, and it covers the tapped point. Its listener
  // returns false as well, so a touch that comes back false was consumed by neither object.
  auto under = rt().newRect(&rt().stage(), 100, 100, 200, 200);
  under->addTouchListener([&below](engine::TouchEvent&) {
    ++below;
    return false;
  });
  int calls = 0;
  bool state_in_callback = true;
  auto t = image_toggle(engine::Value(), calls);
  // Records the state seen inside the callback. It starts as true, so reading false afterwards
  // proves that the flip came before the call.
  t->callback = [&](app::Toggle& self) {
    ++calls;
    state_in_callback = self.state;
  };

  EXPECT_FALSE(touch(engine::TouchPhase::Began, 100, 100));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(state_in_callback);
  EXPECT_FALSE(t->state);
  EXPECT_FALSE(t->on_child->isVisible);
  EXPECT_TRUE(t->off_child->isVisible);
  // The end of the touch must not flip the toggle a second time, or a tap would change nothing.
  EXPECT_FALSE(touch(engine::TouchPhase::Ended, 100, 100));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(t->state);
  EXPECT_EQ(below, 2);  // neither phase was consumed

  touch(engine::TouchPhase::Began, 100, 100);
  EXPECT_TRUE(t->state);
  EXPECT_EQ(calls, 2);
  touch(engine::TouchPhase::Began, 10, 10);  // outside
  EXPECT_EQ(calls, 2);
}

TEST_F(WidgetsTest, SetStateCallsBackOnlyWhenAskedTo) {
  int calls = 0;
  auto t = image_toggle(false, calls);
  t->setState(true);
  EXPECT_TRUE(t->state);
  EXPECT_TRUE(t->on_child->isVisible);
  EXPECT_FALSE(t->off_child->isVisible);
  EXPECT_EQ(calls, 0);
  t->setState(false, true);
  EXPECT_FALSE(t->state);
  EXPECT_TRUE(t->off_child->isVisible);
  EXPECT_EQ(calls, 1);
  // Text and absent values follow the same rule here as at creation: "false" is off and an empty
  // value is on.
  t->setState("false");
  EXPECT_FALSE(t->state);
  t->setState(engine::Value());
  EXPECT_TRUE(t->state);
}

TEST_F(WidgetsTest, ATextToggleTakesTouchesInItsLargerLowerRectanglesOnly) {
  app::ToggleParams p;
  p.onText = "ON";
  p.offText = "OFF";
  p.textSize = 20;
  p.textColorOn = engine::Color{1, 0, 0, 1};
  int calls = 0;
  p.callback = [&calls](app::Toggle&) { ++calls; };
  auto t = app::toggle::new_toggle(app(), p);
  t->group->x = 160;
  t->group->y = 240;
  rt().stage().insert(t->group);
  ASSERT_TRUE(t->hit_area);
  ASSERT_STREQ(t->on_child->type(), "text");
  EXPECT_EQ(t->on_child->fill.g, 0);
  EXPECT_EQ(t->off_child->fill.r, 1);  // the off text takes the on colour
  EXPECT_EQ(t->off_child->fill.g, 0);

  // The touch area is as wide as the wider of the two texts demands, so it does not change with
  // the state.
  const double w = std::max(t->on_child->width, t->off_child->width);
  const double h = t->on_child->height;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  // The area's middle lies this far below the text's middle. With h = 20 the shift is 2.4, so the
  // third tap lands 6 + 2.4 - 0.5 = 7.9 below the middle and flips, while the second, 9 above it,
  // misses. The last two cases put the side edge between 0.6 and 0.7 of w.
  const double shift = 0.2 * 0.6 * h;
  struct Case {
    double dx, dy;
    bool flips;
  } cases[] = {
      {0, 0, true},
      {0, -0.45 * h, false},                 // on the text, above the touch area
      {0, 0.3 * h + shift - 0.5, true},      // below the middle, inside the lowered area
      {0.6 * w, 0, true},                    // beside the text, inside the wider area
      {0.7 * w, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    // The toggle is not reset between cases, so each one compares with the state and count just
    // before its own tap.
    const bool before = t->state;
    const int calls_before = calls;
    touch(engine::TouchPhase::Began, 160 + c.dx, 240 + c.dy);
    touch(engine::TouchPhase::Ended, 160 + c.dx, 240 + c.dy);
    EXPECT_EQ(t->state != before, c.flips);
    EXPECT_EQ(calls - calls_before, c.flips ? 1 : 0);
  }
}

TEST_F(WidgetsTest, ToggleWithoutParametersIsAnError) {
  try {
    app::toggle::new_toggle(app());
    // Without this line a call that throws nothing would pass.
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "You must supply parameters to make a new Toggle");
  }
}

TEST_F(WidgetsTest, LoadingDotsSitInARowAndLightUpInTurn) {
  // Five dots over a 1000 ms period light up 200 ms apart. The row is centred on the group: it
  // starts at -(5 - 1) / 2 * 30 = -60 and ends at 60.
  auto dots = app::lib_loading::new_loading_dots(app(), {.cnt = 5, .spacing = 30, .time = 1000});
  EXPECT_TRUE(logged("LIB_LOADING (0.000): new_loading_dots"));
  rt().stage().insert(dots->group);
  ASSERT_EQ(dots->items.size(), 5u);
  std::vector<std::vector<double>> lit(5);
  for (int i = 0; i < 5; ++i) {
    auto* dot = dots->item("dot_" + std::to_string(i + 1));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->display->x, -60 + 30 * i);
    EXPECT_EQ(dot->display->y, 0);
    EXPECT_EQ(dot->display->width, 16);
    EXPECT_EQ(dot->display->alpha, 0.25);
    EXPECT_EQ(dot->display->parent(), dots->group.get());
    EXPECT_EQ(engine::find_by_name(rt().stage_ptr(), "dot_" + std::to_string(i + 1)), dot->display);
  }
  // The fifth dot lights for the second time at about 1800 ms and the first for the third time at
  // 2000 ms, so stopping at 1900 leaves exactly two times per dot.
  while (rt().now_ms() < 1900) {
    rt().step();
    for (int i = 0; i < 5; ++i) {
      const double a = dots->item("dot_" + std::to_string(i + 1))->display->alpha;
      // Full brightness can last several frames; those within 100 ms of the noted time belong to
      // the same pulse.
      if (a == 1 && (lit[i].empty() || rt().now_ms() - lit[i].back() > 100)) lit[i].push_back(rt().now_ms());
    }
  }
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(lit[i].size(), 2u);  // once a period
    EXPECT_NEAR(lit[i][0], 200 * i, 3 * kFrame);
    EXPECT_NEAR(lit[i][1] - lit[i][0], 1000, 3 * kFrame);
  }
  // Half a period after lighting up, a dot rests at its lowest.
  const engine::ObjectPtr first = dots->item("dot_1")->display;
  while (rt().now_ms() < 2000 + 700) rt().step();
  EXPECT_NEAR(first->alpha, 0.25, 1e-9);
  dots->destroy();
  // The pointer taken before destroy keeps the object itself, so it can still be asked whether it
  // is live.
  EXPECT_FALSE(first->is_live());
}

TEST_F(WidgetsTest, ASingleDotSitsInTheMiddleAndStartsAtOnce) {
  auto dots = app::lib_loading::new_loading_dots(app(), {.cnt = 1});
  auto* dot = dots->item("dot_1");
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->display->x, 0);
  frames(3);
  EXPECT_GT(dot->display->alpha, 0.9);
}

TEST_F(WidgetsTest, DestroyingTheDotsBeforeTheirTimersStartsNoPulse) {
  auto dots = app::lib_loading::new_loading_dots(app(), {.cnt = 5});
  std::vector<app::ItemPtr> kept;
  // Copies of the item pointers let the dots be inspected after destroy. The 1500 ms that follow
  // are longer than any dot's wait for its first pulse in the test above.
  for (const auto& [name, item] : dots->items) kept.push_back(item);
  dots->destroy();
  rt().advance(1500);
  for (const auto& dot : kept) {
    EXPECT_EQ(dot->display->alpha, 0.25);
    EXPECT_FALSE(dot->held("timer"));
    EXPECT_FALSE(dot->held("transition"));
  }
}

TEST_F(WidgetsTest, ARippleIsADiscAndTwoRingsThatFadeAndGo) {
  app::TouchModule touch_module(app());
  touch_module.start();
  // Straight after start only the disc exists; both rings have joined it by 60 ms.
  auto now = circles();
  ASSERT_EQ(now.size(), 1u);
  auto disc = std::static_pointer_cast<engine::Circle>(now[0]);
  EXPECT_EQ(disc->x, 160);
  EXPECT_EQ(disc->y, 240);
  EXPECT_EQ(disc->radius(), 15);
  EXPECT_DOUBLE_EQ(disc->fill.g, 130.0 / 255);
  EXPECT_EQ(disc->xScale, 0.3);
  rt().advance(60);
  ASSERT_EQ(circles().size(), 3u);
  ASSERT_EQ(touch_module.objects().size(), 3u);
  for (int i = 1; i < 3; ++i) {
    auto ring = std::static_pointer_cast<engine::Circle>(touch_module.objects()[i]);
    // The rings have twice the disc's radius, and with a clear fill only their outline shows.
    EXPECT_EQ(ring->radius(), 30);
    EXPECT_EQ(ring->strokeWidth, 5);
    EXPECT_EQ(ring->fill.a, 0);
    EXPECT_DOUBLE_EQ(ring->stroke.g, 130.0 / 255);
  }
  auto ring1 = touch_module.objects()[1], ring2 = touch_module.objects()[2];
  // This makes 320 ms in all. The second ring is still live here and was present at 60 ms, so with
  // its 300 ms it must have begun between 20 and 60 ms.
  rt().advance(260);  // the first ring ends 300 ms after its start, the second 300 ms after its own
  EXPECT_FALSE(ring1->is_live());
  EXPECT_TRUE(ring2->is_live());
  EXPECT_NEAR(ring2->xScale, 0.65, 0.05);
  rt().advance(100);
  EXPECT_FALSE(ring2->is_live());
  EXPECT_TRUE(disc->is_live());
  rt().advance(200);
  EXPECT_FALSE(disc->is_live());
  EXPECT_TRUE(circles().empty());
}

TEST_F(WidgetsTest, TwoRipplesCloseTogetherBothPlayToTheEnd) {
  app::TouchModule touch_module(app());
  // The third argument is the disc's width: 40 gives the radius of 20 checked below.
  touch_module.start(50, 60, 40, engine::Color{0, 0, 1, 1});
  rt().advance(20);
  auto first = circles();
  touch_module.start(70, 80);
  rt().advance(60);
  EXPECT_EQ(circles().size(), 6u);
  for (const auto& c : first) EXPECT_TRUE(c->is_live());
  EXPECT_EQ(first[0]->x, 50);
  EXPECT_EQ(std::static_pointer_cast<engine::Circle>(first[0])->radius(), 20);
  EXPECT_EQ(first[0]->fill.b, 1);
  // objects() lists the newest ripple only, yet the earlier ripple's circles stay on the stage
  // until they have faded.
  EXPECT_EQ(touch_module.objects().size(), 3u);
  EXPECT_EQ(touch_module.objects()[0]->x, 70);
  rt().advance(600);
  EXPECT_TRUE(circles().empty());
}

}  // namespace
