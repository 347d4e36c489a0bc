// The tools' busiest paths allocate nothing once warm: a comb step and the frames of a dryer move.
#include <gtest/gtest.h>

#include "app/mathlib.hpp"
#include "engine/events.hpp"
#include "game/shaping_tools.hpp"
#include "tests/engine/allocation_count.hpp"
#include "tests/game/tools_fixture.hpp"

namespace salon_test {
namespace {

using engine::Point;

class ToolAllocationsTest : public ToolsTest {
 protected:
  // The allocations `fn` makes on this thread.
  template <class Fn>
  std::size_t allocations_of(Fn&& fn) {
    engine_test::count_allocations(true);
    fn();
    engine_test::count_allocations(false);
    return engine_test::allocations_counted();
  }
};

TEST_F(ToolAllocationsTest, AWarmCombStepAllocatesNothing) {
  enter(2);
  pick(kComb);
  game::hair_strand& s = left_strand();
  const Point p = along(s, screen_length(s) * 0.8);
  down(p);
  h->advance(200);
  const Point root = game::root_point(s);
  engine::TouchEvent event;
  event.phase = engine::TouchPhase::Moved;
  const auto comb_to = [&](double degrees) {
    const Point q = app::mathlib::rotateAboutPoint(p, root, degrees, false);
    event.x = q.x;
    event.y = q.y;
    game::comb_drag(salon(), event);
  };
  // Warm: the first steps grow what the comb reuses.
  for (int i = 0; i < 5; ++i) {
    comb_to(i);
    h->advance(34);
  }
  ASSERT_TRUE(s.change_hair);
  const double before = s.rotation;
  EXPECT_EQ(allocations_of([&] { comb_to(8); }), 0u);
  EXPECT_NE(s.rotation, before);  // the step did its work
  EXPECT_EQ(character().current_expression, "happy");
  up(p);
}

// Each move that finds no turn armed arms one, and the next frame turns every strand. Arming makes
// one timer, and the engine keeps a timer's callback in storage of its own: that one remains.
TEST_F(ToolAllocationsTest, AWarmDryerMoveFrameAllocatesOnlyTheTurnsTimer) {
  enter(1);
  select("dryer");
  const auto at = [](int i) { return Point{100.0 + i % 120, 150.0 + (i / 120) % 2 * 40}; };
  int i = 0;
  h->down(at(i).x, at(i).y);
  for (; i < 180; ++i) h->move(at(i).x, at(i).y);  // three seconds: the air particles at their busiest
  ASSERT_TRUE(game::root_timer_running(salon(), "hairDryerTimer"));
  const auto frame = [&] {
    ++i;
    h->rt().input().queue_touch(engine::TouchPhase::Moved, at(i).x, at(i).y);
    return allocations_of([&] { h->rt().step(); });
  };
  if (game::root_timer_running(salon(), "hairDryerDelay")) frame();
  ASSERT_FALSE(game::root_timer_running(salon(), "hairDryerDelay"));
  EXPECT_LE(frame(), 1u) << "the frame arming the turn";
  ASSERT_TRUE(game::root_timer_running(salon(), "hairDryerDelay"));
  const game::StrandPtr strand = hair().front();
  const double before = strand->rotation;
  EXPECT_EQ(frame(), 0u) << "the frame turning the strands";
  EXPECT_FALSE(game::root_timer_running(salon(), "hairDryerDelay"));
  EXPECT_NE(strand->rotation, before);
  h->up(at(i).x, at(i).y);
}

}  // namespace
}  // namespace salon_test
