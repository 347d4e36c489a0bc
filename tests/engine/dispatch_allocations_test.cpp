// Input dispatch allocates nothing once warm: no hit list per event and no storage for the boundary's
// wrapped call per listener.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "allocation_count.hpp"
#include "engine/events.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "headless.hpp"

namespace {

// The rects are 100 wide and centred at x 150 to 154, y 240, so x 104 to 200 lies inside all of
// them. The counted touches run from x 162 to 171 at y 252 and stay in that span, which makes each
// one reach the full set of 50.
TEST(DispatchAllocations, TouchesAndKeysAllocateNothingOnceWarm) {
  engine_test::Headless rt;
  int heard = 0;
  for (int i = 0; i < 50; ++i) {
    auto rect = rt->newRect(&rt->stage(), 150 + i % 5, 240, 100, 100);  // all under the finger
    rect->addTouchListener([&heard](engine::TouchEvent&) {
      ++heard;
      // False leaves the event unhandled, so it goes on to the rects below and then to the global
      // listener.
      return false;
    });
  }
  engine::Input& input = rt->input();
  input.addGlobalTouchListener([&heard](engine::TouchEvent&) {
    ++heard;
    return false;
  });
  input.addKeyListener([&heard](const engine::KeyEvent&) {
    ++heard;
    return false;
  });
  // Built before the counting starts, so that its string is not part of the count.
  const engine::KeyEvent key{engine::KeyPhase::Down, "back"};
  input.dispatch_touch(engine::TouchPhase::Began, 160, 250);
  input.dispatch_touch(engine::TouchPhase::Moved, 161, 251);  // warm: the hit list has grown to its size
  input.dispatch_key(key);

  heard = 0;
  engine_test::count_allocations(true);
  for (int i = 0; i < 10; ++i) {
    input.dispatch_touch(engine::TouchPhase::Moved, 162 + i, 252);
    input.dispatch_key(key);
  }
  engine_test::count_allocations(false);
  EXPECT_EQ(engine_test::allocations_counted(), 0u);
  EXPECT_EQ(heard, 10 * (50 + 1 + 1)) << "every rect, the global listener and the key listener heard each event";
}

TEST(ServiceAllocations, TimersAndTransitionsMakeAndEndItemsWithoutAllocatingOnceWarm) {
  double now = 0;
  engine::Timers timers{{[&now] { return now; }, {}}};
  engine::Transitions tweens{{[&now] { return now; }, {}}};
  std::vector<std::shared_ptr<engine::Rect>> objects;
  for (int i = 0; i < 20; ++i) objects.push_back(engine::Rect::make(10, 10));
  int fired = 0;
  engine::TweenTo to;
  to.x = 100;
  engine::TweenOptions options;
  options.time = 10;
  options.easing = "outQuad";
  // One round makes and finishes its items: the timers are due after 5 and the tweens last 10,
  // while the clock jumps 20 before both updates.
  const auto round = [&] {
    for (const auto& o : objects) {
      timers.after(5, [&fired](int) { ++fired; });
      tweens.cancel_all_of(o.get());
      tweens.to(o, to, options);
    }
    now += 20;
    timers.update(now);
    tweens.update(now);
  };
  round();  // warm: the slots, free lists and the object index have their size
  engine_test::count_allocations(true);
  for (int i = 0; i < 5; ++i) round();
  engine_test::count_allocations(false);
  EXPECT_EQ(engine_test::allocations_counted(), 0u);
  // One warming round and five counted ones, with 20 timers each.
  EXPECT_EQ(fired, 6 * 20);
  EXPECT_EQ(tweens.count(), 0u);
}

}  // namespace
