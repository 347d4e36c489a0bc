/*
 * Checks the easing curves by name, then the tweens that move an object's properties along them.
 * The fixture's clock stands still until a test moves it: at() sets the time and runs one update,
 * and that update is where values change and completions are called. Creating a tween therefore
 * changes nothing by itself, which many tests use to look at the object before and after a chosen
 * moment. The later tests cover the ways a tween can end early: by its handle, by its object, by
 * the object's removal or destruction, or by its owner going out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/timers.hpp"

namespace {

using engine::ease;
using engine::Group;
using engine::Transitions;
using engine::TweenOptions;
using engine::TweenTo;

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (const char* family : {"Quad", "Cubic", "Quart", "Quint", "Sine", "Expo", "Circ", "Back", "Elastic", "Bounce"})
    for (const char* mode : {"in", "out", "inOut"}) {
      // Names are the mode followed by the family, as in "inOutQuad".
      const std::string name = std::string(mode) + family;
      EXPECT_DOUBLE_EQ(ease(name, 0), 0) << name;
      EXPECT_DOUBLE_EQ(ease(name, 1), 1) << name;
      // Near the ends too (Penner's exponential curves leave a step of 2^-10 there).
      EXPECT_NEAR(ease(name, 1e-9), 0, 1e-3) << name;
      EXPECT_NEAR(ease(name, 1 - 1e-9), 1, 1e-3) << name;
    }
}

TEST(Ease, KnownValuesAndUnknownNamesAreLinear) {
  struct Case {
    const char* name;
    double t, want;
  };
  // The first four names are unknown or plain linear and give t back. The others can be worked out
  // by hand: inQuad is 0.5 squared, inOutQuad at 0.25 is 2 * 0.0625, inCirc at 0.6 is 1 - sqrt(1 -
  // 0.36) = 0.2, and inExpo at 0.9 is 2 to the power -1.
  const Case cases[] = {
      {"linear", 0.3, 0.3},   {"", 0.3, 0.3},          {"bogus", 0.3, 0.3},        {"inFoo", 0.3, 0.3},
      {"inQuad", 0.5, 0.25},  {"outQuad", 0.5, 0.75},  {"inOutQuad", 0.25, 0.125}, {"inOutQuad", 0.75, 0.875},
      {"inCubic", 0.5, 0.125}, {"outSine", 1.0 / 3, 0.5}, {"inOutSine", 0.5, 0.5}, {"inCirc", 0.6, 0.2},
      {"inExpo", 0.9, 0.5},   {"outBounce", 0.5, 0.765625},
  };
  for (const auto& c : cases) EXPECT_NEAR(ease(c.name, c.t), c.want, 1e-12) << c.name << " at " << c.t;
}

TEST(Ease, BackOvershootsAndElasticRings) {
  double peak = 0, dip = 0;
  // The extremes are sampled in steps of 0.01, so they may miss the true peak slightly; the
  // tolerance below allows for that.
  for (double t = 0; t <= 1; t += 0.01) {
    peak = std::max(peak, ease("outBack", t));
    dip = std::min(dip, ease("inBack", t));
  }
  EXPECT_NEAR(peak, 1.1, 0.01);  // Penner's 1.70158 overshoots by 10 %
  EXPECT_NEAR(dip, -0.1, 0.01);
  EXPECT_GT(ease("outElastic", 0.1), 1);
}

// Transitions on a hand-driven clock.
struct TransitionsTest : ::testing::Test {
  // The lambda reads the member at each call, so assigning now is enough to move time.
  Transitions tr{{[this] { return now; }, {}}};
  double now = 0;
  std::shared_ptr<Group> stage = Group::make();
  std::shared_ptr<Group> object = Group::make();
  std::vector<std::string> log;
  TransitionsTest() {
    // Gives the object a parent that removeSelf() can take it out of.
    stage->insert(object);
  }
  // The clock is set before the update, so a completion that starts a new tween sees the same time
  // as the update that called it.
  void at(double ms) {
    now = ms;
    tr.update(now);
  }
  static TweenOptions options(double time, std::function<void()> done = {}) {
    TweenOptions o;
    o.time = time;
    o.onComplete = std::move(done);
    return o;
  }
  // Sets x alone; properties left unset in a TweenTo are not touched by the tween.
  static TweenTo x_to(double x) {
    TweenTo to;
    to.x = x;
    return to;
  }
  static TweenTo y_to(double y) {
    TweenTo to;
    to.y = y;
    return to;
  }
};

TEST_F(TransitionsTest, MovesAlongTheCurveAndLandsExactly) {
  TweenTo to;
  to.x = 100;
  to.alpha = 0;
  to.rotation = 90;
  auto o = options(200);
  o.easing = "inQuad";
  tr.to(object, to, o);
  // Halfway, inQuad gives 0.25: x has gone a quarter of the way to 100, and alpha has dropped from
  // 1 to 0.75.
  at(100);
  EXPECT_DOUBLE_EQ(object->x, 25);
  EXPECT_DOUBLE_EQ(object->alpha, 0.75);
  EXPECT_DOUBLE_EQ(object->y, 0);  // not tweened
  // Past the end at 200 the values must be exactly the targets, which is why these checks compare
  // without a tolerance.
  at(250);
  EXPECT_EQ(object->x, 100);
  EXPECT_EQ(object->alpha, 0);
  EXPECT_EQ(object->rotation, 90);
}

TEST_F(TransitionsTest, DelayHoldsTheStartAndStartValuesAreReadWhenItEnds) {
  auto o = options(100);
  o.delay = 50;
  tr.to(object, x_to(100), o);
  at(30);
  EXPECT_EQ(object->x, 0);
  object->x = 20;  // moved during the delay: the tween starts from here
  at(50);
  EXPECT_EQ(object->x, 20);
  // The delay ended at 50, so this is half of the 100 ms: 20 + (100 - 20) / 2 = 60.
  at(100);
  EXPECT_DOUBLE_EQ(object->x, 60);
}

TEST_F(TransitionsTest, CompletionsRunOnceInTheOrderMade) {
  auto other = Group::make();
  stage->insert(other);
  tr.to(object, x_to(10), options(100, [&] { log.push_back("first"); }));
  tr.to(other, x_to(10), options(60, [&] { log.push_back("second"); }));
  // Both tweens are over by now, the second one since 60, yet the order of creation decides. The
  // update at 200 would show a completion that ran twice.
  at(120);
  at(200);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TransitionsTest, ZeroTimeCompletesOnTheNextUpdateNotAtOnce) {
  const auto id = tr.to(object, x_to(5), options(0, [&] { log.push_back("done"); }));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(object->x, 0);
  EXPECT_TRUE(tr.active(id));
  at(16);
  EXPECT_EQ(log, (std::vector<std::string>{"done"}));
  EXPECT_EQ(object->x, 5);
  EXPECT_FALSE(tr.active(id));
}

TEST_F(TransitionsTest, CancelledTweenStopsAndNeverCompletes) {
  const auto id = tr.to(object, x_to(100), options(100, [&] { log.push_back("done"); }));
  const auto id2 = tr.to(object, y_to(50), options(100, [&] { log.push_back("y done"); }));
  at(50);
  // x stays at the 50 it had reached: cancelling neither goes back nor jumps to the target.
  tr.cancel(id);
  at(200);
  EXPECT_DOUBLE_EQ(object->x, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"y done"}));
  EXPECT_FALSE(tr.active(id));
  EXPECT_FALSE(tr.active(id2));
}

TEST_F(TransitionsTest, CancelInsideAnotherCompletionOfTheSameFrame) {
  // Declared ahead and captured by reference, because the first completion needs an id that exists
  // only after the second tween is made.
  engine::TweenId later;
  tr.to(object, x_to(1), options(10, [&] { tr.cancel(later); }));
  later = tr.to(object, y_to(1), options(10, [&] { log.push_back("later"); }));
  at(20);
  EXPECT_TRUE(log.empty());
  // Both were due in this update, but the cancelled one does not even write its end value.
  EXPECT_EQ(object->y, 0);
}

TEST_F(TransitionsTest, CancelAllOfOneObjectLeavesTheOthers) {
  auto other = Group::make();
  tr.to(object, x_to(100), options(100));
  tr.to(object, y_to(100), options(100));
  const auto kept = tr.to(other, x_to(100), options(100));
  tr.cancel_all_of(object.get());
  at(100);
  EXPECT_EQ(object->x, 0);
  EXPECT_EQ(object->y, 0);
  EXPECT_EQ(other->x, 100);
  EXPECT_FALSE(tr.active(kept));
}

TEST_F(TransitionsTest, PauseAndResumeShiftTheRest) {
  const auto id = tr.to(object, x_to(100), options(100));
  at(25);
  tr.pause(id);
  at(500);
  EXPECT_DOUBLE_EQ(object->x, 25);
  // 75 ms were left at the pause, so the tween now ends at 575. At 550 it has run 75 ms in all,
  // hence x = 75.
  tr.resume(id);
  at(550);
  EXPECT_DOUBLE_EQ(object->x, 75);
}

TEST_F(TransitionsTest, RemovedObjectEndsWithoutCompleting) {
  const auto id = tr.to(object, x_to(100), options(100, [&] { log.push_back("done"); }));
  at(50);
  object->removeSelf();
  at(60);
  at(200);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(tr.active(id));
}

TEST_F(TransitionsTest, DestroyedObjectIsNotKeptAliveOrTouched) {
  auto temporary = Group::make();
  std::weak_ptr<Group> watch = temporary;
  tr.to(temporary, x_to(100), options(100, [&] { log.push_back("done"); }));
  // This was the only strong reference, so the object dies here unless the tween holds one of its
  // own.
  temporary.reset();
  EXPECT_TRUE(watch.expired());
  at(200);
  EXPECT_TRUE(log.empty());
}

TEST_F(TransitionsTest, TweenMadeInACompletionStartsNextFrame) {
  // The inner tween takes no time, yet it must wait for the next update: otherwise a chain of such
  // completions could keep a single update running.
  tr.to(object, x_to(10), options(10, [&] { tr.to(object, x_to(20), options(0, [&] { log.push_back("second"); })); }));
  at(10);
  EXPECT_EQ(object->x, 10);
  EXPECT_TRUE(log.empty());
  at(20);
  EXPECT_EQ(object->x, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"second"}));
}

TEST_F(TransitionsTest, CancelAllOfTakesOnlyThatObjectsTweensWhereverTheyWereMade) {
  auto a = Group::make(), b = Group::make();
  const auto a1 = tr.to(a, x_to(100), options(100));
  const auto b1 = tr.to(b, x_to(100), options(100));
  const auto a2 = tr.to(a, y_to(100), options(100));
  const auto b2 = tr.to(b, y_to(100), options(100));
  const auto a3 = tr.to(a, x_to(50), options(200));
  // Cancelling one from between the others must leave the rest reachable for cancel_all_of().
  tr.cancel(a2);  // out of the middle of a's tweens
  tr.cancel_all_of(a.get());
  EXPECT_FALSE(tr.active(a1) || tr.active(a2) || tr.active(a3));
  EXPECT_TRUE(tr.active(b1) && tr.active(b2));
  EXPECT_EQ(tr.count(), 2u);
  tr.cancel_all_of(a.get());  // nothing left of a: harmless
  at(100);
  EXPECT_EQ(a->x, 0);
  EXPECT_EQ(a->y, 0);
  EXPECT_EQ(b->x, 100);
  EXPECT_EQ(b->y, 100);
}

TEST_F(TransitionsTest, StaleHandleNeverReachesTheTweenThatReusedItsSlot) {
  const auto old = tr.to(object, x_to(100), options(100, [&] { log.push_back("old"); }));
  tr.to(object, y_to(100), options(100, [&] { log.push_back("earlier"); }));
  tr.cancel(old);
  const auto reused = tr.to(object, x_to(100), options(100, [&] { log.push_back("reused"); }));
  // Both handles name the same slot, so the slot alone cannot tell them apart; the calls with the
  // old handle below must leave the new tween running.
  ASSERT_EQ(reused.slot, old.slot);
  tr.cancel(old);
  tr.pause(old);
  EXPECT_TRUE(tr.active(reused));
  at(100);
  // The order follows creation, not slots: "reused" sits in the slot that was taken first but was
  // made last.
  EXPECT_EQ(log, (std::vector<std::string>{"earlier", "reused"}));
}

TEST_F(TransitionsTest, OwnedTweenCancelsWhenDropped) {
  { engine::Tween dropped(tr, tr.to(object, x_to(100), options(100, [&] { log.push_back("dropped"); }))); }
  // This owner lives to the end of the test, so its tween is still there at 100.
  engine::Tween kept(tr, tr.to(object, y_to(100), options(100, [&] { log.push_back("kept"); })));
  at(100);
  EXPECT_EQ(log, (std::vector<std::string>{"kept"}));
  EXPECT_EQ(object->x, 0);
}

}  // namespace
