// The character: how it is built, its expressions and idle mood cycle, blinking, breathing, its eyes'
// targets, removing its hair and tearing it down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/timers.hpp"
#include "tests/game/character_fixture.hpp"

namespace {

using character_test::CharacterTest;
using game::Character;

// Builds characters through make_character or new_character, lets time pass in frames, and reads
// the outcome from visible pictures, positions and timer ids. The two helpers turn the visibility
// of the head pictures into a face name and then into a list of timed runs, which the mood tests
// compare with ranges. A change is noticed after a step at the earliest, so measured lengths get a
// frame of slack. The teardown tests note timer and transition ids while the character lives and
// afterwards ask the runtime, not the character, whether they still run.
class LibCharacterTest : public CharacterTest {
 protected:
  // The visible head picture, by expression name; "" when none or more than one shows.
  static std::string shown_face(const Character& c) {
    std::string shown;
    for (const char* name : {"normal", "happy", "sad", "surprise"}) {
      if (!c.item_object(std::string("head_") + name)->isVisible) continue;
      // A second visible picture ends the search with "", so callers cannot tell "none" from
      // "several"; both break the rule of one face at a time.
      if (!shown.empty()) return "";
      shown = name;
    }
    return shown;
  }

  struct Episode {
    std::string face;
    double ms;
  };
  // Steps `ms` of frames and returns the runs of each face shown, with their lengths; the first and
  // the last run are cut by the window and left out.
  std::vector<Episode> watch_faces(const Character& c, double ms) {
    std::vector<Episode> runs;
    std::string face = shown_face(c);
    double since = rt().now_ms();
    const double end = rt().now_ms() + ms;
    bool first = true;
    // A run is stored when the face changes away from it. The run open at the start is skipped
    // through `first`, and the one still open at the end is never stored, so both cut runs stay
    // out of the length checks.
    while (rt().now_ms() < end) {
      rt().step();
      const std::string now = shown_face(c);
      EXPECT_FALSE(now.empty()) << "exactly one face shows";
      if (now == face) continue;
      if (!first) runs.push_back({face, rt().now_ms() - since});
      first = false;
      face = now;
      since = rt().now_ms();
    }
    return runs;
  }
};

// About 16.7 ms, the resolution of the measurements here: a change between two frames is seen at
// the later one, so a length can be off by one frame either way.
constexpr double kFrame = 1000.0 / 60;

TEST_F(LibCharacterTest, BuildsTheFigureInDrawOrder) {
  auto c = make_character(4);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->id, 4);
  const auto names = [](const engine::Group& g) {
    std::vector<std::string> v;
    for (const auto& child : g.children()) v.push_back(child->name);
    return v;
  };
  // Children are compared as ordered lists, not as sets, because a later child is drawn over an
  // earlier one. In the head this puts the eyes behind the face pictures and the closed eyes and
  // hair over them.
  EXPECT_EQ(names(*c->group), (std::vector<std::string>{"back", "front"}));
  EXPECT_EQ(names(*c->back), (std::vector<std::string>{"hair_back_group", "body"}));
  EXPECT_EQ(names(*c->front), (std::vector<std::string>{"head"}));
  EXPECT_EQ(names(*c->head),
            (std::vector<std::string>{"eyes_bg", "eye_left", "eye_right", "head_normal", "head_happy", "head_sad",
                                      "head_surprise", "eyes_blink", "hair_group"}));
  EXPECT_EQ(shown_face(*c), "normal");
  EXPECT_EQ(c->current_expression, "normal");
  EXPECT_FALSE(c->item_object("eyes_blink")->isVisible);

