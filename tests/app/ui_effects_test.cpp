// Step sequences on a headless runtime: the steps each operation plays, its callbacks and how a
// sequence is cancelled.
#include "app/ui_effects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/app/shell_fixture.hpp"

namespace {

using app::AnimatedPtr;
namespace fx = app::ui_effects;

// One frame at 60 Hz, about 16.67 ms. Sequences advance in whole frames, so the timing checks
// allow a few of these.
constexpr double kFrame = 1000.0 / 60;

class UiEffectsTest : public shell_test::ShellTest {
 protected:
  // Gives every call a fresh record with its own display object, so sequences from one case cannot
  // be replaced by those of another. The object rests at (100, 100), which the position checks
  // below rely on.
  AnimatedPtr box(double w = 20, double h = 20) {
    return std::make_shared<app::Animated>(rt().newRect(&rt().stage(), 100, 100, w, h));
  }
  // Steps frames until `done()` holds (at most `limit`); returns the frames stepped.
  int step_until(const std::function<bool()>& done, int limit = 300) {
    int n = 0;
    // The condition is tested before each step, so one that already holds costs no frames.
    // Reaching the limit is not reported: callers must check afterwards that what they waited for
    // has happened. The default of 300 frames is about five seconds.
    while (!done() && n < limit) {
      rt().step();
      ++n;
    }
    return n;
  }
};

TEST_F(UiEffectsTest, StandardPressShowsEachScaleAndCallsBackOnceAFrameLater) {
  auto b = box();
  auto& d = *b->display;
  std::vector<std::pair<double, double>> seen;
  int done = 0;
  std::uint64_t done_frame = 0;
  fx::BounceParams p{.times = {100, 50, 50, 50, 50}, .scales = {1.2, 0.9, 1.1, 0.95, 1}};
  p.callback = [&] {
    ++done;
    done_frame = rt().frame_count();
  };
  // Four callbacks for five steps: the end of the last step is announced by the sequence's own
  // callback instead.
  for (int i = 0; i < 4; ++i) p.step_callbacks.push_back([&] { seen.emplace_back(d.xScale, d.yScale); });
  fx::bounce(app(), b, p);

  // The record lets go of the item under "bounce" when the sequence ends, which marks the end
  // without relying on the callback under test.
  step_until([&] { return !b->held("bounce"); });
  const std::uint64_t end_frame = rt().frame_count();
  // The times add up to 100 + 4 * 50 = 300 ms. Each of the five steps may finish up to a frame
  // late, hence the tolerance.
  EXPECT_NEAR(rt().now_ms(), 300, 5 * kFrame);
  // The comparison is exact because a step lands on its target before its callback runs.
  EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{1.2, 1.2}, {0.9, 0.9}, {1.1, 1.1}, {0.95, 0.95}}));
  EXPECT_EQ(d.xScale, 1);
  EXPECT_EQ(d.yScale, 1);
  EXPECT_EQ(done, 0);  // never inside the frame the sequence ended in
  rt().step();
  EXPECT_EQ(done, 1);
  // The callback belongs to the next frame, and the further 500 ms show that it is not repeated.
  EXPECT_EQ(done_frame, end_frame + 1);
  rt().advance(500);
  EXPECT_EQ(done, 1);
}

TEST_F(UiEffectsTest, ASecondSequenceUnderTheSameNameReplacesTheFirst) {
  auto b = box();
  int first = 0, second = 0, other = 0;
  // No name is given, so this takes the default slot "bounce"; the opacity sequence goes under
  // "fade" and is not disturbed by what happens there.
  fx::bounce(app(), b, {.times = {100, 100}, .scales = {2, 3}, .callback = [&] { ++first; }});
  fx::bounce_alpha(app(), b, {.name = "fade", .times = {300}, .values = {0}, .callback = [&] { ++other; }});
  rt().advance(50);
  const double mid = b->display->xScale;
  // Halfway from 1 to 2 would be 1.5; the wide range leaves room for frame rounding.
  EXPECT_GT(mid, 1.2);
  EXPECT_LT(mid, 1.8);
  fx::bounce(app(), b, {.times = {100}, .scales = {1}, .callback = [&] { ++second; }});
  EXPECT_EQ(b->display->xScale, mid);  // starts from where the first stopped
  // Outlasts both the new 100 ms sequence and what is left of the 300 ms fade, so a cancelled
  // callback would have had time to fire.
  rt().advance(500);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(other, 1);  // a sequence under another name runs on
  EXPECT_EQ(b->display->xScale, 1);
  EXPECT_EQ(b->display->alpha, 0);
}

