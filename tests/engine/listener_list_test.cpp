// The dispatch-safe listener list behind touch, key, system, bus and frame listeners.
#include "engine/listener_list.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using List = engine::ListenerList<std::function<void()>>;

TEST(ListenerList, CallsSeeTheListAsItWasWhenTheyBegan) {
  List list;
  std::vector<std::string> heard;
  engine::ListenerSerial next = 1;
  const auto add = [&](std::function<void()> fn) {
    const engine::ListenerId id = engine::next_listener_id(next);
    list.add(id, std::move(fn));
    return id;
  };
  engine::ListenerId b, c;
  bool nested = false;
  add([&] {
    heard.push_back("a");
    if (nested) return;
    nested = true;
    add([&] { heard.push_back("late"); });  // waits for the next call
    list.remove(c);                         // skipped from here on, in this call and the nested one
    list.for_each([&](std::function<void()>& fn) { fn(); });  // a nested call over the same list
  });
  b = add([&] {
    heard.push_back("b");
    list.remove(b);  // removes itself while it runs
  });
  c = add([&] { heard.push_back("c"); });

  list.for_each([](std::function<void()>& fn) { fn(); });
  // The nested call sees "late" (it began later); "b" removed itself there, so the outer call skips it.
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "a", "b", "late"}));
  EXPECT_EQ(list.size(), 2u);

  heard.clear();
  list.for_each([](std::function<void()>& fn) { fn(); }, 4);  // ids below 4 only: not "late"
  EXPECT_EQ(heard, (std::vector<std::string>{"a"}));
  list.clear();
  EXPECT_TRUE(list.empty());
}

}  // namespace