  const auto head = std::static_pointer_cast<engine::ImageRect>(c->item_object("head_normal"));
  // The id appears twice in the path, as folder and as file prefix, so id 4 gives "c4/c4_...".
  EXPECT_EQ(head->image(), "images/characters/c4/c4_head_normal.png");
  EXPECT_EQ(head->width, 115);
  EXPECT_EQ(head->height, 151);
  EXPECT_EQ(head->anchorX, 0.5);
  EXPECT_EQ(head->anchorY, 1);
  EXPECT_EQ(head->y, -48);
  const auto blink = c->item_object("eyes_blink");
  EXPECT_EQ(blink->y, -123);
  EXPECT_EQ(blink->anchorY, 0.5);
  EXPECT_EQ(c->item_object("body")->y, 35);
  EXPECT_EQ(c->item_object("eyes_bg")->width, 65);
  EXPECT_EQ(c->item_object("eyes_bg")->y, -132);
  EXPECT_EQ(c->eye_left->group->x, -21);
  EXPECT_EQ(c->eye_right->group->x, 21);
  EXPECT_EQ(c->eye_right->group->y, -132.5);
  const auto pupil = std::static_pointer_cast<engine::ImageRect>(c->eye_left->pupil->black);
  EXPECT_EQ(pupil->image(), "images/characters/c4/c4_eye.png");
  EXPECT_EQ(pupil->width, 13);
  ASSERT_TRUE(c->eye_left->pupil->white);
  EXPECT_FALSE(c->eye_left->pupil->white->isVisible);
  // The distance a pupil moves from its centre towards what it follows. The eye tests check it as
  // the length of the offset, hypot(x, y) = 2.
  EXPECT_EQ(c->eye_left->pupil->follow_distance, 2);
  EXPECT_EQ(c->hair_build.style, 3);
  EXPECT_EQ(c->hair_build.color, 5);
}

TEST_F(LibCharacterTest, IdWithoutDefinitionGivesNothingAndStartsNothing) {
  // Counts are taken before the calls and compared afterwards, so a rejected id that left a timer
  // or a stage object behind would show even though no character is returned. Ids 5 and 0 lie on
  // either side of the ids 1 to 4 built in the other tests.
  const auto timers_before = rt().timers().list().size();
  const int stage_before = rt().stage().numChildren();
  EXPECT_FALSE(game::lib_character::new_character(app(), {5, nullptr}));
  EXPECT_FALSE(game::lib_character::new_character(app(), {0, nullptr}));
  EXPECT_EQ(rt().timers().list().size(), timers_before);
  EXPECT_EQ(rt().stage().numChildren(), stage_before);
}

TEST_F(LibCharacterTest, WithoutParametersItIsCharacterOneFollowingEveryTouch) {
  auto c = game::lib_character::new_character(app());
  ASSERT_TRUE(c);
  // The character is built directly here, so the test itself puts its group under the fixture's
  // character group.
  character_group().insert(c->group);
  EXPECT_EQ(c->id, 1);
  EXPECT_FALSE(c->eyes_target);
  EXPECT_EQ(c->hair_array.size(), 164u);
  // A touch that nothing on the screen takes reaches both pupils.
  ASSERT_TRUE(rt().input().hit_test(0, 0).empty());
  // The corner lies up and to the left of the eyes, so both offsets turn negative while their
  // combined length stays at the follow distance of 2.
  rt().input().dispatch_touch(engine::TouchPhase::Began, 0, 0);
  for (const auto& eye : {c->eye_left, c->eye_right}) {
    const auto& black = *eye->pupil->black;
    EXPECT_NEAR(std::hypot(black.x, black.y), 2, 1e-9);
    EXPECT_LT(black.x, 0);
    EXPECT_LT(black.y, 0);
  }
}

TEST_F(LibCharacterTest, TimedExpressionRestartsWhenRepeated) {
  auto c = make_character(1);
  ASSERT_TRUE(c);
  c->set_character_expression("happy", 800);
  harness().advance(500);
  // The second call comes at 500 ms and moves the end from 800 to 1300 ms. A timer left over from
  // the first call would bring "normal" back before the check at 1200 ms.
  c->set_character_expression("happy", 800);
  EXPECT_EQ(shown_face(*c), "happy");
  harness().advance(700);
  EXPECT_EQ(shown_face(*c), "happy");  // 1200 ms after the first call
  // Goes to about 1333 ms, two frames past the new end at 1300 ms.
  harness().advance(100 + 2 * kFrame);
  EXPECT_EQ(shown_face(*c), "normal");
  EXPECT_EQ(c->current_expression, "normal");
}

TEST_F(LibCharacterTest, UntimedExpressionStaysUntilTheNextCall) {
  auto c = make_character(2);
  ASSERT_TRUE(c);
  c->set_character_expression("surprise");
  // Without a duration no restart timer may run, or the idle cycle would replace the face during
  // the 30 seconds below. Setting "normal" starts that timer again, which is how the character
  // returns to its idle moods.
  EXPECT_FALSE(rt().timers().active(c->timers["expression_restart"]));
  harness().advance(30000);
  EXPECT_EQ(shown_face(*c), "surprise");
  c->set_character_expression("normal");
  EXPECT_EQ(shown_face(*c), "normal");
  EXPECT_TRUE(rt().timers().active(c->timers["expression_restart"]));
}