// A field owns its item: setting it again cancels the old one, and the record's end cancels all.
TEST_F(UiEffectsTest, AFieldSetAgainOrARecordDroppedCancelsWhatItHeld) {
  auto b = box();
  int first = 0, second = 0, moved = 0;
  engine::Timers& timers = rt().timers();
  engine::Transitions& transitions = rt().transitions();
  b->set_timer(engine::own(timers, timers.after(50, [&](int) { ++first; })));
  // The id is copied before the field is set again, since afterwards the record no longer leads to
  // the old timer.
  const engine::TimerId old_timer = b->held("timer")->timer_id;
  b->set_timer(engine::own(timers, timers.after(50, [&](int) { ++second; })));
  EXPECT_FALSE(timers.active(old_timer));
  // Builds a 50 ms slide and wraps it in an owning item, so that the field it is stored in decides
  // how long it lives. A completed slide would raise the counter.
  const auto slide = [&](double x) {
    engine::TweenTo to;
    to.x = x;
    engine::TweenOptions slow;
    slow.time = 50;
    slow.onComplete = [&] { ++moved; };
    return engine::own(transitions, transitions.to(b->display, to, slow));
  };
  // The same field first holds a transition and then a timer: replacing an item must cancel it
  // whatever its kind.
  b->hold("glide", slide(0));
  const engine::TweenId glide = b->held("glide")->tween;
  b->hold("glide", engine::own(timers, timers.after(50, [&](int) { ++second; })));  // another kind
  EXPECT_FALSE(transitions.active(glide));
  rt().advance(100);
  EXPECT_EQ(first, 0);
  // Two timers raise this counter, the one in the timer field and the one that replaced the slide.
  EXPECT_EQ(second, 2);
  EXPECT_EQ(moved, 0);
  EXPECT_FALSE(b->active("timer")) << "it fired";

  // Dropped with a timer, a transition and a running sequence: none of them calls back.
  int ended = 0;
  b->set_timer(engine::own(timers, timers.after(50, [&](int) { ++first; })));
  b->set_transition(slide(10));
  fx::bounce(app(), b, {.times = {30, 30}, .scales = {1.2, 1}, .callback = [&] { ++ended; }});
  // A separate reference to the display object lets its position be read after the record has
  // gone.
  const auto display = b->display;
  ASSERT_TRUE(b->active("bounce"));
  // The ids are saved now because the record that leads to them is about to be destroyed.
  const engine::TweenId tweens[] = {b->held("transition")->tween, b->held("bounce")->tween};
  // Drops the test's only reference. A running sequence that kept the record alive would leave its
  // transition active and fail the checks below.
  b.reset();
  for (const engine::TweenId id : tweens) EXPECT_FALSE(transitions.active(id));
  rt().advance(200);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(ended, 0);
  // The slide towards 10 was cancelled before a frame had passed, so the object has not moved.
  EXPECT_EQ(display->x, 100);
}

