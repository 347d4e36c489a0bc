#include "engine/timers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::TimerId;
using engine::Timers;

// Timers on a hand-driven clock: frame() moves the clock one 60 Hz frame and runs what is due.
struct TimersTest : ::testing::Test {
  Timers timers{{[this] { return now; }, {}}};
  double now = 0;
  int frame_count = 0;
  std::vector<std::string> log;
  void frame() {
    now = ++frame_count * 1000.0 / 60;
    timers.update(now);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  auto note(const std::string& what) {
    return [this, what](int count) { log.push_back(what + std::to_string(count)); };
  }
};

TEST_F(TimersTest, DueTogetherRunInTheOrderMadeNotByDueTime) {
  timers.after(100, note("a"));
  now = 40;
  timers.after(50, note("b"));  // due at 90, before a, but made after it
  timers.after(60, note("c"));  // due at 100
  now = 80;
  timers.update(now);
  EXPECT_TRUE(log.empty());
  now = 100;
  timers.update(now);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "c1"}));
}

TEST_F(TimersTest, ZeroDelayFiresOnTheNextFrameNeverAtOnce) {
  timers.after(0, [this](int) {
    log.push_back("outer");
    timers.after(0, note("inner"));
  });
  EXPECT_TRUE(log.empty());  // not inside the call
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"outer"}));  // the inner one waits for the next frame
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner1"}));
}

TEST_F(TimersTest, CancelledTimerNeverFiresEvenWhenDueInTheSameFrame) {
  TimerId second;
  timers.after(10, [&](int) {
    log.push_back("first");
    timers.cancel(second);
  });
  second = timers.after(10, note("second"));
  const TimerId third = timers.after(10, note("third"));
  timers.cancel(third);
  frames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_FALSE(timers.active(second));
}

TEST_F(TimersTest, CancelIsHarmlessOnFiredUnknownAndOwnIds) {
  TimerId self;
  self = timers.after(5, [&](int) {
    timers.cancel(self);  // a callback clearing its own slot
    log.push_back("fired");
  });
  frame();
  timers.cancel(self);
  timers.cancel({});
  timers.cancel({12345, 1});
  frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"fired"}));
  EXPECT_TRUE(timers.list().empty());
}

TEST_F(TimersTest, PauseKeepsTheRemainingTime) {
  const TimerId id = timers.after(100, note("t"));
  now = 40;
  timers.pause(id);
  now = 500;
  timers.update(now);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(timers.active(id));
  EXPECT_TRUE(timers.list().at(0).paused);
  timers.resume(id);  // 60 ms were left
  now = 559;
  timers.update(now);
  EXPECT_TRUE(log.empty());
  now = 560;
  timers.update(now);
  EXPECT_EQ(log, (std::vector<std::string>{"t1"}));
}

TEST_F(TimersTest, CountedTimerFiresItsIterationsWithTheCountThenEnds) {
  const TimerId id = timers.after(500, note("n"), 3, "counted");
  ASSERT_EQ(timers.list().size(), 1u);
  EXPECT_EQ(timers.list()[0].tag, "counted");
  EXPECT_EQ(timers.list()[0].iterations, 3);
  for (int i = 0; i < 200; ++i) frame();
  EXPECT_EQ(log, (std::vector<std::string>{"n1", "n2", "n3"}));
  EXPECT_FALSE(timers.active(id));
  EXPECT_TRUE(timers.list().empty());
}

TEST_F(TimersTest, EndlessTimerKeepsGoingAtMostOnceAFrame) {
  int count = 0;
  const TimerId id = timers.after(5, [&](int n) { count = n; }, 0);
  frames(10);
  EXPECT_EQ(count, 10);  // 5 ms is shorter than a frame: once a frame, no catching up
  EXPECT_TRUE(timers.active(id));
  timers.cancel(id);
  frames(3);
  EXPECT_EQ(count, 10);
}

TEST_F(TimersTest, RepeatingTimerKeepsItsCadence) {
  std::vector<double> at;
  timers.after(50, [&](int) { at.push_back(now); }, 4);
  frames(20);
  // Due at 50, 100, 150, 200: each fires in the first frame at or after it.
  ASSERT_EQ(at.size(), 4u);
  EXPECT_NEAR(at[0], 50, 1e-9);
  EXPECT_NEAR(at[1], 100, 1e-9);
  EXPECT_NEAR(at[2], 150, 1e-9);
  EXPECT_NEAR(at[3], 200, 1e-9);
}

TEST_F(TimersTest, CallbackThatMakesManyTimersDoesNotDisturbThePass) {
  // Growing the list inside a callback must not upset the pass under way.
  timers.after(10, [&](int) {
    for (int i = 0; i < 100; ++i) timers.after(1000, [](int) {});
    log.push_back("grower");
  });
  timers.after(10, note("after"));
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"grower", "after1"}));
  EXPECT_EQ(timers.list().size(), 100u);
}

TEST_F(TimersTest, StaleHandleNeverReachesTheTimerThatReusedItsSlot) {
  const TimerId old = timers.after(10, note("old"));
  const TimerId before = timers.after(10, note("before"));
  timers.cancel(old);
  const TimerId reused = timers.after(10, note("reused"));
  ASSERT_EQ(reused.slot, old.slot);
  timers.cancel(old);
  timers.pause(old);
  EXPECT_FALSE(timers.active(old));
  EXPECT_TRUE(timers.active(reused));
  frame();
  // The reused slot does not move its timer ahead of one made earlier.
  EXPECT_EQ(log, (std::vector<std::string>{"before1", "reused1"}));
  EXPECT_FALSE(timers.active(before));
}

TEST_F(TimersTest, OwnedTimerCancelsWhenDroppedOrReplacedAndMayOutliveItsService) {
  { engine::Timer dropped(timers, timers.after(10, note("dropped"))); }
  engine::Timer replaced(timers, timers.after(10, note("replaced")));
  replaced = engine::Timer(timers, timers.after(10, note("kept")));
  engine::Timer moved = std::move(replaced);
  EXPECT_FALSE(replaced.active());
  EXPECT_TRUE(moved.active());
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"kept1"}));

  auto service = std::make_unique<Timers>();
  engine::Timer late(*service, service->after(10, [](int) {}));
  service.reset();
  EXPECT_FALSE(late.active());
  late.reset();  // the service is gone: nothing to cancel, nothing touched
}

}  // namespace
