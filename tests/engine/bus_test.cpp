/*
 * Checks which listeners an EventBus calls and in what order, above all when a listener changes
 * the bus or dispatches again from inside a dispatch. Listeners mostly write to a local list of
 * strings they capture by reference, which is compared once the outer dispatch has returned. The
 * bus puts the event's name into the value that listeners receive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events.hpp"

namespace {

using engine::EventBus;
using engine::ListenerId;
using engine::Value;

TEST(EventBus, DeliversSynchronouslyToListenersOfTheNameInOrderWithTheName) {
  EventBus bus;
  std::vector<std::string> log;
  bus.add("ping", [&](const Value& e) { log.push_back("a:" + e["name"].asString() + e["n"].asString()); });
  bus.add("other", [&](const Value&) { log.push_back("other"); });
  bus.add("ping", [&](const Value&) { log.push_back("b"); });
  Value event;
  event["n"] = "1";
  bus.dispatch("ping", event);
  EXPECT_EQ(log, (std::vector<std::string>{"a:ping1", "b"}));
  EXPECT_EQ(bus.count("ping"), 2u);
  bus.dispatch("nobody");  // no listeners: nothing happens
}

TEST(EventBus, RemovedDuringDispatchAreSkippedAddedOnesWaitForTheNext) {
  EventBus bus;
  std::vector<std::string> log;
  // Captured by reference before it is set; that works because the first listener runs only in
  // dispatch, after the id is assigned.
  ListenerId second;
  bus.add("e", [&](const Value&) {
    log.push_back("first");
    bus.remove(second);
    bus.add("e", [&](const Value&) { log.push_back("added"); });
  });
  second = bus.add("e", [&](const Value&) { log.push_back("second"); });
  bus.dispatch("e");
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  log.clear();
  // The first listener now removes an id that is already gone, which must do no harm.
  bus.dispatch("e");
  EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
  EXPECT_EQ(bus.count("e"), 3u);  // first, and one "added" per dispatch of first
}

TEST(EventBus, ReentrantDispatchFinishesInsideTheOuterOne) {
  // One event raised from inside another's listener, as the ad adapters do.
  EventBus bus;
  std::vector<std::string> log;
  bus.add("outer", [&](const Value&) {
    log.push_back("outer-1 before");
    Value inner;
    inner["provider"] = "x";
    bus.dispatch("inner", inner);
    log.push_back("outer-1 after");
  });
  bus.add("outer", [&](const Value& e) { log.push_back("outer-2 " + e["name"].asString()); });
  bus.add("inner", [&](const Value& e) { log.push_back("inner " + e["provider"].asString()); });
  bus.dispatch("outer");
  EXPECT_EQ(log, (std::vector<std::string>{"outer-1 before", "inner x", "outer-1 after", "outer-2 outer"}));
}

TEST(EventBus, ListenerRemovingItselfAndAddingDuringNestedDispatch) {
  EventBus bus;
  std::vector<std::string> log;
  ListenerId self;
  self = bus.add("e", [&](const Value& e) {
    // The lambda goes on using its captures after this, so the bus must keep the callable alive
    // until it returns.
    bus.remove(self);
    log.push_back("once " + e["depth"].asString());
    bus.add("e", [&](const Value& inner) { log.push_back("late " + inner["depth"].asString()); });
    Value nested;
    nested["depth"] = "2";
    bus.dispatch("e", nested);  // a later dispatch: it sees the listener just added
  });
  Value top;
  top["depth"] = "1";
  // The outer event calls only the original listener; the nested one skips it as removed and calls
  // the new one, which the outer event then leaves out.
  bus.dispatch("e", top);
  EXPECT_EQ(log, (std::vector<std::string>{"once 1", "late 2"}));
  EXPECT_EQ(bus.count("e"), 1u);
}

TEST(EventBus, ThrowingListenerWithoutARuntimeLeavesTheBusUsable) {
  EventBus bus;
  int calls = 0;
  const ListenerId thrower = bus.add("e", [&](const Value&) {
    ++calls;
    throw std::runtime_error("boom");
  });
  // The exception passes through dispatch to the caller, and the bus must still count that
  // dispatch as finished.
  EXPECT_THROW(bus.dispatch("e"), std::runtime_error);
  bus.remove(thrower);  // outside any dispatch again: removed at once
  EXPECT_EQ(bus.count("e"), 0u);
  bus.dispatch("e");
  EXPECT_EQ(calls, 1);
}

}  // namespace