// Without end scales a stop goes to 1 on both axes; the second case sets each axis separately.
TEST_F(UiEffectsTest, StopSetsTheEndScalesAndCallsItsOwnCallback) {
  struct Case {
    fx::BounceParams stop;
    double x, y;
  } cases[] = {
      {{.action = "stop"}, 1, 1},
      {{.action = "stop", .end_scale_x = 2, .end_scale_y = 0.5}, 2, 0.5},
  };
  for (auto& c : cases) {
    auto b = box();
    // Start scales that match no expected result, so a stop that left them alone would be noticed.
    b->display->xScale = 0.3;
    b->display->yScale = 0.4;
    int running_done = 0, stopped = 0;
    fx::bounce(app(), b, {.times = {100}, .scales = {3}, .callback = [&] { ++running_done; }});
    rt().advance(50);
    // Attached here rather than in the table because it captures a counter that belongs to this
    // round.
    c.stop.callback = [&] { ++stopped; };
    fx::bounce(app(), b, c.stop);
    EXPECT_EQ(b->display->xScale, c.x);
    EXPECT_EQ(b->display->yScale, c.y);
    // The scales change within the call, but the callback has to wait for a later frame.
    EXPECT_EQ(stopped, 0);
    rt().advance(200);
    EXPECT_EQ(stopped, 1);
    // The interrupted sequence's callback is dropped, not called early; only the stop's own
    // callback runs.
    EXPECT_EQ(running_done, 0);
    EXPECT_EQ(b->display->xScale, c.x);

    // With nothing running, stop still applies and calls back.
    fx::bounce(app(), b, {.action = "stop", .callback = [&] { ++stopped; }});
    EXPECT_EQ(b->display->xScale, 1);
    rt().step();
    EXPECT_EQ(stopped, 2);
  }
}

TEST_F(UiEffectsTest, StartShowsAHiddenObjectAndStartsFromTheGivenScales) {
  auto b = box();
  b->display->isVisible = false;
  fx::bounce(app(), b, {.times = {100}, .scales = {1}, .start_scale_x = 0.2, .start_scale_y = 0.4});
  EXPECT_TRUE(b->display->isVisible);
  // Checked before a frame is stepped: the start scales and the visibility are applied by the call
  // itself.
  EXPECT_EQ(b->display->xScale, 0.2);
  EXPECT_EQ(b->display->yScale, 0.4);
}

TEST_F(UiEffectsTest, FlippedMirrorsEveryHorizontalTarget) {
  auto b = box();
  std::vector<std::pair<double, double>> seen;
  auto& d = *b->display;
  // The factor -1 applies to horizontal targets only: 1.2 becomes -1.2 and 1 becomes -1, while the
  // vertical scale goes to 1.2 and 1. The step callback records the first pair and the end
  // callback the second.
  fx::bounce(app(), b,
             {.times = {50, 50}, .scales = {1.2, 1}, .flipped = -1,
              .callback = [&] { seen.emplace_back(d.xScale, d.yScale); },
              .step_callbacks = {[&] { seen.emplace_back(d.xScale, d.yScale); }}});
  rt().advance(200);
  EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{-1.2, 1.2}, {-1, 1}}));
}

TEST_F(UiEffectsTest, FixedAxesStayOut) {
  auto b = box();
  b->display->yScale = 0.5;
  fx::bounce(app(), b, {.times = {50}, .scales = {2}, .y_fixed = true});
  rt().advance(100);
  EXPECT_EQ(b->display->xScale, 2);
  // Without the fixed axis the shared scales table would have taken this to 2 as well.
  EXPECT_EQ(b->display->yScale, 0.5);
}

TEST_F(UiEffectsTest, ALoopCallsEveryStepCallbackButTheLastAndNeverEnds) {
  auto b = box();
  int counts[3] = {0, 0, 0}, done = 0;
  fx::bounce(app(), b,
             {.times = {50, 50, 50}, .scales = {1.1, 0.9, 1}, .loop = true, .callback = [&] { ++done; },
              .step_callbacks = {[&] { ++counts[0]; }, [&] { ++counts[1]; }, [&] { ++counts[2]; }}});
  // Stops at the first step of the fourth round. Three rounds are then complete, so the second
  // callback has run three times, while the third, which belongs to the last step, has not run at
  // all.
  step_until([&] { return counts[0] == 4; });
  EXPECT_EQ(counts[0], 4);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(counts[2], 0);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(b->held("bounce"));
}

