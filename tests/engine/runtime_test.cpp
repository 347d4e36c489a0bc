/*
 * Drives whole engine runtimes through their public calls and checks what callbacks write into
 * local logs and counters. A test queues work such as touches, timers or alert answers, then calls
 * step or advance, and the work runs inside those frames and not in the call that queued it.
 * Callbacks capture the test's locals by reference, so these must be alive whenever a frame runs.
 * Errors that end the process run in a death test's child process. The window test leaves the
 * headless set-up and pushes raw SDL events through run.
 */
#include "engine/runtime.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/renderer.hpp"
#include "engine/system.hpp"
#include "engine/timers.hpp"
#include "headless.hpp"

namespace {

using engine_test::Headless;

// The content is 320 by 480 units and keeps its shape, so the scale is the smaller of w/320 and
// h/480. The screen measured in content units is then the pixel size over that scale, and the
// origin is minus half of what exceeds the content. For 720x960: min(2.25, 2) = 2, 720/2 = 360
// units wide, and -(360 - 320)/2 = -20.
TEST(RuntimeScreen, LetterboxesTheContentIntoTheDeviceScreen) {
  struct Case {
    int w, h;
    double scale, actual_w, actual_h, origin_x, origin_y;
    bool hd;
  };
  // The 4:3 row works out as min(768/320, 1024/480) = 2.1333, which is 3.2/1.5, and 768/2.1333 =
  // 360. The last two rows sit on both sides of the "-hd" choice: 1.5 stays below it and 1.75 is
  // included.
  const Case cases[] = {
      {320, 480, 1, 320, 480, 0, 0, false},
      {640, 960, 2, 320, 480, 0, 0, true},
      {720, 960, 2, 360, 480, -20, 0, true},             // wider: side bars
      {640, 1136, 2, 320, 568, 0, -44, true},            // taller: top and bottom bars
      {768, 1024, 3.2 / 1.5, 360, 480, -20, 0, true},    // 4:3
      {480, 720, 1.5, 320, 480, 0, 0, false},
      {560, 840, 1.75, 320, 480, 0, 0, true},            // exactly the "-hd" threshold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Headless rt([&](engine::RuntimeConfig& config) {
      config.screenWidth = c.w;
      config.screenHeight = c.h;
    });
    const engine::Screen& s = rt->screen();
    EXPECT_NEAR(s.scale, c.scale, 1e-12);
    EXPECT_NEAR(s.actualContentWidth, c.actual_w, 1e-9);
    EXPECT_NEAR(s.actualContentHeight, c.actual_h, 1e-9);
    EXPECT_NEAR(s.realOriginX, c.origin_x, 1e-9);
    EXPECT_NEAR(s.realOriginY, c.origin_y, 1e-9);
    EXPECT_EQ(s.screenOriginX, s.realOriginX);  // published starts equal to the real one
    EXPECT_EQ(s.screenOriginY, s.realOriginY);
    EXPECT_EQ(s.contentCenterX, 160);
    EXPECT_EQ(s.contentCenterY, 240);
    EXPECT_EQ(s.pixelWidth, c.w);
    EXPECT_EQ(rt->use_hd(), c.hd);
    // This is the inverse of the scale, content units per pixel: 0.5 on a 640x960 screen.
    EXPECT_NEAR(rt->contentScaleY(), 1 / c.scale, 1e-12);
  }
}

// The order within one frame is fixed whatever order the work was set up in, so game code may rely
// on, say, a timer having run before the frame listeners see the state.
TEST(RuntimeFrame, RunsInputAnswersTimersTransitionsThenFrameListeners) {
  Headless rt;
  std::vector<std::string> log;
  auto pad = engine::Rect::make(50, 50);
  pad->x = 100;
  pad->y = 100;
  pad->addTouchListener([&](engine::TouchEvent&) {
    log.push_back("touch");
    return true;
  });
  rt->stage().insert(pad);
  // Made in the opposite order of the frame's.
  rt->addFrameListener([&](double) { log.push_back("frame"); });
  engine::TweenOptions tween;
  // With a duration of 0 the transition finishes in the single step below, so its completion shows
  // up in the same log.
  tween.time = 0;
  tween.onComplete = [&] { log.push_back("transition"); };
  engine::TweenTo to;
  to.x = 0;
  rt->transitions().to(pad, to, tween);
  rt->timers().after(0, [&](int) { log.push_back("timer"); });
  rt->alerts().show("t", "m", {"OK"}, [&](int) { log.push_back("alert"); });
  // Without an id the answer goes to the newest alert. It is only stored here; the callback runs
  // in the step.
  rt->alerts().answer(1);
  // The touch is placed at the pad's own x and y, so it hits the pad.
  rt->input().queue_touch(engine::TouchPhase::Began, 100, 100);
  EXPECT_TRUE(log.empty());  // nothing runs inside the calls
  rt->step();
  EXPECT_EQ(log, (std::vector<std::string>{"touch", "alert", "timer", "transition", "frame"}));
}

