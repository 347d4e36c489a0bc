/*
 * Tests the frame-rate meter, which turns the time between two updates into a whole number of
 * frames per second and shows it with the least of the last thirty rates. Some tests step the
 * runtime at 60 Hz; others pass their own times to update, so the rates are exact: 1000 divided by
 * the gap in milliseconds.
 */
#include "app/fps.hpp"

#include <gtest/gtest.h>

#include "app/utils.hpp"
#include "tests/app/utils_fixture.hpp"

namespace {

using app::fps::PerformanceOutput;
using utils_test::Game;

TEST(FrameRateMeter, IsBuiltOnceWithItsYellowText) {
  Game g;
  PerformanceOutput& meter = PerformanceOutput::new_(*g.app);
  EXPECT_EQ(&PerformanceOutput::new_(*g.app), &meter);
  EXPECT_EQ(meter.group->parent(), &g.rt->stage());
  EXPECT_EQ(meter.framerate->text(), "0");
  EXPECT_EQ(meter.framerate->x, 30);
  EXPECT_EQ(meter.framerate->y, 0);
  EXPECT_EQ(meter.framerate->fontSize(), 8);
  EXPECT_EQ(meter.framerate->fill.r, 1);
  EXPECT_EQ(meter.framerate->fill.g, 1);
  EXPECT_EQ(meter.framerate->fill.b, 0);
}

TEST(FrameRateMeter, TheFirstIntervalCountsFromTimeZeroUntilItLeavesTheRing) {
  Game g;
  g.rt->advance(2000);
  PerformanceOutput& meter = PerformanceOutput::new_(*g.app);
  // The clock ran before the meter existed, and its previous time is still 0, so the first gap is
  // the whole 2017 ms: 1000 / 2017 is below 1 and is cut to 0.
  g.rt->step();  // about 2017 ms since 0: rate 0
  EXPECT_EQ(meter.rate(), 0);
  EXPECT_EQ(meter.framerate->text(), "FPS: 0 (min: 0)");
  // These 29 steps and the one above make thirty rates, which fills the ring; the step after the
  // loop overwrites the 0.
  for (int i = 1; i < 30; ++i) g.rt->step();
  EXPECT_GE(meter.rate(), 59) << "60 Hz frames";
  EXPECT_EQ(meter.min(), 0) << "the first sample is still held";
  g.rt->step();
  EXPECT_GE(meter.min(), 59);
  EXPECT_EQ(meter.framerate->text(),
            "FPS: " + std::to_string(meter.rate()) + " (min: " + std::to_string(meter.min()) + ")");
}

TEST(FrameRateMeter, MinimumIsTheLeastOfTheLastThirtyRates) {
  Game g;
  PerformanceOutput& meter = PerformanceOutput::new_(*g.app);
  EXPECT_EQ(meter.min(), 10000) << "nothing stored yet";
  double t = 0;
  auto frame = [&](double ms) {
    t += ms;
    meter.update(t);
  };
  frame(10);  // 100
  frame(50);  // 20
  // The 100, the 20 and these 28 rates fill the thirty places. The 31st frame then replaces the
  // 100 and the 32nd the 20, and only then can the minimum rise.
  for (int i = 0; i < 28; ++i) frame(10);
  EXPECT_EQ(meter.framerate->text(), "FPS: 100 (min: 20)");
  frame(10);  // overwrites the first sample (100)
  EXPECT_EQ(meter.min(), 20);
  frame(10);  // overwrites the 20
  EXPECT_EQ(meter.framerate->text(), "FPS: 100 (min: 100)");
  frame(3);  // 333.33 -> the whole part
  EXPECT_EQ(meter.rate(), 333);
}

TEST(FrameRateMeter, TwoFramesInTheSameMillisecondKeepTheLastRate) {
  Game g;
  PerformanceOutput& meter = PerformanceOutput::new_(*g.app);
  meter.update(20);  // 50
  meter.update(40);  // 50
  const std::string shown = meter.framerate->text();
  // A gap of 0 ms has no finite rate, so the meter keeps the 50 and the minimum stays as it was.
  meter.update(40);
  EXPECT_EQ(meter.rate(), 50);
  EXPECT_EQ(meter.framerate->text(), shown);
  EXPECT_EQ(meter.min(), 50);
  meter.update(50);
  EXPECT_EQ(meter.rate(), 100) << "the next interval counts from the repeated frame";
}

TEST(FrameRateMeter, TheMemoryPanelShowsItAndGivesItBack) {
  Game g;
  g.utils().displayMemUsage();
  PerformanceOutput& meter = PerformanceOutput::new_(*g.app);
  ASSERT_NE(meter.group->parent(), &g.rt->stage());
  const engine::Group* panel = meter.group->parent();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parent(), &g.rt->stage());
  EXPECT_EQ(meter.group->x, 230);
  EXPECT_EQ(meter.group->y, 2);
  g.rt->step();
  EXPECT_EQ(meter.framerate->text().rfind("FPS: ", 0), 0u);

  // Passing true takes the panel down. The meter is only hidden, since new_ goes on handing out
  // the same object and the next panel takes it in again.
  g.utils().displayMemUsage(true);
  EXPECT_TRUE(meter.group->is_live()) << "the meter outlives the panel";
  EXPECT_FALSE(meter.group->isVisible);
  g.utils().displayMemUsage();
  EXPECT_TRUE(meter.group->isVisible);
  EXPECT_NE(meter.group->parent(), &g.rt->stage());
  EXPECT_EQ(&PerformanceOutput::new_(*g.app), &meter);
}

}  // namespace