TEST_F(LibCharacterTest, IdleMoodCycleKeepsItsTimes) {
  auto c = make_character(3);
  ASSERT_TRUE(c);
  // Long enough for the count below even with the slowest times: 10 s normal and 4 s happy make 14
  // s for two runs, so 240 s hold about 17 such pairs, or 34 runs.
  const auto runs = watch_faces(*c, 240000);
  ASSERT_GE(runs.size(), 20u);
  int happy = 0, sad = 0;
  for (const auto& r : runs) {
    SCOPED_TRACE(testing::Message() << r.face << " for " << r.ms << " ms");
    if (r.face == "normal") {
      EXPECT_GE(r.ms, 5000 - kFrame);
      EXPECT_LE(r.ms, 10000 + kFrame);
    } else if (r.face == "happy") {
      ++happy;
      EXPECT_GE(r.ms, 2000 - kFrame);
      EXPECT_LE(r.ms, 4000 + kFrame);
    } else {
      // Reached by any face other than normal and happy, so a "surprise" in the idle cycle stops
      // the test here.
      ASSERT_EQ(r.face, "sad");
      ++sad;
      EXPECT_GE(r.ms, 1500 - kFrame);
      EXPECT_LE(r.ms, 3000 + kFrame);
    }
  }
  // Moods alternate with normal, and happy comes about twice as often as sad.
  for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_TRUE((runs[i - 1].face == "normal") != (runs[i].face == "normal"));
  // The counts vary with the moods drawn, so the order of the two is checked and not an exact
  // ratio.
  EXPECT_GT(happy, sad);
  EXPECT_GT(sad, 0);
}

TEST_F(LibCharacterTest, ShowcaseCycleIsOnlyHappyAndStopsTheStylingCycle) {
  auto c = make_character(4);
  ASSERT_TRUE(c);
  c->set_end_expression("happy", 5250);
  // Two frames before the end at 5250 ms the face must still be happy. The next three frames lead
  // to one frame past the end, where it must be normal.
  harness().advance(5250 - 2 * kFrame);
  EXPECT_EQ(shown_face(*c), "happy");
  harness().advance(3 * kFrame);
  EXPECT_EQ(shown_face(*c), "normal");
  // With the longest times, 8 s normal and 7 s happy, a pair takes 15 s, so 120 s give about 16
  // runs. A "sad" among them would mean that the styling cycle still runs.
  const auto runs = watch_faces(*c, 120000);
  ASSERT_GE(runs.size(), 10u);
  for (const auto& r : runs) {
    SCOPED_TRACE(testing::Message() << r.face << " for " << r.ms << " ms");
    if (r.face == "normal") {
      EXPECT_GE(r.ms, 4000 - kFrame);
      EXPECT_LE(r.ms, 8000 + kFrame);
    } else {
      ASSERT_EQ(r.face, "happy");
      EXPECT_GE(r.ms, 4000 - kFrame);
      EXPECT_LE(r.ms, 7000 + kFrame);
    }
  }
}

TEST_F(LibCharacterTest, BlinkShowsClosedEyesOnceAndIgnoresABlinkDuringIt) {
  auto c = make_character(1);
  ASSERT_TRUE(c);
  // Stops the character's own blink loop first, since a blink from it could fall between the steps
  // below and change what they see.
  c->cancel_everything();
  const auto closed = c->item_object("eyes_blink");
  c->blink();
  EXPECT_TRUE(closed->isVisible);
  EXPECT_TRUE(c->eye_left->is_blinking && c->eye_right->is_blinking);
  harness().advance(50);
  // Had this call been accepted, the eyes would stay closed until about 1050 ms. The check comes
  // at 250 ms, after the first blink has run out, so open eyes there prove that the call had no
  // effect.
  c->eye_left->blink(1000, closed);  // ignored: a blink shows
  harness().advance(200);            // past the longest blink (200 ms)
  EXPECT_FALSE(closed->isVisible);
  EXPECT_FALSE(c->eye_left->is_blinking || c->eye_right->is_blinking);
  // A new blink after it works again.
  c->eye_right->blink(100, closed);
  EXPECT_TRUE(closed->isVisible);
  harness().advance(100 + kFrame);
  EXPECT_FALSE(closed->isVisible);
}

