// The salon scene: what a visit opens with, its timing, its buttons by build, and that leaving it
// leaves nothing running and nothing of the styling behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/mathlib.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/particles.hpp"
#include "tests/game/salon_fixture.hpp"

namespace salon_test {
namespace {

// The 640x960 screen shows exactly the 320x480 content: the character stands at (160, 320).
constexpr double kCx = 160, kCy = 320;

TEST_F(SalonTest, OpensWithTheChosenCharacterInTheStylingView) {
  struct Case {
    int id;
    std::size_t strands;
    double face_y1;
    engine::Point glasses;  // the closed-eyes picture's place, moved a little
  };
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
    for (const auto& slot : nav().slots) EXPECT_FALSE(slot->glow && slot->glow->isVisible);

    // The bubble layer rides on top of the head; the touch surface lies in front of everything.
    EXPECT_EQ(s.bubble_group->parent(), s.character->head.get());
    EXPECT_EQ(s.character->head->child(s.character->head->numChildren()), s.bubble_group);
    EXPECT_DOUBLE_EQ(s.bubble_group->x, -kCx);
    EXPECT_DOUBLE_EQ(s.bubble_group->y, -360);
    EXPECT_EQ(h->rt().stage().child(h->rt().stage().numChildren()), s.eyes_rect);
    EXPECT_FALSE(s.eyes_rect->isVisible);
    EXPECT_TRUE(s.eyes_rect->isHitTestable);
  }
}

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
    EXPECT_EQ(hair[i]->index, static_cast<int>(i) + 1);
    if (i > 0) {
      EXPECT_LE(hair[i - 1]->distance, hair[i]->distance);
    }
  }
  // Within a group the nearer strand is drawn in front.
  for (std::size_t i = 1; i < hair.size(); ++i) {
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
  const auto& sent = analytics->sent();
  const bool reported = std::any_of(sent.begin(), sent.end(), [](const engine::Value& v) {
    return v["call"].asString() == "setScreenName" && v["screen"].asString() == "game";
  });
  EXPECT_TRUE(reported);
}

TEST_F(SalonTest, HomeLeavesForTheMenuAndNothingOfTheSalonRunsOn) {
  enter(4);
  bool fired = false;
  salon().salon_root->timers["tool_shake"] = h->rt().timers().after(1600, [&fired](int) { fired = true; }, 0);
  std::vector<engine::TimerId> timers;
  for (const auto& t : h->rt().timers().list()) timers.push_back(t.id);
  std::vector<engine::TweenId> tweens;
  for (const auto& [name, id] : character().transitions) tweens.push_back(id);
  ASSERT_FALSE(timers.empty());
  ASSERT_FALSE(tweens.empty());

  h->tap(35, 45);
  h->advance(400);
  EXPECT_EQ(h->scene(), "menu");
  EXPECT_EQ(h->rt().scenes().find("game"), nullptr);
  EXPECT_EQ(h->find("eyes_rect"), nullptr);
  EXPECT_EQ(h->find("navigator_layer"), nullptr);
  EXPECT_FALSE(h->rt().particles().auto_updating());
  for (auto id : timers) EXPECT_FALSE(h->rt().timers().active(id)) << id;
  for (auto id : tweens) EXPECT_FALSE(h->rt().transitions().active(id)) << id;
  h->advance(3000);
  EXPECT_FALSE(fired);
}

TEST_F(SalonTest, ALoopingToolSoundFadesOnceTheSalonIsGone) {
  enter(4);
  const auto channel = h->app().sounds->play_sound("button_sound", std::nullopt, -1);
  ASSERT_TRUE(channel);
  salon().tool_channel = channel;
  auto& audio = h->rt().audio();
  audio.clear_calls();

  h->tap(35, 45);
  h->advance(100);  // the scene change is under way: the sound plays on
  EXPECT_TRUE(audio.is_playing(*channel));
  h->advance(300);
  ASSERT_EQ(h->scene(), "menu");
  const auto& calls = audio.calls();
  const bool faded = std::any_of(calls.begin(), calls.end(), [&](const engine::AudioCall& call) {
    return call.op == engine::AudioOp::FadeOut && call.channel == *channel && call.ms == 200;
  });
  EXPECT_TRUE(faded);
  h->advance(250);
  EXPECT_FALSE(audio.is_playing(*channel));
}

TEST_F(SalonTest, ASecondVisitShowsFreshHairAndAFreshShelf) {
  enter(4);
  using Pose = std::tuple<double, double, double, double, double, int>;
  const auto poses = [this] {
    std::vector<Pose> out;
    for (const auto& s : character().hair_array)
      out.emplace_back(s->x, s->y, s->rotation, s->xScale, s->yScale, s->colorIndex);
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto fresh = poses();

  for (const auto& s : character().hair_array) {
    s->yScale = 0.2;
    s->rotation += 30;
    s->colorIndex = 1;
  }
  h->drag({{250, 478}, {200, 478}, {150, 478}});
  h->advance(350);
  h->tap(125, 440);  // the scissors on the second page
  ASSERT_EQ(nav().shelf_page, 1);
  ASSERT_TRUE(slot(6).glow->isVisible);

  h->tap(35, 45);
  h->advance(400);
  ASSERT_EQ(h->scene(), "menu");
  go_to_salon(4);
  EXPECT_EQ(poses(), fresh);
  EXPECT_EQ(nav().shelf_page, 0);
  EXPECT_DOUBLE_EQ(nav().navigator_layer->x, 0);
  for (const auto& slot : nav().slots) EXPECT_FALSE(slot->glow && slot->glow->isVisible);
}

TEST_F(SalonTest, EachReactionIsDrawnFromItsOwnChoices) {
  using Choices = std::set<std::string>;
  struct Case {
    int id;
    Choices scissors, trimmer, grow;
  };
  const Case cases[] = {
      {1, {"happy", "sad"}, {"sad"}, {"surprise", "happy"}},
      {4, {"happy", "sad"}, {"happy", "sad"}, {"surprise", "sad"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    enter(c.id);
    std::set<std::string> shampoo, shower, scissors, trimmer, grow, change, color;
    for (int i = 0; i < 200; ++i) {
      game::choose_expressions(salon(), c.id);
      const auto& ch = character();
      shampoo.insert(ch.shampoo_expression);
      shower.insert(ch.shower_expression);
      scissors.insert(ch.scissors_expression);
      trimmer.insert(ch.trimmer_expression);
      grow.insert(ch.grow_expression);
      change.insert(ch.change_expression);
      color.insert(ch.color_expression);
    }
    EXPECT_EQ(shampoo, (Choices{"happy", "surprise"}));
    EXPECT_EQ(shower, (Choices{"happy", "surprise", "sad"}));
    EXPECT_EQ(scissors, c.scissors);
    EXPECT_EQ(trimmer, c.trimmer);
    EXPECT_EQ(grow, c.grow);
    EXPECT_EQ(change, (Choices{"happy", "surprise"}));
    EXPECT_EQ(color, (Choices{"happy", "surprise"}));
  }
}

}  // namespace
}  // namespace salon_test