TEST_F(UiEffectsTest, AStepCallbackThatStopsTheSequenceEndsIt) {
  auto b = box();
  int done = 0, steps = 0;
  fx::bounce(app(), b,
             {.times = {50, 50, 50}, .scales = {2, 3, 4}, .callback = [&] { ++done; },
              .step_callbacks = {[&] {
                ++steps;
                // Cancels the sequence from inside its own step. The stop sets the scale to 1, and
                // a next step that still started would carry it on towards 3.
                fx::bounce(app(), b, {.action = "stop"});
              }}});
  rt().advance(300);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(b->display->xScale, 1);
}

TEST_F(UiEffectsTest, BadCallsStartNothingAndSayWhy) {
  using Run = std::function<void(app::App&, const AnimatedPtr&)>;
  // Pairs a call with the message it must log. Messages are compared whole, so the text must match
  // to the letter. Leaving the parameters out differs from passing a set with an empty table, and
  // each has its own message.
  struct Case {
    Run run;
    std::string message;
  } cases[] = {
      {[](app::App& a, const AnimatedPtr&) { fx::bounce(a, nullptr, {.times = {1}, .scales = {1}}); }, "No object!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce(a, o); }, "No parameters provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce_alpha(a, o); }, "No parameters provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bouncexy(a, o); }, "No parameters provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::shake(a, o); }, "No parameters provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::add_shake_effect(a, o); }, "No parameters provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce(a, o, {.scales = {1}}); }, "Times table not provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce(a, o, {.times = {1}}); }, "Scales table (x) not provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce(a, o, {.times = {1}, .scales_x = {1}}); },
       "Scales table (y) not provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce(a, o, {.times = {1, 2}, .scales = {1}}); },
       "Lenghts of times and scales tables must match!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce(a, o, {.times = {1}, .scales = {1}, .scales_y = {1, 2}}); },
       "Lenghts of times and scales tables must match!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce(a, o, {.action = "go", .times = {1}, .scales = {2}}); },
       "Undefined action specified"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce_alpha(a, o, {.values = {1}}); }, "Times table not provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce_alpha(a, o, {.times = {1}}); }, "Scales table not provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bounce_alpha(a, o, {.times = {1}, .values = {1, 0}}); },
       "Lenghts of times and scales tables must match!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bouncexy(a, o, {.offsets_x = {1}, .offsets_y = {1}}); },
       "Times table not provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bouncexy(a, o, {.times = {1}, .offsets_y = {1}}); },
       "Offsets x table not provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bouncexy(a, o, {.times = {1}, .offsets_x = {1}}); },
       "Offsets y table not provided!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bouncexy(a, o, {.times = {1}, .offsets_x = {1, 1}, .offsets_y = {1}}); },
       "Lenghts of times and x offsets tables must match!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::bouncexy(a, o, {.times = {1}, .offsets_x = {1}, .offsets_y = {1, 1}}); },
       "Lenghts of times and y offsets tables must match!"},
      {[](app::App& a, const AnimatedPtr& o) { fx::shake(a, o, {.action = "go"}); }, "Undefined action specified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto b = box();
    auto& d = *b->display;
    // Values away from the defaults, with the object hidden, so that a rejected call which still
    // touched the object, or showed it as a valid bounce does, would be found out.
    d.xScale = 0.7;
    d.alpha = 0.6;
    d.isVisible = false;
    // The log is shared by the cases, so it is emptied to prove that this call writes exactly one
    // line.
    log_lines().clear();
    c.run(app(), b);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"UI EFFECTS: " + c.message});
    // Gives a sequence that was started by mistake time to show itself.
    rt().advance(100);
    EXPECT_EQ(d.xScale, 0.7);
    EXPECT_EQ(d.alpha, 0.6);
    EXPECT_EQ(d.x, 100);
    EXPECT_EQ(d.rotation, 0);
    EXPECT_FALSE(d.isVisible);
    EXPECT_FALSE(b->held("bounce"));
  }
}