TEST(RuntimeFrame, VirtualClockAdvancesBySixtiethsOfASecond) {
  Headless rt;
  EXPECT_EQ(rt->now_ms(), 0);
  rt->step();
  EXPECT_NEAR(rt->now_ms(), 1000.0 / 60, 1e-9);
  // 983.33 ms is 59 more frames, which with the first one makes 60 and exactly one second.
  rt->advance(1000 - 1000.0 / 60);
  EXPECT_EQ(rt->frame_count(), 60u);
  EXPECT_DOUBLE_EQ(rt->now_ms(), 1000);
  int fired = 0;
  // The timer is set at 1000 ms and so falls due at 6000 ms, the time of frame 360.
  rt->timers().after(5000, [&](int) { ++fired; });
  rt->advance(4980);  // the last frame of it is at 5983.3 ms
  EXPECT_EQ(fired, 0);
  // Advancing runs whole frames until the asked time is covered: 10 ms costs one full frame of
  // 16.67 ms, from frame 359 to frame 360.
  rt->advance(10);  // 6000 ms
  EXPECT_EQ(fired, 1);
}

TEST(RuntimeFrame, FrameListenersAddedOrRemovedWhileRunningAreHandledSafely) {
  Headless rt;
  std::vector<std::string> log;
  // Both ids are captured by reference and assigned after the lambda is made; they are read only
  // once step runs the listener, when both are set.
  engine::ListenerId second, self;
  self = rt->addFrameListener([&](double) {
    log.push_back("first");
    // The second listener is still due in this very frame, so removal has to take effect at once
    // and not at the frame's end.
    rt->removeFrameListener(second);
    rt->removeFrameListener(self);
    // Fifty additions are enough to make a growing container move its elements while one of its
    // listeners is still executing.
    for (int i = 0; i < 50; ++i) rt->addFrameListener([&](double) { log.push_back("added"); });
  });
  second = rt->addFrameListener([&](double) { log.push_back("second"); });
  rt->step();
  // One entry shows both rules: the removed listener was skipped, and the added ones wait for the
  // next frame.
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  log.clear();
  rt->step();
  // Exactly 50, so the first listener's removal of itself held too; had it run again, its entry
  // would be in the log.
  EXPECT_EQ(log.size(), 50u);
  EXPECT_EQ(log.front(), "added");
}

TEST(RuntimeErrors, HandledErrorsAreReportedAndTheFrameGoesOn) {
  Headless rt;
  std::vector<std::string> messages, traces;
  // Returning true marks the error as handled, which keeps the process running.
  rt->set_error_handler([&](const std::string& message, const std::string& trace) {
    messages.push_back(message);
    traces.push_back(trace);
    return true;
  });
  int later = 0;
  // Both timers are due in the same frame. The second one must still fire, so the error is caught
  // around each callback and not around the whole frame.
  rt->timers().after(0, [](int) { throw std::runtime_error("timer broke"); });
  rt->timers().after(0, [&](int) { ++later; });
  // An int carries no message, so a thrown value that is not a std::exception is reported with a
  // fixed text.
  rt->events().add("e", [](const engine::Value&) { throw 42; });
  rt->step();
  // Dispatch calls its listeners straight away, outside a frame, and the error must be caught
  // there as well or it would leave this test.
  rt->events().dispatch("e");
  EXPECT_EQ(later, 1);
  // Asserted, not expected, because the lines below index both vectors.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "timer broke");
  EXPECT_EQ(messages[1], "unknown error");
  // The trace names the kind of callback that failed, which the message alone does not tell.
  EXPECT_NE(traces[0].find("timer"), std::string::npos);
  EXPECT_NE(traces[1].find("event listener"), std::string::npos);
  EXPECT_NE(traces[0].find("stack traceback:"), std::string::npos);
}