TEST_F(LibCharacterTest, BlinkLoopBlinksEveryOneAndAHalfToFiveSeconds) {
  auto c = make_character(2);
  ASSERT_TRUE(c);
  const auto closed = c->item_object("eyes_blink");
  std::vector<double> starts, lengths;
  bool was = closed->isVisible;
  double since = 0;
  for (double end = rt().now_ms() + 60000; rt().now_ms() < end;) {
    rt().step();
    // Acts on changes alone: closing stores a start time, opening stores the length since the last
    // change. An opening before the first recorded start is dropped, as its beginning was not
    // seen.
    if (closed->isVisible == was) continue;
    was = closed->isVisible;
    if (was) {
      starts.push_back(rt().now_ms());
    } else if (!starts.empty()) {
      lengths.push_back(rt().now_ms() - since);
    }
    since = rt().now_ms();
  }
  // With the longest gap of 5 s, 60 s still hold 12 starts.
  ASSERT_GE(starts.size(), 12u);
  for (double l : lengths) {
    EXPECT_GE(l, 100 - kFrame);
    EXPECT_LE(l, 200 + kFrame);
  }
  for (std::size_t i = 1; i < starts.size(); ++i) {
    // The gap is measured from start to start, so it includes the time the eyes are closed.
    EXPECT_GE(starts[i] - starts[i - 1], 1500 - kFrame);
    EXPECT_LE(starts[i] - starts[i - 1], 5000 + kFrame);
  }
  c->cancel_everything();
  // The wait is longer than the longest gap between two blinks, 5000 ms.
  harness().advance(6000);
  EXPECT_FALSE(closed->isVisible);
  EXPECT_FALSE(c->eye_left->is_blinking);
}

// The lowest y the head group and the back layer reach while breathing for a while.
struct Rise {
  // Both begin at 0, the rest position, so a layer that never moves reports 0. Upward movement is
  // negative y, hence a rise of 1 is read as -1.
  double head = 0, back = 0;
};

TEST_F(LibCharacterTest, BreathingAmplitudesByMode) {
  auto c = make_character(4);
  ASSERT_TRUE(c);
  // Besides taking the extremes, it checks in each frame that neither layer sinks below its rest
  // position.
  const auto watch = [&](double ms) {
    Rise r;
    for (double end = rt().now_ms() + ms; rt().now_ms() < end;) {
      rt().step();
      r.head = std::min(r.head, c->head->y);
      r.back = std::min(r.back, c->back->y);
      EXPECT_LE(c->head->y, 0);
      EXPECT_LE(c->back->y, 0);
    }
    return r;
  };
  // Steps frames while `go` holds, at most a few cycles' time.
  const auto step_while = [&](const std::function<bool()>& go) {
    // The limit covers two of the longest cycles: a breath of 2 x 1500 ms and a rest of 750 ms
    // make 3750 ms each.
    for (double end = rt().now_ms() + 10000; go() && rt().now_ms() < end;) rt().step();
    // ASSERT leaves just this lambda, so the test goes on after a failure. It also needs a
    // function returning void, which one_breath is not.
    ASSERT_FALSE(go()) << "no end in sight";
  };
  // One breath from where the head is now until it rests again.
  const auto one_breath = [&] {
    Rise r;
    bool rose = false;
    // `rose` keeps the wait from ending during the rest before a breath. Called at rest, it waits
    // for the next rise and then for the return to 0; called in mid-breath, it ends when that
    // breath does.
    step_while([&] {
      r.head = std::min(r.head, c->head->y);
      r.back = std::min(r.back, c->back->y);
      rose = rose || c->head->y < 0;
      return !rose || c->head->y < 0;
    });
    return r;
  };
  // 8 s hold at least two full cycles, so both layers reach the top of a rise inside the window.
  Rise hair = watch(8000);
  EXPECT_DOUBLE_EQ(hair.head, -1);
  EXPECT_DOUBLE_EQ(hair.back, -1.5);

  // Switched while the head rises, the running breath keeps the amplitudes it started with.
  step_while([&] { return c->head->y < 0; });
  step_while([&] { return c->head->y == 0; });
  ASSERT_GT(c->head->y, -0.5);
  c->set_breathe_diff("end");
  Rise running = one_breath();
  EXPECT_DOUBLE_EQ(running.head, -1);
  EXPECT_DOUBLE_EQ(running.back, -1.5);
  Rise next = one_breath();
  EXPECT_DOUBLE_EQ(next.head, -0.5);
  EXPECT_DOUBLE_EQ(next.back, -1);
  Rise end = watch(8000);
  EXPECT_DOUBLE_EQ(end.head, -0.5);
  EXPECT_DOUBLE_EQ(end.back, -1);

  c->set_breathe_diff("sleep");
  // The fields hold positive amounts while the layers move to negative y: head_rise 0.5 belongs to
  // a peak of -0.5. These are the values measured for "end" above.
  EXPECT_EQ(c->back_rise, 1);
  EXPECT_EQ(c->head_rise, 0.5);
}