TEST_F(UiEffectsTest, UnknownEasingNamesPlayTheDefaultCurve) {
  struct Case {
    std::string easing;
    // The scale expected halfway from 1 to 2. The default curve is linear there, giving 1.5;
    // outQuad gives 1 - 0.5 * 0.5 = 0.75 of the way, so 1.75.
    double at_half;
  } cases[] = {{"", 1.5}, {"no_such_curve", 1.5}, {"linear", 1.5}, {"outQuad", 1.75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.easing);
    auto b = box();
    const double start = rt().now_ms();
    fx::bounce(app(), b, {.times = {300}, .scales = {2}, .easings = {c.easing}});
    // 150 ms is nine frames. The small allowance keeps rounding in the summed frame times from
    // costing a tenth, which would shift the linear value by about 0.056, more than the tolerance.
    step_until([&] { return rt().now_ms() - start >= 150 - 1e-6; });
    EXPECT_NEAR(b->display->xScale, c.at_half, 0.03);
  }
}

TEST_F(UiEffectsTest, BounceAlphaNeitherSetsNorResetsTheOpacity) {
  auto b = box();
  auto& d = *b->display;
  d.alpha = 0.4;
  d.isVisible = false;
  fx::bounce_alpha(app(), b, {.times = {100}, .values = {1}});
  // Unlike a scale bounce, the opacity bounce neither shows a hidden object nor sets a starting
  // value; it runs from the current 0.4 to 1, so about 0.7 at half time.
  EXPECT_EQ(d.alpha, 0.4);
  EXPECT_FALSE(d.isVisible);
  rt().advance(50);
  const double mid = d.alpha;
  EXPECT_NEAR(mid, 0.7, 0.06);
  int stopped = 0;
  fx::bounce_alpha(app(), b, {.action = "stop", .callback = [&] { ++stopped; }});
  rt().advance(200);
  // A stop freezes the opacity where it is, while stopping a scale bounce moves the scales to end
  // values.
  EXPECT_EQ(d.alpha, mid);
  EXPECT_EQ(stopped, 1);
}

TEST_F(UiEffectsTest, BounceXYAddsRelativeStepsOrGoesToFixedPoints) {
  auto b = box();
  auto& d = *b->display;
  std::vector<double> xs;
  int done = 0;
  // Offsets add up from the current position: x goes 100, 110, 100 and y goes 100, 100, 105. With
  // the fixed flag, used further down, the same tables are read as positions.
  fx::bouncexy(app(), b,
               {.times = {50, 50}, .offsets_x = {10, -10}, .offsets_y = {0, 5}, .callback = [&] { ++done; },
                .step_callbacks = {[&] { xs.push_back(d.x); }}});
  rt().advance(200);
  EXPECT_EQ(xs, std::vector<double>{110});
  EXPECT_EQ(d.x, 100);
  EXPECT_EQ(d.y, 105);
  EXPECT_EQ(done, 1);

  fx::bouncexy(app(), b, {.times = {50}, .offsets_x = {7}, .offsets_y = {8}, .fixed = true});
  rt().advance(100);
  EXPECT_EQ(d.x, 7);
  EXPECT_EQ(d.y, 8);
}

TEST_F(UiEffectsTest, DefaultNamedBounceAndBounceXYCancelEachOther) {
  auto b = box();
  int moved = 0;
  fx::bouncexy(app(), b, {.times = {100}, .offsets_x = {50}, .offsets_y = {0}, .callback = [&] { ++moved; }});
  rt().advance(50);
  // Both kinds use the name "bounce" by default, so starting the scale sequence ends the movement
  // halfway and drops its callback.
  fx::bounce(app(), b, {.times = {50}, .scales = {2}});
  const double x = b->display->x;
  rt().advance(200);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(b->display->x, x);
  EXPECT_EQ(b->display->xScale, 2);
}