TEST(RuntimeErrors, UnhandledErrorLogsAndEndsTheProcess) {
  // EXPECT_EXIT runs this in a child process and checks its exit code and its stderr. The runtime
  // is made inside the lambda so that it belongs to the child.
  const auto crash = [](bool handler_declines) {
    Headless rt;
    // The death test matches its pattern against stderr, so the log has to be sent there.
    rt->set_log_sink([](const std::string& line) { std::cerr << line << std::endl; });
    if (handler_declines) rt->set_error_handler([](const std::string&, const std::string&) { return false; });
    rt->guard("test", [] { throw std::runtime_error("boom"); });
    // Reached only if guard returns. The lambda would then return too, and EXPECT_EXIT fails on a
    // statement that does not exit.
    std::cerr << "still running" << std::endl;
  };
  EXPECT_EXIT(crash(false), ::testing::ExitedWithCode(1), "Runtime error: boom");
  EXPECT_EXIT(crash(true), ::testing::ExitedWithCode(1), "Runtime error: boom");
}

TEST(RuntimeErrors, AHandlerThatThrowsCountsAsUnhandled) {
  const auto crash = [] {
    Headless rt;
    rt->set_log_sink([](const std::string& line) { std::cerr << line << std::endl; });
    // The return type is spelled out because a lambda that only throws is deduced to return void
    // and would not fit a handler returning bool.
    rt->set_error_handler([](const std::string&, const std::string&) -> bool { throw std::logic_error("again"); });
    rt->guard("test", [] { throw std::runtime_error("first"); });
  };
  // The original error's message must be in the output even though the handler threw one of its
  // own.
  EXPECT_EXIT(crash(), ::testing::ExitedWithCode(1), "Runtime error: first");
}

TEST(Runtime, SeededRandomAndInjectedSystemTime) {
  const auto seeded = [](std::uint64_t seed) {
    return [seed](engine::RuntimeConfig& config) {
      config.seed = seed;
      config.systemTime = [] { return 1700000000.5; };
    };
  };
  // Two runtimes share a seed and the third differs, so equal sequences come from the seed and not
  // from a generator common to all runtimes.
  Headless a(seeded(7)), b(seeded(7)), c(seeded(8));
  std::vector<int> from_a, from_b, from_c;
  bool low = false, high = false;
  // Two hundred draws make a missing end of the range very unlikely: (5/6)^200 is about 1.5e-16
  // for one given face.
  for (int i = 0; i < 200; ++i) {
    from_a.push_back(a->random_int(1, 6));
    from_b.push_back(b->random_int(1, 6));
    from_c.push_back(c->random_int(1, 6));
    low = low || from_a.back() == 1;
    high = high || from_a.back() == 6;
    ASSERT_GE(from_a.back(), 1);
    ASSERT_LE(from_a.back(), 6);
  }
  EXPECT_EQ(from_a, from_b);
  EXPECT_NE(from_a, from_c);
  EXPECT_TRUE(low && high);  // both ends of the closed range come up
  // The fraction .5 is exact in a double, so plain equality works.
  EXPECT_EQ(a->system_time(), 1700000000.5);
}

TEST(Runtime, HeadlessSystemClockFollowsTheVirtualClock) {
  Headless fixed([](engine::RuntimeConfig& config) { config.startTime = 1700000000; });
  EXPECT_EQ(fixed->system_time(), 1700000000);
  fixed->advance(3000);
  // The slack of 0.02 s is a little more than one frame (0.0167 s), since time moves in whole
  // frames.
  EXPECT_NEAR(fixed->system_time(), 1700000003, 0.02);

  Headless real;  // no start given: the real time at start, then virtual
  const double start = real->system_time();
  // The two clock readings are taken at different moments; five seconds allow for a slow machine.
  EXPECT_NEAR(start, std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(), 5);
  // 7200 frames of 1/60 s are 120 s on the virtual clock, run without waiting for real time.
  real->advance(7200 * 1000.0 / 60);  // two virtual minutes in a moment
  EXPECT_NEAR(real->system_time() - start, 120, 0.02);
}

TEST(Runtime, SeveralRuntimesLiveSideBySide) {
  // Held by pointer across the inner block, so the second runtime is both created and destroyed
  // while this one lives.
  auto first = std::make_unique<Headless>();
  {
    Headless second;
    second->step();
  }
  (*first)->step();  // still fine after the other one shut down
  EXPECT_EQ((*first)->frame_count(), 1u);
  EXPECT_TRUE((*first)->system().opened_urls().empty());
}