TEST_F(LibCharacterTest, BreathCycleRisesFallsAndRests) {
  auto c = make_character(1);
  ASSERT_TRUE(c);
  // From a fresh cycle: the head goes up linearly for d ms, down for d ms and rests until 2.5 d.
  std::vector<double> ys;
  // 400 frames are about 6.7 s, more than the longest cycle of 2.5 x 1500 = 3750 ms plus the
  // margins used below.
  for (int i = 0; i < 400; ++i) {
    rt().step();
    ys.push_back(c->head->y);
  }
  // min_element gives the first of equal minima, so a later cycle reaching the same height does
  // not move `top`. Index 0 holds the state after one frame, hence the + 1: a top at index 59
  // means d = 60 frames = 1000 ms.
  const auto top = std::min_element(ys.begin(), ys.end()) - ys.begin();
  const double d = (top + 1) * kFrame;
  EXPECT_GE(d, 800 - kFrame);
  EXPECT_LE(d, 1500 + kFrame);
  // Back at rest after 2 d, and resting until the next cycle starts at 2.5 d.
  const auto at = [&](double ms) { return ys[static_cast<std::size_t>(ms / kFrame) - 1]; };
  // For d = 1000 ms this looks near 2033, 2433 and 2567 ms: just after the fall, just before the
  // next rise and just after it has begun. The margins absorb phase ends that fall between frames.
  EXPECT_EQ(at(2 * d + 2 * kFrame), 0);
  EXPECT_EQ(at(2.5 * d - 4 * kFrame), 0);
  EXPECT_LT(at(2.5 * d + 4 * kFrame), 0);
}

TEST_F(LibCharacterTest, EyesSwapBetweenATargetAndTouchesAndReturnToRest) {
  auto surface = rt().newRect(&rt().stage(), 160, 240, 320, 480);
  // An invisible object is normally passed over by touches; isHitTestable keeps this one taking
  // them without drawing anything.
  surface->isVisible = false;
  surface->isHitTestable = true;
  auto c = make_character(4, surface);
  ASSERT_TRUE(c);
  auto glasses = rt().newRect(&rt().stage(), 300, 100, 20, 10);

  c->swap_eyes_target("target", glasses);
  // A target is followed frame by frame, so a move of the glasses reaches the pupils after the
  // next step.
  rt().step();
  for (const auto& eye : {c->eye_left, c->eye_right}) {
    const auto& black = *eye->pupil->black;
    EXPECT_NEAR(std::hypot(black.x, black.y), 2, 1e-9);
    EXPECT_GT(black.x, 0);
  }
  glasses->x = 0;
  glasses->y = 479;
  rt().step();
  EXPECT_LT(c->eye_left->pupil->black->x, 0);
  EXPECT_GT(c->eye_left->pupil->black->y, 0);

  c->swap_eyes_target("touch", surface);
  // The pupils glide back to their centres over about 100 ms, so the check waits that long and one
  // frame more.
  c->release_eyes();
  harness().advance(100 + kFrame);
  EXPECT_EQ(c->eye_left->pupil->black->x, 0);
  EXPECT_EQ(c->eye_left->pupil->black->y, 0);
  // The glasses move back to the side where they pulled the pupils to positive x before. If the
  // frame-by-frame following were still on, this step would show it.
  glasses->x = 300;
  rt().step();
  EXPECT_EQ(c->eye_left->pupil->black->x, 0);  // the glasses no longer count

  engine::TouchEvent touch;
  touch.phase = engine::TouchPhase::Began;
  touch.x = 310;
  touch.y = 10;
  // The event goes straight to the surface without a hit test, and the result false lets the touch
  // travel on to other objects.
  EXPECT_FALSE(surface->dispatch_touch(touch));  // the eyes never claim the touch
  EXPECT_GT(c->eye_right->pupil->black->x, 0);
  EXPECT_LT(c->eye_right->pupil->black->y, 0);
}

