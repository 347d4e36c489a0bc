/*
 * Checks how engine::Input carries touches, keys and system events to their listeners. Most tests
 * build a small tree under a stage, send events directly or through the queue, and compare a log
 * of who was called, in order. A touch goes to the focused object if there is one, otherwise to
 * the listening objects under its point from front to back, and on to the global listeners when
 * nobody consumed it. Later tests change the tree, the focus or the listener lists from inside a
 * listener. The last one goes through a headless runtime to see what happens when a listener
 * throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "headless.hpp"

namespace {

using engine::Group;
using engine::Rect;
using engine::TouchEvent;

// Each test gets a fresh stage, input and log, since gtest builds a new fixture object every time.
// Listeners made here write to the log through `this`, so its order is the order of the calls.
class InputTest : public ::testing::Test {
 protected:
  // Must stay declared above `input`: members are initialised in declaration order, and `input` is
  // built from this pointer.
  std::shared_ptr<Group> stage = Group::make();
  engine::Input input{stage};
  std::vector<std::string> log;

  // A rectangle centred on (x, y) that logs "name" (and its phase) and answers `consume`.
  std::shared_ptr<Rect> pad(Group& parent, const std::string& name, double x, double y, double w, double h,
                            bool consume = false) {
    auto r = Rect::make(w, h);
    r->name = name;
    r->x = x;
    r->y = y;
    parent.insert(r);
    // The name has to be set by now, because listen() copies it into the listener; renaming the
    // object later would not change what is logged.
    listen(*r, consume);
    return r;
  }
  // Adds one more listener each time it is called, so an object can have several; `tag` tells them
  // apart in the log.
  void listen(engine::DisplayObject& o, bool consume, const std::string& tag = {}) {
    const std::string name = tag.empty() ? o.name : tag;
    o.addTouchListener([this, name, consume](TouchEvent&) {
      log.push_back(name);
      return consume;
    });
  }
  // Asks for the hit list without sending an event, so no listener runs and the log stays as it
  // was.
  std::vector<std::string> names_hit(double x, double y) const {
    std::vector<std::string> out;
    for (const auto& o : input.hit_test(x, y)) out.push_back(o->name);
    return out;
  }
  using Names = std::vector<std::string>;
};

// ---------------------------------------------------------------------------------------------
// Order and consumption

TEST_F(InputTest, FrontToBackWithChildrenBeforeTheirGroup) {
  // Later siblings lie in front of earlier ones. Around x = 100, "back" spans 0..200, "image"
  // 50..150 and "slot" 90..110, so x = 130 misses the slot and x = 190 misses the image too. With
  // no child hit, the shelf drops out as well.
  pad(*stage, "back", 100, 100, 200, 200);
  auto shelf = Group::make();
  shelf->name = "shelf";
  stage->insert(shelf);
  listen(*shelf, false);
  pad(*shelf, "image", 100, 100, 100, 100);
  pad(*shelf, "slot", 100, 100, 20, 20);
  auto bare = Rect::make(300, 300);  // no listener: never asked, never blocks
  bare->name = "bar";
  bare->x = bare->y = 100;
  stage->insert(bare);
  pad(*stage, "eyes", 100, 100, 320, 480)->isHitTestable = true;

  EXPECT_EQ(names_hit(100, 100), (Names{"eyes", "slot", "image", "shelf", "back"}));
  EXPECT_EQ(names_hit(130, 100), (Names{"eyes", "image", "shelf", "back"}));
  EXPECT_EQ(names_hit(190, 100), (Names{"eyes", "back"}));  // the group is hit only through its children
  input.dispatch_touch(engine::TouchPhase::Began, 100, 100);
  EXPECT_EQ(log, (Names{"eyes", "slot", "image", "shelf", "back"}));
}

TEST_F(InputTest, FirstConsumingObjectStopsTheWalkAfterAllItsListeners) {
  pad(*stage, "strand", 50, 50, 40, 40);
  auto foam = pad(*stage, "foam", 50, 50, 40, 40, true);
  // Answers false after the first foam listener answered true. It must still be called, and must
  // not undo the consumption: the decision is made per object, not per listener.
  listen(*foam, false, "foam-2");
  pad(*stage, "eyes", 50, 50, 300, 300);
  int globals = 0;
  // The comma operator counts the call and then returns false.
  input.addGlobalTouchListener([&](TouchEvent&) { return ++globals, false; });

  EXPECT_TRUE(input.dispatch_touch(engine::TouchPhase::Began, 50, 50));
  EXPECT_EQ(log, (Names{"eyes", "foam", "foam-2"}));
  EXPECT_EQ(globals, 0);
}

TEST_F(InputTest, UnconsumedEventsReachTheGlobalListenersWithoutTarget) {
  pad(*stage, "rect", 50, 50, 40, 40);
  std::vector<std::string> seen;
  // Starts as true so that the check below also fails if the global listener never runs.
  bool had_target = true;
  input.addGlobalTouchListener([&](TouchEvent& e) {
    seen.push_back(engine::phase_name(e.phase));
    had_target = !e.target.expired();
    return false;
  });
  input.addGlobalTouchListener([&](TouchEvent&) { return seen.push_back("second"), true; });
  // The rect and the first global listener both decline, so the true result comes from the second
  // global listener.
  EXPECT_TRUE(input.dispatch_touch(engine::TouchPhase::Began, 50, 50));
  EXPECT_TRUE(input.dispatch_touch(engine::TouchPhase::Ended, 200, 200));  // nothing there; the second global consumes
  EXPECT_EQ(seen, (Names{"began", "second", "ended", "second"}));
  EXPECT_FALSE(had_target);
  EXPECT_EQ(log, (Names{"rect"}));
}

TEST_F(InputTest, EventFieldsCarryTheStartOfTheTouch) {
  // Covers -100..300 both ways, so all three points of the touch land on it without any focus.
  auto r = Rect::make(400, 400);
  r->x = r->y = 100;
  stage->insert(r);
  std::vector<TouchEvent> events;
  r->addTouchListener([&](TouchEvent& e) {
    // Stores a copy, as the event is passed by reference and is looked at after the dispatch has
    // ended.
    events.push_back(e);
    return false;
  });
  // A fixed clock makes the event time exact instead of depending on when the test runs.
  input.set_clock([] { return 1234.0; });
  input.dispatch_touch(engine::TouchPhase::Began, 10, 20);
  input.dispatch_touch(engine::TouchPhase::Moved, 30, 40);
  input.dispatch_touch(engine::TouchPhase::Ended, 35, 45);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].phase, engine::TouchPhase::Ended);
  EXPECT_EQ(events[2].x, 35);
  EXPECT_EQ(events[2].xStart, 10);
  EXPECT_EQ(events[2].yStart, 20);
  EXPECT_EQ(events[1].time_ms, 1234.0);
  EXPECT_EQ(events[0].target.lock(), r);
  EXPECT_FALSE(input.touch_down());
}

// ---------------------------------------------------------------------------------------------
// Geometry and visibility

TEST_F(InputTest, VisibilityDecidesWhoTakesTouches) {
  struct Case {
    const char* what;
    bool visible;
    double alpha;
    bool hit_testable;
    bool hit;
  };
  // The rule behind the table: an object takes touches if it is hit-testable, or if it is both
  // visible and has an alpha above 0. An alpha of 0.01 is already enough.
  const Case cases[] = {
      {"visible", true, 1, false, true},
      {"invisible", false, 1, false, false},
      {"invisible but hit-testable", false, 1, true, true},
      {"transparent", true, 0, false, false},
      {"transparent but hit-testable", true, 0, true, true},
      {"barely visible", true, 0.01, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = pad(*stage, "r", 50, 50, 20, 20);
    r->isVisible = c.visible;
    r->alpha = c.alpha;
    r->isHitTestable = c.hit_testable;
    EXPECT_EQ(!names_hit(50, 50).empty(), c.hit);
    // Without this, the pad of one case would still lie under the point in the next and could be
    // hit in its place.
    r->removeSelf();
  }
}

TEST_F(InputTest, HiddenGroupsHideTheirChildren) {
  auto shelf = Group::make();
  stage->insert(shelf);
  pad(*shelf, "item", 50, 50, 20, 20);
  shelf->isVisible = false;
  EXPECT_TRUE(names_hit(50, 50).empty());
  shelf->isVisible = true;
  shelf->alpha = 0;
  EXPECT_TRUE(names_hit(50, 50).empty());
  shelf->alpha = 1;
  // Hit again once both settings are restored, so the miss that follows is due to the scale alone.
  EXPECT_EQ(names_hit(50, 50), (Names{"item"}));
  shelf->xScale = 0;  // collapsed: spans nothing
  EXPECT_TRUE(names_hit(50, 50).empty());
}

TEST_F(InputTest, ThinRotatedStrandsAreHitInTheirOwnFrame) {
  // 4 x 100 strand hanging from its root at (100, 100), turned 45 degrees clockwise: its tip swings left.
  auto strand = pad(*stage, "strand", 100, 100, 4, 100);
  strand->anchorY = 0;
  strand->rotation = 45;
  // sin and cos of 45 degrees. A point d down the strand lies at (100 - d * h, 100 + d * h): d =
  // 50 gives about (64.6, 135.4), and d = 95 is just short of the tip at 100.
  const double h = std::sqrt(0.5);
  EXPECT_EQ(names_hit(100 - 50 * h, 100 + 50 * h), (Names{"strand"}));
  EXPECT_EQ(names_hit(100 - 95 * h, 100 + 95 * h), (Names{"strand"}));
  // Inside the strand's axis-aligned box, but beside the strand.
  EXPECT_TRUE(names_hit(90, 160).empty());
  // Turned back into the strand's frame, (90, 160) and (40, 110) both lie about 49.5 along it but
  // 35 to either side, where its half width is 2.
  EXPECT_TRUE(names_hit(40, 110).empty());

  // Mirrored: the strand anchored at its left end reaches to the left of its root.
  auto flipped = pad(*stage, "flipped", 200, 300, 100, 4);
  flipped->anchorX = 0;
  // Anchored at the left, it would span x 200..300; the negative scale turns that into 100..200,
  // so 150 hits and 250 misses.
  flipped->xScale = -1;
  EXPECT_EQ(names_hit(150, 300), (Names{"flipped"}));
  EXPECT_TRUE(names_hit(250, 300).empty());

  // Under a non-uniformly scaled parent the strand's frame is sheared; the hit follows it.
  auto head = Group::make();
  head->x = 100;
  head->y = 400;
  head->xScale = 2;
  stage->insert(head);
  auto sheared = pad(*head, "sheared", 0, 0, 2, 40);
  sheared->anchorY = 0;
  sheared->rotation = 45;
  // Points are chosen in the strand's own frame and mapped out, which spares working out the shear
  // by hand. The strand is 2 wide, so x = 0 is on its middle line and x = 4 is 3 units past its
  // edge.
  const auto tip = sheared->localToContent(0, 35);
  EXPECT_EQ(names_hit(tip.x, tip.y), (Names{"sheared"}));
  const auto beside = sheared->localToContent(4, 35);
  EXPECT_TRUE(names_hit(beside.x, beside.y).empty());
}

TEST_F(InputTest, CirclesAreRoundAndContainersClip) {
  auto dot = engine::Circle::make(10);
  dot->name = "dot";
  dot->x = dot->y = 50;
  stage->insert(dot);
  listen(*dot, false);
  // (57, 57) is 9.9 from the centre, within the radius of 10; (59, 59) is 12.7 away, though the
  // box reaches to 60.
  EXPECT_EQ(names_hit(57, 57), (Names{"dot"}));
  EXPECT_TRUE(names_hit(59, 59).empty());  // inside the box, outside the circle

  auto view = engine::Container::make(50, 50);
  view->x = view->y = 200;
  stage->insert(view);
  // The content alone would cover 0..400, but the view lets through just 175..225, so x = 230
  // misses by 5.
  pad(*view, "content", 0, 0, 400, 400);
  EXPECT_EQ(names_hit(220, 220), (Names{"content"}));
  EXPECT_TRUE(names_hit(230, 200).empty());
  EXPECT_TRUE(names_hit(200, 100).empty());
}

// ---------------------------------------------------------------------------------------------
// Focus and capture

TEST_F(InputTest, WithoutFocusEachEventIsHitTestedAtItsOwnPoint) {
  pad(*stage, "left", 50, 50, 40, 40);
  pad(*stage, "right", 150, 50, 40, 40);
  // Being hit by Began does not tie the touch to "left": the later events go to whatever lies
  // under them.
  input.dispatch_touch(engine::TouchPhase::Began, 50, 50);
  input.dispatch_touch(engine::TouchPhase::Moved, 150, 50);  // a strand reacts to a finger moving onto it
  input.dispatch_touch(engine::TouchPhase::Ended, 150, 50);
  EXPECT_EQ(log, (Names{"left", "right", "right"}));
}

TEST_F(InputTest, FocusSendsTheRestOfTheTouchToAllListenersOfOneObject) {
  auto shelf = pad(*stage, "shelf", 50, 50, 40, 40, true);
  listen(*shelf, false, "eyes-follow");
  pad(*stage, "other", 150, 50, 40, 40);
  int globals = 0;
  input.addGlobalTouchListener([&](TouchEvent&) { return ++globals, false; });

  input.setFocus(shelf);
  // The point lies on "other", which hears nothing while the shelf has the focus. The shelf's
  // first listener consumes, so the global listener is not called either.
  input.dispatch_touch(engine::TouchPhase::Moved, 150, 50);  // far from the shelf
  EXPECT_EQ(log, (Names{"shelf", "eyes-follow"}));
  EXPECT_EQ(globals, 0);
  input.dispatch_touch(engine::TouchPhase::Ended, 150, 50);
  // Ended releases the focus without a call to setFocus, so the next touch is hit-tested again and
  // finds "other".
  EXPECT_EQ(input.focus(), nullptr);  // the touch is over
  log.clear();
  input.dispatch_touch(engine::TouchPhase::Began, 150, 50);
  EXPECT_EQ(log, (Names{"other"}));
  EXPECT_EQ(globals, 1);  // "other" did not consume
}

TEST_F(InputTest, RemovedFocusObjectDropsTheFocus) {
  auto shelf = pad(*stage, "shelf", 50, 50, 40, 40, true);
  pad(*stage, "other", 150, 50, 40, 40);
  input.setFocus(shelf);
  // The local pointer keeps the shelf alive, so the focus has to be dropped because the object
  // left the tree, not because it was destroyed.
  shelf->removeSelf();
  input.dispatch_touch(engine::TouchPhase::Moved, 150, 50);
  EXPECT_EQ(log, (Names{"other"}));
  EXPECT_EQ(input.focus(), nullptr);
  input.setFocus(shelf);  // a removed object cannot take it
  EXPECT_EQ(input.focus(), nullptr);
}

TEST_F(InputTest, HandlerHandsTheFocusOnWithASyntheticBegan) {
  auto glasses = Rect::make(10, 10);
  // Far from every point touched below, so it can hear events through the focus or a direct call
  // but not through hit testing.
  glasses->x = 300;
  stage->insert(glasses);
  std::vector<std::string> glasses_seen;
  glasses->addTouchListener([&](TouchEvent& e) {
    glasses_seen.push_back(engine::phase_name(e.phase));
    return true;
  });
  auto shelf = Rect::make(40, 40);
  shelf->x = shelf->y = 50;
  stage->insert(shelf);
  // On Moved, passes the rest of the touch to the glasses. The event being handled has already
  // gone to the shelf, so the glasses are sent a copy directly, turned into a Began, to give them
  // a complete touch.
  shelf->addTouchListener([&](TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Moved) {
      input.setFocus(nullptr);
      input.setFocus(glasses);
      TouchEvent synthetic = e;
      synthetic.phase = engine::TouchPhase::Began;
      synthetic.id = 0;
      glasses->dispatch_touch(synthetic);
    }
    return true;
  });
  input.dispatch_touch(engine::TouchPhase::Began, 50, 50);
  input.setFocus(shelf);
  input.dispatch_touch(engine::TouchPhase::Moved, 60, 60);
  input.dispatch_touch(engine::TouchPhase::Moved, 70, 70);
  input.dispatch_touch(engine::TouchPhase::Ended, 70, 70);
  // "began" is the synthetic copy sent during the first Moved; the second Moved and the Ended then
  // arrive through the focus.
  EXPECT_EQ(glasses_seen, (Names{"began", "moved", "ended"}));
}

// ---------------------------------------------------------------------------------------------
// Changes during a dispatch

TEST_F(InputTest, ObjectsRemovedDuringADispatchAreSkipped) {
  auto lower = pad(*stage, "lower", 50, 50, 40, 40);
  auto upper = Rect::make(40, 40);
  upper->x = upper->y = 50;
  stage->insert(upper);
  upper->addTouchListener([&](TouchEvent&) {
    log.push_back("upper");
    // Both were under the point when the dispatch began. `lower` is still alive through the local
    // pointer, yet must not be called once it is out of the tree.
    lower->removeSelf();  // the replaced touched strand
    return false;
  });
  input.dispatch_touch(engine::TouchPhase::Began, 50, 50);
  EXPECT_EQ(log, (Names{"upper"}));
}

TEST_F(InputTest, ListenersAddedDuringADispatchWaitForTheNextEvent) {
  auto lower = pad(*stage, "lower", 50, 50, 40, 40);
  auto bare = Rect::make(40, 40);  // no listener yet
  bare->x = bare->y = 50;
  // Position 1 is the very back, behind `lower`, as the second event shows by reaching "bare-new"
  // after "lower-new".
  stage->insert(1, bare);
  auto upper = Rect::make(40, 40);
  upper->x = upper->y = 50;
  stage->insert(upper);
  bool added = false;
  upper->addTouchListener([&](TouchEvent&) {
    log.push_back("upper");
    // Adds the listeners once; without the flag the second event would add another set.
    if (!added) {
      added = true;
      listen(*lower, false, "lower-new");
      listen(*bare, false, "bare-new");
      listen(*upper, false, "upper-new");
      input.addGlobalTouchListener([&](TouchEvent&) { return log.push_back("global-new"), false; });
    }
    return false;
  });
  input.dispatch_touch(engine::TouchPhase::Began, 50, 50);
  // The wait holds for the object being called, for one still to come, for one that had no
  // listener yet, and for the global list.
  EXPECT_EQ(log, (Names{"upper", "lower"}));
  log.clear();
  input.dispatch_touch(engine::TouchPhase::Moved, 50, 50);
  EXPECT_EQ(log, (Names{"upper", "upper-new", "lower", "lower-new", "bare-new", "global-new"}));
}

TEST_F(InputTest, GlobalAndKeyListenersRemovedDuringADispatchAreSkipped) {
  // Declared ahead of the listeners that capture them by reference. Their values are filled in
  // further down, which is early enough because they are read when an event fires.
  engine::ListenerId second, key_second;
  input.addGlobalTouchListener([&](TouchEvent&) {
    log.push_back("g1");
    input.removeGlobalTouchListener(second);
    return false;
  });
  second = input.addGlobalTouchListener([&](TouchEvent&) { return log.push_back("g2"), false; });
  input.dispatch_touch(engine::TouchPhase::Began, 5, 5);
  input.dispatch_touch(engine::TouchPhase::Ended, 5, 5);
  // g2 is removed before its turn in the first event. The second event removes the same id again,
  // which changes nothing.
  EXPECT_EQ(log, (Names{"g1", "g1"}));

  log.clear();
  const engine::ListenerId self = input.addKeyListener([&](const engine::KeyEvent& e) {
    log.push_back("k1:" + e.keyName);
    input.removeKeyListener(key_second);
    return false;
  });
  key_second = input.addKeyListener([&](const engine::KeyEvent&) { return log.push_back("k2"), true; });
  input.addKeyListener([&](const engine::KeyEvent&) { return log.push_back("k3"), false; });
  // k2 would have consumed the key, so false also shows that it was skipped. k3, which comes after
  // the removed entry, must still be reached.
  EXPECT_FALSE(input.dispatch_key({engine::KeyPhase::Down, "back"}));
  input.removeKeyListener(self);
  EXPECT_FALSE(input.dispatch_key({engine::KeyPhase::Up, "back"}));
  // Down calls k1 and k3; k1 is then removed from outside, so Up reaches k3 alone.
  EXPECT_EQ(log, (Names{"k1:back", "k3", "k3"}));
}

TEST_F(InputTest, KeyIsConsumedWhenAnyListenerSaysSoButAllAreCalled) {
  input.addKeyListener([&](const engine::KeyEvent&) { return log.push_back("main"), true; });
  input.addKeyListener([&](const engine::KeyEvent&) { return log.push_back("creative"), false; });
  // Unlike a touch, a consumed key does not stop the walk: the answers are combined, and one true
  // is enough.
  EXPECT_TRUE(input.dispatch_key({engine::KeyPhase::Down, "back"}));
  EXPECT_EQ(log, (Names{"main", "creative"}));

  std::vector<std::string> types;
  const auto id = input.addSystemListener([&](const std::string& t) { types.push_back(t); });
  input.dispatch_system("applicationSuspend");
  input.removeSystemListener(id);
  input.dispatch_system("applicationResume");
  EXPECT_EQ(types, (Names{"applicationSuspend"}));
}

TEST_F(InputTest, QueuedInputWaitsForDelivery) {
  pad(*stage, "pad", 50, 50, 40, 40);
  std::vector<std::string> keys;
  input.addKeyListener([&](const engine::KeyEvent& e) {
    keys.push_back(engine::phase_name(e.phase));
    // Queued while delivering: next frame.
    if (e.phase == engine::KeyPhase::Down) input.queue_key(engine::KeyPhase::Up, "back");
    return false;
  });
  input.queue_touch(engine::TouchPhase::Began, 50, 50);
  input.queue_key(engine::KeyPhase::Down, "back");
  EXPECT_TRUE(log.empty());
  // Delivers what was queued before the call. The Up queued by the key listener meanwhile has to
  // wait for the next call, so a listener that queues input cannot keep one delivery going
  // forever.
  input.deliver_queued();
  EXPECT_EQ(log, (Names{"pad"}));
  EXPECT_EQ(keys, (Names{"down"}));
  input.deliver_queued();
  EXPECT_EQ(keys, (Names{"down", "up"}));
}

// ---------------------------------------------------------------------------------------------
// Through the runtime: listeners are called inside the error boundary

TEST(InputRuntime, AFailingListenerIsReportedAndTheOthersStillRun) {
  engine_test::Headless rt;
  std::vector<std::string> errors;
  rt->set_error_handler([&](const std::string& message, const std::string&) {
    errors.push_back(message);
    return true;
  });
  auto r = rt->newRect(&rt->stage(), 50, 50, 40, 40);
  // The return type is spelled out because a body that merely throws would be deduced as void,
  // which does not fit a listener returning bool.
  r->addTouchListener([](TouchEvent&) -> bool { throw std::runtime_error("broken listener"); });
  bool second = false;
  r->addTouchListener([&](TouchEvent&) { return second = true, false; });
  rt->input().queue_touch(engine::TouchPhase::Began, 50, 50);
  // The queued touch is delivered within the step. The exception is caught around the single
  // listener, so its message reaches the handler once and the next listener on the same object
  // still runs.
  rt->step();
  EXPECT_EQ(errors, (std::vector<std::string>{"broken listener"}));
  EXPECT_TRUE(second);
}

}  // namespace