TEST(Runtime, OpenUrlRecordsEveryLinkAndAcceptsOnlyWebLinks) {
  Headless rt;
  EXPECT_TRUE(rt->system().open_url("https://example.com/a"));
  // The scheme is compared without regard to case.
  EXPECT_TRUE(rt->system().open_url("HTTP://example.com/b"));
  EXPECT_FALSE(rt->system().open_url("zune:navigate?appid=1"));
  EXPECT_FALSE(rt->system().open_url("file:///etc/passwd"));
  // Refused links are recorded too: two accepted and two refused make four.
  EXPECT_EQ(rt->system().opened_urls().size(), 4u);
}

// Mail links go only through the mail form's own call; that call takes nothing else.
TEST(Runtime, OnlyTheMailCallTakesMailtoLinks) {
  struct Case {
    const char* url;
    bool as_link, as_mail;
  };
  // The scheme has to match whole, up to its colon. "mailto" without a colon and "mailtox:" both
  // share its beginning and are refused by both calls.
  const Case cases[] = {
      {"mailto:?subject=Hi&body=Hello", false, true},
      {"MailTo:?subject=Hi", false, true},
      {"https://example.com/a", true, false},
      {"file:///etc/passwd", false, false},
      {"mailto", false, false},
      {"mailtox:?subject=Hi", false, false},
  };
  Headless rt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(rt->system().open_url(c.url), c.as_link);
    EXPECT_EQ(rt->system().open_mail_link(c.url), c.as_mail);
  }
  // Both calls write to the same record, accepted or not, so six cases leave twelve entries.
  EXPECT_EQ(rt->system().opened_urls().size(), 2 * std::size(cases));
}

TEST(Runtime, AlertsWaitForAnAnswerThatArrivesOnTheNextFrame) {
  Headless rt;
  std::vector<int> got;
  // The offsets 10 and 20 tell the alerts apart in one list: 21 is button 1 of the second alert.
  const auto first = rt->alerts().show("A", "first", {"One", "Two"}, [&](int i) { got.push_back(10 + i); });
  rt->alerts().show("B", "second", {"Yes"}, [&](int i) { got.push_back(20 + i); });
  rt->advance(1000);
  EXPECT_TRUE(got.empty());  // headless alerts wait for a test to answer
  ASSERT_EQ(rt->alerts().open().size(), 2u);
  // Buttons count from 1, so "Yes" is button 1 and 2 is out of range. The refused answer leaves
  // the alert open for the next line.
  EXPECT_FALSE(rt->alerts().answer(2));  // the newest has one button only
  EXPECT_TRUE(rt->alerts().answer(1));   // the newest
  EXPECT_TRUE(rt->alerts().answer(first, 0));  // dismissed
  EXPECT_TRUE(got.empty());
  rt->step();
  // Answers arrive in the order they were given, not the order the alerts were shown: B's 21 comes
  // before A's 10.
  EXPECT_EQ(got, (std::vector<int>{21, 10}));
  // Both alerts are closed by now, so there is no newest one to answer.
  EXPECT_FALSE(rt->alerts().answer(1));
  const auto cancelled = rt->alerts().show("C", "gone", {"OK"}, [&](int i) { got.push_back(30 + i); });
  // Cancelling an alert that is still open closes it without calling back, so the count below
  // stays at 2.
  rt->alerts().cancel(cancelled);
  rt->step();
  EXPECT_EQ(got.size(), 2u);
}

TEST(Runtime, CancelDropsAnAnswerNotYetDelivered) {
  Headless rt;
  std::vector<std::string> got;
  // The first callback reads c when it runs, after all three ids have been assigned; this is why
  // they are declared up front and captured by reference.
  engine::AlertId a, b, c;
  a = rt->alerts().show("A", "", {"OK"}, [&](int) {
    got.push_back("a");
    rt->alerts().cancel(c);  // answered in the same batch, after this one
  });
  b = rt->alerts().show("B", "", {"OK"}, [&](int) { got.push_back("b"); });
  c = rt->alerts().show("C", "", {"OK"}, [&](int) { got.push_back("c"); });
  ASSERT_TRUE(rt->alerts().answer(a, 1));
  ASSERT_TRUE(rt->alerts().answer(b, 1));
  ASSERT_TRUE(rt->alerts().answer(c, 1));
  // An answered alert can still be cancelled until its callback has run. This covers a cancel made
  // before the frame, while the first callback covers one made during delivery.
  rt->alerts().cancel(b);  // its owner went away before the next frame
  rt->step();
  // The second frame shows that the dropped answers are gone and not merely put off.
  rt->step();
  EXPECT_EQ(got, (std::vector<std::string>{"a"}));
}