TEST_F(LibCharacterTest, RemoveHairLeavesTheCharacterBald) {
  auto c = make_character(1);
  ASSERT_TRUE(c);
  // A copy, since remove_hair empties the array; the strands must stay reachable to check that
  // each one and its wet picture left the display.
  const auto strands = c->hair_array;
  c->remove_hair();
  EXPECT_TRUE(c->hair_array.empty());
  for (const auto& s : strands) {
    EXPECT_FALSE(s->is_live());
    EXPECT_FALSE(s->wet_image->is_live());
  }
  EXPECT_EQ(c->hair_group->numChildren(), 0);
  EXPECT_EQ(c->hair_back_group->numChildren(), 0);
  EXPECT_TRUE(c->group->is_live());
  EXPECT_TRUE(c->item_object("head_normal")->is_live());
  harness().advance(12000);  // it lives on without hair
  EXPECT_TRUE(c->group->is_live());
}

TEST_F(LibCharacterTest, DestroyStopsEverythingEvenDuringABlink) {
  auto surface = rt().newRect(&rt().stage(), 160, 240, 320, 480);
  surface->isHitTestable = true;
  surface->isVisible = false;
  auto c = make_character(3, surface);
  ASSERT_TRUE(c);
  EXPECT_TRUE(surface->has_touch_listeners());
  // Held separately so that the pupil can still be examined after the character is destroyed.
  const auto pupil = c->eye_left->pupil;
  c->set_character_expression("happy", 500);
  c->blink();
  std::vector<engine::TimerId> running;
  // The eyes keep timers of their own, so all three owners are searched. The casts give the list a
  // single element type.
  for (const auto* owner : {static_cast<app::SceneObject*>(c.get()), static_cast<app::SceneObject*>(c->eye_left.get()),
                            static_cast<app::SceneObject*>(c->eye_right.get())})
    for (const auto& [name, id] : owner->timers)
      if (rt().timers().active(id)) running.push_back(id);
  ASSERT_GE(running.size(), 5u);  // expression, breath, blink loop and both eyes' blinks
  std::vector<engine::TweenId> tweens;
  for (const auto& [name, id] : c->transitions) tweens.push_back(id);
  ASSERT_EQ(tweens.size(), 2u);

  c->remove_hair();
  c->destroy();
  EXPECT_FALSE(surface->has_touch_listeners());
  EXPECT_FALSE(c->group->is_live());
  EXPECT_FALSE(pupil->is_live());
  for (auto id : running) EXPECT_FALSE(rt().timers().active(id));
  for (auto id : tweens) EXPECT_FALSE(rt().transitions().active(id));
  // Far longer than the 500 ms given to "happy", so a surviving expression timer would have set
  // "normal" by now.
  harness().advance(20000);
  EXPECT_EQ(c->current_expression, "happy");  // no timer reached it
  engine::TouchEvent touch;
  touch.phase = engine::TouchPhase::Began;
  touch.x = 0;
  touch.y = 0;
  // A touch in this corner pulls the pupils to negative x while the eyes listen, so x = 0 shows
  // that none of them received it.
  surface->dispatch_touch(touch);
  EXPECT_EQ(pupil->black->x, 0);
}

TEST_F(LibCharacterTest, ADroppedCharacterRunsNoneOfItsTimersOrTransitions) {
  // The ids live outside the block because they are checked once the character is gone.
  std::vector<engine::TimerId> timers;
  std::vector<engine::TweenId> tweens;
  {
    auto c = make_character(2, nullptr);
    ASSERT_TRUE(c);
    c->set_character_expression("happy", 500);
    c->blink();
    for (const auto* owner : {static_cast<app::SceneObject*>(c.get()), static_cast<app::SceneObject*>(c->eye_left.get()),
                              static_cast<app::SceneObject*>(c->eye_right.get())}) {
      for (const auto& [name, id] : owner->timers) timers.push_back(id);
      for (const auto& [name, id] : owner->transitions) tweens.push_back(id);
    }
    ASSERT_GE(timers.size(), 5u);
    ASSERT_FALSE(tweens.empty());
    c->remove_hair();
    // The eyes are let go and the group is taken off the stage by hand, so the end of the block
    // drops the character itself and its destructor has to stop what still runs.
    c->eye_left.reset();
    c->eye_right.reset();
    c->group->removeSelf();
  }  // dropped without destroy()
  for (auto id : timers) EXPECT_FALSE(rt().timers().active(id));
  for (auto id : tweens) EXPECT_FALSE(rt().transitions().active(id));
  harness().advance(20000);  // under the sanitizer: nothing reaches the freed character
}

}  // namespace