TEST_F(UiEffectsTest, ShakeSwingsBothWaysEachCycleThenRestoresAndCallsBack) {
  auto b = box();
  auto& d = *b->display;
  int done = 0;
  double done_ms = 0;
  // Equal limits pin a cycle at 400 ms, so two loops should take 800 ms.
  fx::shake(app(), b, {.time_min = 400, .time_max = 400, .loops = 2, .callback = [&] {
                         ++done;
                         done_ms = rt().now_ms();
                       }});
  // Count the swings: a positive peak and a negative one per cycle.
  int peaks = 0, troughs = 0;
  // Remembers the side last counted. A swing counts once when it passes 5 degrees on the other
  // side, however many frames it stays there.
  int side = 0;
  double high = 0, low = 0;
  // The condition doubles as the sampler: it runs before every step and records the rotation as it
  // goes.
  step_until([&] {
    if (d.rotation > 5 && side != 1) ++peaks, side = 1;
    if (d.rotation < -5 && side != -1) ++troughs, side = -1;
    high = std::max(high, d.rotation);
    low = std::min(low, d.rotation);
    return done > 0;
  });
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(done_ms, 800, 4 * kFrame);
  EXPECT_EQ(peaks, 2);
  EXPECT_EQ(troughs, 2);
  // The true peak of 10 can fall between two frames, so only 7.5 must be seen, while 10 may not be
  // exceeded.
  EXPECT_GT(high, 7.5);
  EXPECT_LE(high, 10);
  EXPECT_LT(low, -7.5);
  EXPECT_GE(low, -10);
  EXPECT_EQ(d.rotation, 0);
  rt().advance(500);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(d.rotation, 0);
}

TEST_F(UiEffectsTest, ShakeTurnsAboutTheShiftedPivotAndPutsItBack) {
  auto b = box(20, 40);
  auto& d = *b->display;
  d.rotation = 5;
  bool done = false;
  // The offsets are fractions of the 20x40 box: 10 / 20 moves the anchor from 0.5 to 1, and -10 /
  // 40 moves it from 0.5 to 0.25. The position shifts by the same 10 and -10 so that the picture
  // does not jump.
  fx::shake(app(), b, {.time_min = 200, .loops = 1, .xReference_offset = 10, .yReference_offset = -10,
                       .callback = [&] { done = true; }});
  EXPECT_DOUBLE_EQ(d.anchorX, 1);
  EXPECT_DOUBLE_EQ(d.anchorY, 0.25);
  EXPECT_EQ(d.x, 110);
  EXPECT_EQ(d.y, 90);
  step_until([&] { return done; });
  EXPECT_TRUE(done);
  EXPECT_EQ(d.rotation, 5);  // the rest rotation
  EXPECT_DOUBLE_EQ(d.anchorX, 0.5);
  EXPECT_DOUBLE_EQ(d.anchorY, 0.5);
  EXPECT_EQ(d.x, 100);
  EXPECT_EQ(d.y, 100);
}

TEST_F(UiEffectsTest, ShakeWithNoLoopsEndsBeforeAnyMotion) {
  auto b = box();
  int done = 0;
  fx::shake(app(), b, {.loops = 0, .callback = [&] { ++done; }});
  // No frame has been stepped, so this callback runs inside the call, unlike the delayed ones of
  // the bounces.
  EXPECT_EQ(done, 1);  // called directly
  rt().advance(300);
  EXPECT_EQ(b->display->rotation, 0);
}

TEST_F(UiEffectsTest, HalfShakeSwingsToOneSideOnly) {
  auto b = box();
  auto& d = *b->display;
  bool done = false;
  double low = 0, high = 0;
  fx::shake(app(), b, {.time_min = 200, .loops = 2, .half_shake = true, .callback = [&] { done = true; }});
  const int n = step_until([&] {
    low = std::min(low, d.rotation);
    high = std::max(high, d.rotation);
    return done;
  });
  EXPECT_TRUE(done);
  EXPECT_NEAR(n * kFrame, 400, 4 * kFrame);
  EXPECT_GT(high, 5);
  // The swing returns to rest without passing below it, so the lowest rotation is exactly the
  // starting 0.
  EXPECT_EQ(low, 0);
}