TEST(RuntimeOwnership, OwnedListenersAndAlertsEndWithTheirOwner) {
  Headless rt;
  std::vector<std::string> heard;
  // The generic parameter pack lets one helper stand in for callbacks of every signature used
  // below. It returns false for those that need a result; where the callback returns nothing,
  // std::function discards it.
  const auto note = [&](const char* what) { return [&heard, what](auto&&...) { heard.push_back(what); return false; }; };
  // It covers the whole content area, so the touch sent later would reach its listener if that
  // were still attached.
  auto target = rt->newRect(&rt->stage(), 160, 240, 320, 480);
  engine::AlertId answered;
  {
    // An owner holding one item of each kind, going away with all of them pending.
    engine::Listening<engine::Runtime> frame = engine::own(*rt, rt->addFrameListener(note("frame")));
    engine::Listening<engine::EventBus> bus = engine::own(rt->events(), rt->events().add("e", note("bus")));
    engine::Listening<engine::Input> global =
        engine::own(rt->input(), rt->input().addGlobalTouchListener(note("global")));
    engine::Listening<engine::Input> key = engine::own(rt->input(), rt->input().addKeyListener(note("key")));
    // The type is given explicitly because the target's own type would otherwise be deduced, and
    // the handle is declared for the base class.
    engine::Listening<engine::DisplayObject> touch = engine::own<engine::DisplayObject>(
        *target, target->addTouchListener(note("touch")));
    engine::Alert open = engine::own(rt->alerts(), rt->alerts().show("A", "", {"OK"}, note("open alert")));
    engine::Alert done = engine::own(rt->alerts(), rt->alerts().show("B", "", {"OK"}, note("answered alert")));
    // The id is copied out because the handle is gone when the alert is checked after the block.
    answered = done.get();
    ASSERT_TRUE(rt->alerts().answer(answered, 1));  // delivered next frame, unless cancelled first
    for (bool active : {frame.active(), bus.active(), global.active(), key.active(), touch.active(), open.active(),
                        done.active()})
      EXPECT_TRUE(active);
  }
  EXPECT_FALSE(rt->alerts().active(answered));
  EXPECT_TRUE(rt->alerts().open().empty());
  // From here each kind of event is sent once after the owners have gone, so a listener left
  // behind would write its name.
  rt->events().dispatch("e");
  rt->input().queue_touch(engine::TouchPhase::Began, 160, 240);
  rt->input().queue_key(engine::KeyPhase::Down, "a");
  rt->step();
  rt->step();
  // The streamed part is evaluated only when the check fails, so front is not called on an empty
  // vector.
  EXPECT_TRUE(heard.empty()) << heard.front();
  EXPECT_FALSE(target->has_touch_listeners());
}

TEST(RuntimeOwnership, StaleListenerIdsReachNothingAndOwnersMayOutliveTheirObject) {
  Headless rt;
  int calls = 0;
  const engine::ListenerId old = rt->addFrameListener([&](double) { ++calls; });
  rt->removeFrameListener(old);
  // An id is not handed out again for a later listener. If it were, the stale removal below would
  // take this new one away.
  const engine::ListenerId now = rt->addFrameListener([&](double) { ++calls; });
  rt->removeFrameListener(old);  // stale: the newer listener stays
  EXPECT_FALSE(rt->active(old));
  EXPECT_TRUE(rt->active(now));
  rt->step();
  EXPECT_EQ(calls, 1);

  auto object = rt->newRect(&rt->stage(), 0, 0, 10, 10);
  engine::Listening<engine::DisplayObject> owned =
      engine::own<engine::DisplayObject>(*object, object->addTouchListener([](engine::TouchEvent&) { return true; }));
  object->removeSelf();
  // The stage let go of the object in removeSelf, so dropping this last reference destroys it
  // while the handle still exists.
  object.reset();
  EXPECT_FALSE(owned.active());
  owned.reset();  // the object is gone: nothing touched
}

