// Input dispatch allocates nothing once warm: no hit list per event and no storage for the boundary's
// wrapped call per listener. Counted by replacing the global allocation function for this binary;
// only the test's own thread is counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/runtime.hpp"
#include "headless.hpp"

namespace {
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(DispatchAllocations, TouchesAndKeysAllocateNothingOnceWarm) {
  engine_test::Headless rt;
  int heard = 0;
  for (int i = 0; i < 50; ++i) {
    auto rect = rt->newRect(&rt->stage(), 150 + i % 5, 240, 100, 100);  // all under the finger
    rect->addTouchListener([&heard](engine::TouchEvent&) {
      ++heard;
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
  const std::string began = "began", moved = "moved";
  const engine::KeyEvent key{"down", "back"};
  input.dispatch_touch(began, 160, 250);
  input.dispatch_touch(moved, 161, 251);  // warm: the hit list has grown to its size
  input.dispatch_key(key);

  heard = 0;
  counting = true;
  for (int i = 0; i < 10; ++i) {
    input.dispatch_touch(moved, 162 + i, 252);
    input.dispatch_key(key);
  }
  counting = false;
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(heard, 10 * (50 + 1 + 1)) << "every rect, the global listener and the key listener heard each event";
}

}  // namespace