TEST_F(UiEffectsTest, ShakeStopLeavesTheRotationAndCallsBack) {
  auto b = box();
  auto& d = *b->display;
  fx::shake(app(), b, {.time_min = 400});
  rt().advance(60);
  int stopped = 0;
  // The shake was started without an offset, yet the stop subtracts its own: 100 - 4 = 96. A
  // caller must therefore pass a stop the offsets that the start was given.
  fx::shake(app(), b, {.xReference_offset = 4, .action = "stop", .callback = [&] { ++stopped; }});
  const double held_at = d.rotation;
  EXPECT_GT(held_at, 0);
  EXPECT_EQ(d.x, 96);  // moved back by the stop call's offset
  // A shake uses two fields, one for the swing and one for its timer, and the stop has to clear
  // both.
  EXPECT_FALSE(b->held("shake"));
  EXPECT_FALSE(b->held("shake_timer"));
  rt().advance(500);
  EXPECT_EQ(d.rotation, held_at);
  EXPECT_EQ(stopped, 1);
}

TEST_F(UiEffectsTest, AddShakeEffectEndsAfterTheLoopsItWasGiven) {
  struct Case {
    int loops;
    // Expected length in ms. With no loops only the first quarter of the 400 ms cycle is played,
    // hence 100; otherwise it is the loops times 400.
    double ms;
  } cases[] = {{0, 100}, {1, 400}, {2, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loops);
    auto b = box();
    auto& d = *b->display;
    d.rotation = 3;
    int done = 0;
    fx::add_shake_effect(app(), b, {.time_min = 400, .loops = c.loops, .callback = [&] { ++done; }});
    // The call only prepares the record: it stores the parameters and the two functions, and the
    // motion begins when start_shake is called.
    ASSERT_TRUE(b->start_shake && b->stop_shake);
    EXPECT_EQ(b->shake_effect_name, "shake");
    EXPECT_EQ(b->shake_params->orig_angle, 3);
    b->start_shake();
    double high = 3;
    const int n = step_until([&] {
      high = std::max(high, d.rotation);
      return done > 0;
    });
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(n * kFrame, c.ms, 3 * kFrame);
    // The first swing reaches the full angle; with no loops the object is restored in that very frame.
    if (c.loops > 0) {
      // The peak is 10 itself, not the rest angle of 3 plus 10.
      EXPECT_NEAR(high, 10, 1e-9);
    } else {
      EXPECT_GT(high, 8);
    }
    EXPECT_EQ(d.rotation, 3);
    // The step and the loop count are back at their initial state, so a later start begins a whole
    // new shake.
    EXPECT_EQ(b->shake_params->step, 1);
    EXPECT_FALSE(b->shake_params->loop_cnt);
    rt().advance(300);
    EXPECT_EQ(done, 1);
  }
}

TEST_F(UiEffectsTest, StopShakeRestoresUnlessKept) {
  auto b = box(20, 20);
  auto& d = *b->display;
  fx::add_shake_effect(app(), b, {.name = "wobble", .time_min = 400, .xReference_offset = 10});
  b->start_shake();
  EXPECT_EQ(d.x, 110);
  rt().advance(250);
  // Passing true keeps the rotation and also the shifted pivot, which is why x stays at 110.
  b->stop_shake(true);
  const double kept = d.rotation;
  EXPECT_NE(kept, 0);
  rt().advance(100);
  EXPECT_EQ(d.rotation, kept);
  EXPECT_EQ(d.x, 110);

  // Nothing is running by now, but the restore still works from the stored rest state.
  b->stop_shake(false);
  EXPECT_EQ(d.rotation, 0);
  EXPECT_EQ(d.x, 100);
  EXPECT_DOUBLE_EQ(d.anchorX, 0.5);
  // Stopping again, or restarting and stopping, never drifts the object.
  b->stop_shake(false);
  EXPECT_EQ(d.x, 100);
  b->start_shake();
  // The offset goes on once per start and comes off once: 100, 110, 100.
  EXPECT_EQ(d.x, 110);
  b->stop_shake(false);
  EXPECT_EQ(d.x, 100);
}

}  // namespace