// A real window on SDL's dummy video driver: what the desktop sends becomes the game's events.
TEST(RuntimeWindow, DesktopEventsBecomeTouchesKeysAndSystemEvents) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  // Declared before the runtime so that it is destroyed after it: the directory outlives what uses
  // it.
  engine_test::TempDir dir;
  auto config = engine_test::headless_config(dir.path());
  config.headless = false;
  config.screenWidth = 720;  // wider than the content: 20 units of bars each side
  config.screenHeight = 960;
  engine::Runtime rt(config);
  SDL_Window* window = rt.renderer().window();
  ASSERT_NE(window, nullptr);
  int ww = 0, wh = 0;
  // The window may be given another size than the 720x960 screen, so the mouse positions below are
  // taken from its real size.
  SDL_GetWindowSize(window, &ww, &wh);

  std::vector<std::string> log;
  std::vector<engine::Point> points;
  rt.input().addGlobalTouchListener([&](engine::TouchEvent& e) {
    log.push_back(engine::phase_name(e.phase));
    points.push_back({e.x, e.y});
    // False leaves the touch unconsumed; this listener only watches.
    return false;
  });
  rt.input().addKeyListener([&](const engine::KeyEvent& e) {
    log.push_back(std::string(engine::phase_name(e.phase)) + " " + e.keyName);
    return false;
  });
  rt.input().addSystemListener([&](const std::string& type) { log.push_back(type); });

  const Uint32 id = SDL_GetWindowID(window);
  const auto mouse = [&](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion = {};
      // SDL_Event is a union whose members all begin with the type, so clearing the motion part
      // wiped the type set above and it has to be written again.
      e.motion.type = type;
      e.motion.windowID = id;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = id;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  };
  // Sets the key code only, with no scan code; the names checked in the log follow from that
  // alone.
  const auto key = [&](Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.keysym.sym = code;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  };
  const auto window_event = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = what;
    SDL_PushEvent(&e);
  };
  mouse(SDL_MOUSEMOTION, 5, 5);  // no button down: not a touch
  mouse(SDL_MOUSEBUTTONDOWN, 0, 0);
  mouse(SDL_MOUSEMOTION, ww / 2, wh / 2);
  mouse(SDL_MOUSEBUTTONUP, ww, wh);
  mouse(SDL_MOUSEBUTTONDOWN, ww / 2, wh / 2);
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);  // the touch under way is cancelled
  mouse(SDL_MOUSEBUTTONUP, ww / 2, wh / 2);  // and its release is no touch any more
  key(SDL_KEYDOWN, SDLK_ESCAPE);
  key(SDL_KEYDOWN, SDLK_ESCAPE, true);  // auto-repeat is not a new press
  key(SDL_KEYUP, SDLK_BACKSPACE);
  key(SDL_KEYDOWN, SDLK_q);
  key(SDL_KEYDOWN, SDLK_F1);  // no name: not delivered
  // Minimizing is what suspends the application. Losing focus, sent earlier, cancels the touch but
  // adds no suspend entry to the log.
  window_event(SDL_WINDOWEVENT_MINIMIZED);
  window_event(SDL_WINDOWEVENT_RESTORED);
  // Queued last, since run returns on it and everything before it has to be handled first.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);

  EXPECT_EQ(rt.run(), 0);
  // Escape and Backspace both come out as "back". The start and exit entries come from run itself
  // and from the quit event, not from the window events pushed above.
  EXPECT_EQ(log, (std::vector<std::string>{"applicationStart", "began", "moved", "ended", "began", "cancelled",
                                           "down back", "up back", "down q", "applicationSuspend",
                                           "applicationResume", "applicationExit"}));
  // Window pixels map through the window's fit and the letterbox to content units.
  ASSERT_EQ(points.size(), 5u);
  // The left edge lands on the letterbox origin, -20; x is the share of the window's width times
  // 360, minus 20. Half a unit of slack covers whole-pixel mouse positions.
  EXPECT_NEAR(points[0].x, -20, 0.5);
  EXPECT_NEAR(points[0].y, 0, 0.5);
  EXPECT_NEAR(points[1].x, 160, 0.5);
  EXPECT_NEAR(points[1].y, 240, 0.5);
  // The right edge: 360 - 20 = 340, which is 20 units beyond the content's 320. Touches on the
  // bars are delivered and not clamped.
  EXPECT_NEAR(points[2].x, 340, 0.5);
  EXPECT_NEAR(points[2].y, 480, 0.5);
}

}  // namespace
