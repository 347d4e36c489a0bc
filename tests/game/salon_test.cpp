// The salon scene: what a visit opens with, its timing, its buttons by build, and that leaving it
// leaves nothing running and nothing of the styling behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/mathlib.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/particles.hpp"
#include "engine/scenes.hpp"
#include "engine/timers.hpp"
#include "game/showcase.hpp"
#include "game/tool_selection.hpp"
#include "tests/game/salon_fixture.hpp"
#include "tests/support/audio_log.hpp"

namespace salon_test {
namespace {

// The 640x960 screen shows exactly the 320x480 content: the character stands at (160, 320).
constexpr double kCx = 160, kCy = 320;

// Each case calls enter again, which puts a new Harness in place of the last one, so nothing
// carries over from one character to the next. References such as s must be fetched again after
// every enter.
TEST_F(SalonTest, OpensWithTheChosenCharacterInTheStylingView) {
  struct Case {
    int id;
    std::size_t strands;
    double face_y1;
    engine::Point glasses;  // the closed-eyes picture's place, moved a little
  };
  // The face rectangle always ends at y 255 (320 - 65), so face_y1 sets its height: character 1
  // starts at 190 and gets 65 units, characters 2 and 3 start at 180 and get 75, character 4
  // starts at 185 and gets 70.
  const Case cases[] = {
      {1, 164, kCy - 130, {0.5, -121}},
      {2, 155, kCy - 140, {0, -124}},
      {3, 164, kCy - 140, {0, -124}},
      {4, 165, kCy - 135, {0, -128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    enter(c.id);
    game::Salon& s = salon();
    ASSERT_TRUE(s.character);
    EXPECT_EQ(s.character->id, c.id);
    EXPECT_EQ(s.character->hair_array.size(), c.strands);
    EXPECT_EQ(s.character->group->parent(), s.character_group.get());
    EXPECT_DOUBLE_EQ(s.character_group->x, kCx);
    EXPECT_DOUBLE_EQ(s.character_group->y, kCy);
    EXPECT_DOUBLE_EQ(s.character_group->xScale, 0.85);
    EXPECT_DOUBLE_EQ(s.character_group->yScale, 0.85);
    ASSERT_TRUE(s.face_rect);
    EXPECT_DOUBLE_EQ(s.face_rect->y1, c.face_y1);
    EXPECT_DOUBLE_EQ(s.face_rect->y2, kCy - 65);
    EXPECT_DOUBLE_EQ(s.glasses_point.x, c.glasses.x);
    EXPECT_DOUBLE_EQ(s.glasses_point.y, c.glasses.y);

    EXPECT_TRUE(s.next_button->isVisible);
    EXPECT_TRUE(s.home_button->isVisible);
    EXPECT_FALSE(s.back_button->isVisible);
    EXPECT_FALSE(s.photo_button->isVisible);
    EXPECT_TRUE(s.navigator_group->isVisible);
    EXPECT_EQ(nav().shelf_page, 0);
    // Some slots, such as the glasses at count 20, have no glow at all, so the pointer is tested
    // before its visibility.
    for (const auto& slot : nav().slots) EXPECT_FALSE(slot->glow && slot->glow->isVisible);

    // The bubble layer rides on top of the head; the touch surface lies in front of everything.
    EXPECT_EQ(s.bubble_group->parent(), s.character->head.get());
    // Children are numbered from 1 and drawn in that order, so the child at numChildren() is the
    // frontmost one. The stage check below relies on the same rule.
    EXPECT_EQ(s.character->head->child(s.character->head->numChildren()), s.bubble_group);
    EXPECT_DOUBLE_EQ(s.bubble_group->x, -kCx);
    EXPECT_DOUBLE_EQ(s.bubble_group->y, -360);
    EXPECT_EQ(h->rt().stage().child(h->rt().stage().numChildren()), s.eyes_rect);
    EXPECT_FALSE(s.eyes_rect->isVisible);
    // Being hit-testable lets eyes_rect receive touches although it is never drawn; with isVisible
    // false alone it would get none.
    EXPECT_TRUE(s.eyes_rect->isHitTestable);
  }
}

// enter is not used here because it runs the clock for 400 ms after the scene change. The strands
// are read straight after goto_scene, so the scene has to be built by the time that call returns.
TEST_F(SalonTest, StrandsAreLayeredByNearnessToTheSortPoint) {
  // Looked at right after the build, before the first breath moves the head.
  h = std::make_unique<Harness>();
  h->advance(400);
  h->rt().scenes().goto_scene("game");
  const auto& hair = character().hair_array;
  ASSERT_FALSE(hair.empty());
  for (std::size_t i = 0; i < hair.size(); ++i) {
    SCOPED_TRACE(i);
    const double expected = app::mathlib::lengthOf(salon().sort_point, game::pivot_point(*hair[i]));
    EXPECT_NEAR(hair[i]->distance, expected, 1e-6);
    // The index is the strand's rank by distance, counted from 1: hair[0], the nearest, has index
    // 1. Equal distances are allowed, hence the LE below.
    EXPECT_EQ(hair[i]->index, static_cast<int>(i) + 1);
    if (i > 0) {
      EXPECT_LE(hair[i - 1]->distance, hair[i]->distance);
    }
  }
  // Within a group the nearer strand is drawn in front.
  for (std::size_t i = 1; i < hair.size(); ++i) {
    // The search runs from the nearest strand outwards and stops at the first one with the same
    // parent, so each strand is compared with the nearest strand of its group. A higher index_of
    // means drawn later, thus in front.
    for (std::size_t j = 0; j < i; ++j) {
      auto* group = hair[i]->parent();
      if (hair[j]->parent() != group) continue;
      EXPECT_GT(group->index_of(hair[j].get()), group->index_of(hair[i].get()));
      break;
    }
  }
  EXPECT_DOUBLE_EQ(salon().sort_point.x, kCx - 50);
  EXPECT_DOUBLE_EQ(salon().sort_point.y, kCy - 250);
}

// Times add up from the scene change inside enter: 400 + 1000 = 1400 ms is still dark, 1550 ms is
// partway through the fade, and by 1850 ms the light must be fully on.
TEST_F(SalonTest, TheLightComesOnOneAndAHalfSecondsAfterEntering) {
  enter(4);  // 400 ms after the salon was built
  const auto light = h->find("bg_light");
  ASSERT_TRUE(light);
  h->advance(1000);
  EXPECT_DOUBLE_EQ(light->alpha, 0);
  h->advance(150);  // 1.55 s: fading in
  EXPECT_GT(light->alpha, 0);
  EXPECT_LT(light->alpha, 1);
  h->advance(300);
  EXPECT_DOUBLE_EQ(light->alpha, 1);
}

TEST_F(SalonTest, ButtonsSitInTheCornersOfEachBuild) {
  struct Case {
    const char* target;
    double top;  // the top buttons' y: the margin, plus the banner room of builds that show ads
    // On windows the photo button takes the same place as Next, (285, 45). They do not collide
    // because styling shows only Next and the showcase shows only the photo button.
    double photo_y;
  };
  const Case cases[] = {
      {"play", 45, 445},
      {"itunes", 95, 445},
      {"amazon", 45, 445},
      {"windows", 45, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    HarnessOptions options;
    options.target = c.target;
    enter(4, options);
    const game::Salon& s = salon();
    EXPECT_DOUBLE_EQ(s.next_button->x, 285);
    EXPECT_DOUBLE_EQ(s.next_button->y, c.top);
    EXPECT_DOUBLE_EQ(s.home_button->x, 35);
    EXPECT_DOUBLE_EQ(s.home_button->y, c.top);
    EXPECT_DOUBLE_EQ(s.back_button->x, 35);
    EXPECT_DOUBLE_EQ(s.back_button->y, 445);
    EXPECT_DOUBLE_EQ(s.photo_button->x, 285);
    EXPECT_DOUBLE_EQ(s.photo_button->y, c.photo_y);
    // The target is made a std::string so that the text is compared; comparing two const char
    // pointers would compare addresses.
    EXPECT_EQ(s.windows, std::string(c.target) == "windows");
    // Each button lies under the ones made before it.
    const auto& layer = *s.interface_group;
    EXPECT_EQ(layer.child(1), s.photo_button);
    EXPECT_EQ(layer.child(4), s.next_button);
  }
}

TEST_F(SalonTest, ReportsTheScreenWhenShown) {
  enter(4);
  const auto* analytics = h->app().utils->firebase_analytics();
  ASSERT_TRUE(analytics);
  // The log is searched as a whole because other calls, such as those from the menu, may have been
  // recorded before this one.
  const auto& sent = analytics->sent();
  const bool reported = std::any_of(sent.begin(), sent.end(), [](const engine::Value& v) {
    return v["call"].asString() == "setScreenName" && v["screen"].asString() == "game";
  });
  EXPECT_TRUE(reported);
}

TEST_F(SalonTest, HomeLeavesForTheMenuAndNothingOfTheSalonRunsOn) {
  enter(4);
  bool fired = false;
  // The timer is filed under a name in the salon's own table, so only the salon's cleanup can
  // cancel it. Its 1600 ms end well within the 400 + 3000 ms that the test waits after tapping
  // Home, so a timer left running would set fired.
  salon().salon_root->timers["tool_shake"] = h->rt().timers().after(1600, [&fired](int) { fired = true; }, 0);
  // What the salon's own records hold; services that outlive scenes keep their timers.
  std::vector<engine::TimerId> timers;
  std::vector<engine::TweenId> tweens;
  // Either field can hold a timer or a tween, so the kind of the running entry, not the field's
  // name, decides which list its id joins.
  const auto held = [&](const app::Animated& record) {
    for (const char* field : {"transition", "timer"}) {
      if (const auto running = record.held(field)) {
        if (running->kind == app::Running::Kind::timer)
          timers.push_back(running->timer_id);
        else
          tweens.push_back(running->tween);
      }
    }
  };
  const auto owned = [&](const app::SceneObject& object) {
    for (const auto& [name, id] : object.timers) timers.push_back(id);
    for (const auto& [name, id] : object.transitions) tweens.push_back(id);
    held(object);
  };
  const game::Salon& s = salon();
  // These raw pointers are valid only while the salon lives. The ids are copied out of the objects
  // now, so they can still be checked after the scene is gone.
  const std::vector<const app::SceneObject*> objects{s.salon_root.get(),         s.current_scene.get(),
                                                     s.character.get(),          s.character->eye_left.get(),
                                                     s.character->eye_right.get(), s.navigator.get()};
  for (const app::SceneObject* object : objects) owned(*object);
  for (const auto& slot : nav().slots) held(*slot);
  held(*nav().layers.at("navigator_layer"));
  const auto timer_runs = [this](engine::TimerId id) { return h->rt().timers().active(id); };
  const auto tween_runs = [this](engine::TweenId id) { return h->rt().transitions().active(id); };
  // At least one timer and one tween must be running here, or the checks after leaving would pass
  // without proving anything.
  ASSERT_TRUE(std::any_of(timers.begin(), timers.end(), timer_runs));
  ASSERT_TRUE(std::any_of(tweens.begin(), tweens.end(), tween_runs));

  // The centre of the Home button in builds without banner room.
  h->tap(35, 45);
  h->advance(400);
  EXPECT_EQ(h->scene(), "menu");
  EXPECT_EQ(h->rt().scenes().find("game"), nullptr);
  EXPECT_EQ(h->find("eyes_rect"), nullptr);
  EXPECT_EQ(h->find("navigator_layer"), nullptr);
  EXPECT_FALSE(h->rt().particles().auto_updating());
  for (auto id : timers) EXPECT_FALSE(timer_runs(id)) << id.slot;
  for (auto id : tweens) EXPECT_FALSE(tween_runs(id)) << id.slot;
  h->advance(3000);
  EXPECT_FALSE(fired);
}

TEST_F(SalonTest, ALoopingToolSoundFadesOnceTheSalonIsGone) {
  enter(4);
  const auto channel = h->app().sounds->play_sound("button_sound", std::nullopt, -1);
  ASSERT_TRUE(channel);
  salon().tool_channel = channel;
  auto& audio = h->rt().audio();
  // The log is emptied so that a fade found later can only come from leaving the salon.
  audio.clear_calls();

  h->tap(35, 45);
  h->advance(100);  // the scene change is under way: the sound plays on
  EXPECT_TRUE(audio.is_playing(*channel));
  h->advance(300);
  ASSERT_EQ(h->scene(), "menu");
  EXPECT_TRUE(testing_support::faded(audio, *channel));
  h->advance(250);
  EXPECT_FALSE(audio.is_playing(*channel));
}

TEST_F(SalonTest, ASecondVisitShowsFreshHairAndAFreshShelf) {
  enter(4);
  using Pose = std::tuple<double, double, double, double, double, int>;
  // The poses are sorted so that the comparison does not depend on the order of the strands.
  // Doubles are compared exactly, so both snapshots are taken at the same age, 400 ms after
  // entering.
  const auto poses = [this] {
    std::vector<Pose> out;
    for (const auto& s : character().hair_array)
      out.emplace_back(s->x, s->y, s->rotation, s->xScale, s->yScale, s->colorIndex);
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto fresh = poses();

  // Scale, rotation and colour are all changed, so any strand state kept from the first visit
  // would show up in the second snapshot.
  for (const auto& s : character().hair_array) {
    s->yScale = 0.2;
    s->rotation += 30;
    s->colorIndex = 1;
  }
  // A swipe of 100 units to the left below the slots turns one page; the 350 ms wait outlasts the
  // 300 ms move, after which shelf_page counts.
  h->drag({{250, 478}, {200, 478}, {150, 478}});
  h->advance(350);
  h->tap(125, 440);  // the scissors on the second page
  ASSERT_EQ(nav().shelf_page, 1);
  ASSERT_TRUE(slot(6).glow->isVisible);

  h->tap(35, 45);
  h->advance(400);
  ASSERT_EQ(h->scene(), "menu");
  // go_to_salon keeps the running game, whereas enter would start a new one and hide anything that
  // survived the first visit.
  go_to_salon(4);
  EXPECT_EQ(poses(), fresh);
  EXPECT_EQ(nav().shelf_page, 0);
  EXPECT_DOUBLE_EQ(nav().navigator_layer->x, 0);
  for (const auto& slot : nav().slots) EXPECT_FALSE(slot->glow && slot->glow->isVisible);
}

TEST_F(SalonTest, EachReactionIsDrawnWithItsOwnShares) {
  // Shares of each outcome over many builds. The runtime is seeded, so the counts are the same on every
  // run; the tolerance is over four standard deviations of 3000 draws, so another seed passes as well,
  // while a swapped or inverted rule misses by a third or more.
  using Shares = std::map<std::string, double>;
  constexpr double third = 1.0 / 3, two_thirds = 2.0 / 3;
  struct Case {
    int id;
    Shares scissors, trimmer, grow;
  };
  // Only scissors, trimmer and grow differ between these two characters; the other four fields are
  // expected to have the same shares for both.
  const Case cases[] = {
      {1, {{"sad", two_thirds}, {"happy", third}}, {{"sad", 1}}, {{"surprise", two_thirds}, {"happy", third}}},
      {4, {{"happy", two_thirds}, {"sad", third}}, {{"happy", 0.5}, {"sad", 0.5}},
       {{"surprise", two_thirds}, {"sad", third}}},
  };
  constexpr int kDraws = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    enter(c.id);
    std::map<std::string, std::map<std::string, int>> counts;  // field, outcome
    for (int i = 0; i < kDraws; ++i) {
      game::choose_expressions(salon(), c.id);
      const auto& ch = character();
      ++counts["shampoo"][ch.shampoo_expression];
      ++counts["shower"][ch.shower_expression];
      ++counts["scissors"][ch.scissors_expression];
      ++counts["trimmer"][ch.trimmer_expression];
      ++counts["grow"][ch.grow_expression];
      ++counts["change"][ch.change_expression];
      ++counts["color"][ch.color_expression];
    }
    const std::map<std::string, Shares> want{
        {"shampoo", {{"happy", two_thirds}, {"surprise", third}}},
        {"shower", {{"happy", 0.3}, {"surprise", 0.1}, {"sad", 0.6}}},
        {"scissors", c.scissors},
        {"trimmer", c.trimmer},
        {"grow", c.grow},
        {"change", {{"happy", two_thirds}, {"surprise", third}}},
        {"color", {{"surprise", two_thirds}, {"happy", third}}},
    };
    // Two passes are needed. The first rejects outcomes that are not listed. The second walks the
    // listed ones, where counts[field][outcome] gives 0 for one never drawn: a missing "surprise"
    // of the shower would be off by 0.1 and fail.
    for (const auto& [field, shares] : want) {
      SCOPED_TRACE(field);
      for (const auto& [outcome, n] : counts[field])
        EXPECT_TRUE(shares.contains(outcome)) << outcome << " is no outcome of this field";
      // The spread is widest at a share of 0.5: sqrt(0.25 / 3000) is about 0.0091, so 0.04 is some
      // 4.4 standard deviations.
      for (const auto& [outcome, share] : shares)
        EXPECT_NEAR(static_cast<double>(counts[field][outcome]) / kDraws, share, 0.04) << outcome;
    }
  }
}

}  // namespace
TEST_F(SalonTest, ADroppedSalonRunsNothingItStarted) {
  enter(2);
  // A second salon of its own, dropped without cleanup while its tools, photo and fades run.
  auto other = std::make_unique<game::Salon>(h->app());
  // No scene owns this salon, so the test gives it a view on the stage itself. The salon opened by
  // enter stays alive beside it.
  other->view = h->rt().newGroup(&h->rt().stage());
  game::build_salon(*other);
  game::Salon& s = *other;
  game::select_tool(s, *s.navigator->slot(5));
  game::take_photo(s);
  // The lambda is called on the spot to build the approved event that the permission handler
  // receives.
  game::on_storage_permission(s, [] {
    engine::Value event(Json::objectValue);
    event["status"] = "approved";
    return event;
  }());
  h->advance(100);
  std::vector<engine::TimerId> timers;
  std::vector<engine::TweenId> tweens;
  for (const auto& [name, id] : s.salon_root->timers) timers.push_back(id);
  for (const auto& [name, id] : s.salon_root->transitions) tweens.push_back(id);
  // The photo retry is held in a member of its own, outside the tables of salon_root, so its id is
  // added by hand.
  timers.push_back(s.photo_retry.get());
  ASSERT_TRUE(std::any_of(timers.begin(), timers.end(), [this](auto id) { return h->rt().timers().active(id); }));
  // From here s dangles; only the copied ids may be used. Destroying the salon must by itself
  // cancel what it started, as no scene cleanup runs for it.
  other.reset();
  for (auto id : timers) EXPECT_FALSE(h->rt().timers().active(id)) << id.slot;
  for (auto id : tweens) EXPECT_FALSE(h->rt().transitions().active(id)) << id.slot;
  h->drag({{120, 200}, {160, 210}, {200, 220}});  // over where its strands and eyes_rect were
  h->advance(5000);  // under the sanitizer: no callback reaches the freed salon
  EXPECT_EQ(h->scene(), "game");
}

}  // namespace salon_test
