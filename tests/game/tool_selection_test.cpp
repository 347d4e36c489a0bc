// Selecting tools: the slot's glow, lift and rocking, the handlers each tool puts on the strands and
// on eyes_rect, what it prepares, and how another tool, a page turn or a glasses tap takes it off.
#include <gtest/gtest.h>

#include <string>

#include "app/sounds.hpp"
#include "engine/audio.hpp"
#include "engine/particles.hpp"
#include "game/bubble_particles.hpp"
#include "game/effects.hpp"
#include "game/glasses.hpp"
#include "game/tool_selection.hpp"
#include "tests/game/tools_fixture.hpp"

namespace salon_test {
namespace {

using engine::Point;

// Every test starts in a salon with character 2. The helpers look at the two places a tool can
// leave handlers: the strands, read directly, and eyes_rect, read through tools().eyes_listener or
// by touching it. Most checks pair a tool being put on with the same probe after it is taken off.
class ToolSelectionTest : public ToolsTest {
 protected:
  void SetUp() override { enter(2); }

  // This is not the opposite of strands_quiet(): when only some strands have handlers, both return
  // false. A strand counts only if its recorded listener and its real touch listeners are both
  // there.
  bool strands_listening() {
    for (const auto& s : character().hair_array)
      if (!s->listener || !s->has_touch_listeners()) return false;
    return true;
  }
  bool strands_quiet() {
    for (const auto& s : character().hair_array)
      if (s->listener || s->has_touch_listeners()) return false;
    return true;
  }
  // Whether the comb still works on eyes_rect: each of its passes starts the comb's pause.
  bool eyes_rect_combs() {
    // The pause is read while the finger is still down. The wait after lifting gives it time to
    // end, so a later call does not take an old pause for a new one.
    down({160, 100});
    const bool combs = game::pause_running(salon(), game::ToolPause::comb_delay);
    up({160, 100});
    h->advance(50);
    return combs;
  }
  bool any_glow() {
    for (const auto& s : nav().slots)
      if (s->glow && s->glow->isVisible) return true;
    return false;
  }
  // A looping sound recorded as the tool's, as the wand and the dryer leave it.
  int tool_sound() {
    // The -1 makes the sound loop, so it cannot end by itself and look as if the tool's removal
    // stopped it. Clearing the log afterwards means faded() sees only what happens from here on.
    const auto channel = h->app().sounds->play_sound("shower", std::nullopt, -1);
    EXPECT_TRUE(channel);
    salon().tool_channel = channel;
    audio().clear_calls();
    return *channel;
  }
};

TEST_F(ToolSelectionTest, NoToolIsActiveWhenTheSalonOpens) {
  EXPECT_FALSE(any_glow());
  EXPECT_TRUE(strands_quiet());
  EXPECT_FALSE(tools().eyes_listener);
}

TEST_F(ToolSelectionTest, EachToolPutsItsHandlersWhereTheyBelong) {
  struct Case {
    int count;
    // Whether the tool is expected to listen on the strands, and whether on eyes_rect.
    bool on_strands, on_eyes_rect;
  };
  const Case cases[] = {
      {kShampoo, true, false}, {kShower, false, true}, {kTowel, true, true}, {kDryer, false, true},
      {kComb, true, true},     {kScissors, true, true}, {kShaver, true, true}, {kMagic, true, false},
      {kIron, true, false},    {kFirstSpray, true, true},
  };
  // All cases run in one salon, so each pick must also take off the handlers of the tool before.
  // The shower, for example, follows the shampoo and has to leave the strands quiet.
  for (const Case& c : cases) {
    SCOPED_TRACE(slot(c.count).type);
    pick(c.count);
    EXPECT_TRUE(glowing(c.count));
    EXPECT_EQ(strands_listening(), c.on_strands);
    // A false strands_listening() only says that at least one strand lacks a handler, so the
    // absence of handlers on all of them is checked separately.
    if (!c.on_strands) {
      EXPECT_TRUE(strands_quiet());
    }
    EXPECT_EQ(static_cast<bool>(tools().eyes_listener), c.on_eyes_rect);
  }
}

TEST_F(ToolSelectionTest, TheSelectedSlotGlowsLiftsAndRocks) {
  // The slot is tapped here without pick(), which would let 350 ms pass before the first checks.
  // The log is cleared after the page turn, so the click found below comes from the tap.
  to_page(page_of(kComb));
  const Point p = on_screen(slot(kComb));
  audio().clear_calls();
  h->tap(p.x, p.y);
  EXPECT_TRUE(glowing(kComb));
  EXPECT_FALSE(slot(kComb).shadow->isVisible);
  bool clicked = false;
  for (const auto& call : audio().calls())
    clicked = clicked || (call.op == engine::AudioOp::Play && call.file.stem() == "button");
  EXPECT_TRUE(clicked);

  h->advance(350);
  // y grows downwards, so the lift of 12 is subtracted.
  EXPECT_DOUBLE_EQ(slot(kComb).display->y, slot(kComb).original_y - 12);
  h->advance(1200);  // 1.55 s after the selection: not rocking yet
  EXPECT_DOUBLE_EQ(slot(kComb).display->rotation, 0);
  EXPECT_DOUBLE_EQ(slot(kComb).glow->xScale, 1);
  h->advance(850);  // 2.4 s: the first swing to -5 has ended
  EXPECT_NEAR(slot(kComb).display->rotation, -5, 0.3);
  EXPECT_GT(slot(kComb).glow->xScale, 1);  // swelling since 2 s
  h->advance(650);  // 3.05 s: swinging back towards 5, the glow at its largest
  EXPECT_GT(slot(kComb).display->rotation, 0);
  EXPECT_NEAR(slot(kComb).glow->xScale, 1.1, 0.01);
}

TEST_F(ToolSelectionTest, APressOnTheSelectedToolKeepsItsRocking) {
  pick(kComb);  // selected 350 ms ago
  const Point p = on_screen(slot(kComb));
  h->advance(650);
  h->tap(p.x, p.y);  // at 1 s: nothing new, so the rocking still starts at 1.6 s
  h->advance(1000);
  // This is 2 s after the selection, 0.4 s into a rocking that began at 1.6 s. Had the second tap
  // restarted the wait, rocking would begin only at 2.6 s and the rotation would still be 0.
  EXPECT_LT(slot(kComb).display->rotation, -1);
}

TEST_F(ToolSelectionTest, AnotherToolTakesTheFirstOff) {
  pick(kShampoo);
  ASSERT_TRUE(particles().get_emitter(game::bubble_particles::BubbleEmitter));
  pick(kComb);
  EXPECT_FALSE(particles().get_emitter(game::bubble_particles::BubbleEmitter));  // its effect went with it
  // The sound is recorded while the comb is active, so it is the comb's removal that has to fade
  // it and clear tool_channel.
  const int channel = tool_sound();
  pick(kScissors);
  EXPECT_FALSE(glowing(kComb));
  EXPECT_TRUE(glowing(kScissors));
  EXPECT_TRUE(faded(channel));
  EXPECT_FALSE(salon().tool_channel);
  ASSERT_TRUE(particles().get_emitter(game::HairCutEmmiter));
  EXPECT_EQ(particles().get_emitter(game::HairCutEmmiter)->parent(), salon().effects_group.get());

  // The comb's handlers are gone: a touch low on a strand cuts it and grabs nothing.
  game::hair_strand& s = left_strand();
  // yScale serves as the strand's length: a cut lowers it, already on the press.
  const double length = s.yScale;
  const Point low = along(s, screen_length(s) * 0.6);
  down(low);
  EXPECT_FALSE(s.change_hair);
  EXPECT_LT(s.yScale, length);
  up(low);
}

TEST_F(ToolSelectionTest, APageTurnTakesTheToolOff) {
  pick(kComb);
  // Seeing the probe succeed with the comb on gives meaning to its failure after the page turn.
  ASSERT_TRUE(eyes_rect_combs());
  game::hair_strand& s = left_strand();
  const Point low = along(s, screen_length(s) * 0.8);
  // A comb press low on the strand leaves original_scale set even after the finger lifts, so the
  // page turn has something to clear.
  down(low);
  up(low);
  ASSERT_TRUE(s.original_scale);
  const int channel = tool_sound();
  swipe(250, 150);
  EXPECT_EQ(nav().shelf_page, 2);
  EXPECT_FALSE(any_glow());
  EXPECT_TRUE(strands_quiet());
  EXPECT_FALSE(tools().eyes_listener);
  EXPECT_FALSE(eyes_rect_combs());
  EXPECT_FALSE(s.original_scale);
  EXPECT_FALSE(s.change);
  EXPECT_TRUE(faded(channel));
  // The rocking and the glow's swelling run from named timers on salon_root. Left there, they
  // would go on after the slot was deselected.
  EXPECT_FALSE(salon().salon_root->timers.contains("tool_shake"));
  EXPECT_FALSE(salon().salon_root->timers.contains("glow_scale"));
}

TEST_F(ToolSelectionTest, AGlassesTapDeselects) {
  // Turning to the glasses' page takes every tool off, so the tool is selected by hand there.
  to_page(page_of(kFirstGlasses));
  game::select_tool(salon(), slot(kComb));
  ASSERT_TRUE(strands_listening());
  const int channel = tool_sound();
  const Point p = on_screen(slot(kFirstGlasses));
  h->tap(p.x, p.y);
  EXPECT_FALSE(any_glow());
  EXPECT_TRUE(strands_quiet());
  EXPECT_FALSE(tools().eyes_listener);
  EXPECT_TRUE(faded(channel));
  EXPECT_FALSE(eyes_rect_combs());
  // This tap only deselects: no glasses are put on, and their slot keeps its picture.
  EXPECT_FALSE(game::decor_glasses(salon()));
  EXPECT_TRUE(slot(kFirstGlasses).display->isVisible);
}

TEST_F(ToolSelectionTest, SpraysAndStyleToolsTellTheStrandsWhatToBecome) {
  struct Case {
    int count;
    std::string name;
    int colour;  // 0: none
  };
  const Case cases[] = {
      {kFirstSpray, "", 1}, {kFirstSpray + 7, "", 8}, {kIron, "iron", 0}, {kCurl, "curl", 0}, {kLoose, "loose", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // A fresh salon for each case, so that a name or colour left on the strands by the case before
    // cannot satisfy the check.
    enter(2);
    pick(c.count);
    for (const auto& s : character().hair_array) {
      if (c.colour) {
        ASSERT_EQ(s->changeColorNum, c.colour);
      } else {
        ASSERT_EQ(s->name, c.name);
      }
    }
    if (c.colour) {
      const auto* mist = particles().type_settings("Color");
      ASSERT_NE(mist, nullptr);
      // Colours count from 1 and the table from 0: slot 12 + 7 = 19 is colour 8, read from
      // hair_colors[7]. The table holds 0 to 255 and the particles take 0 to 1, hence the division
      // by 255.
      const auto& rgb = game::hair_colors[c.colour - 1];
      EXPECT_DOUBLE_EQ(mist->colour_start.r, rgb[0] / 255.0);
      EXPECT_DOUBLE_EQ(mist->colour_start.g, rgb[1] / 255.0);
      EXPECT_DOUBLE_EQ(mist->colour_start.b, rgb[2] / 255.0);
      ASSERT_TRUE(particles().get_emitter(game::ColorEmmiter));
    }
  }
}

TEST_F(ToolSelectionTest, TheShampooPreparesItsFoam) {
  pick(kShampoo);
  for (const char* name : {game::bubble_particles::BubbleEmitter, game::bubble_particles::SparkEmitter}) {
    const auto emitter = particles().get_emitter(name);
    ASSERT_TRUE(emitter) << name;
    EXPECT_EQ(emitter->parent(), salon().effects_group.get()) << name;
  }
}

TEST_F(ToolSelectionTest, SelectingTheScissorsAgainBringsBackTheFirstColoursPieces) {
  pick(kScissors);
  game::hair_strand& s = left_strand();
  // With a strand of colour 1 the picture after the cut and the one after reselecting would be the
  // same, and the test would show nothing.
  ASSERT_NE(s.colorIndex, 1);
  const Point p = along(s, screen_length(s) * 0.7);
  down(p);
  up(p);
  // The strand's colour comes before the final 1 in the name, so colour 3 gives hair31.png and the
  // first colour hair11.png.
  const std::string cut = "images/particles/hair" + std::to_string(s.colorIndex) + "1.png";
  EXPECT_EQ(particles().type_settings("HairCut")->pictures.front(), cut);
  // Pressing the tool already in hand changes nothing, so another tool has to take the scissors
  // off before they can be selected anew.
  pick(kShaver);
  pick(kScissors);
  EXPECT_EQ(particles().type_settings("HairCut")->pictures.front(), "images/particles/hair11.png");
}

TEST_F(ToolSelectionTest, TakingAToolOffStopsStrandTweensWhereTheyAre) {
  pick(kComb);
  game::hair_strand& s = left_strand();
  const double length = s.yScale;
  down(along(s, screen_length(s) * 0.8));
  h->advance(50);  // a third into the stretch
  // The finger is still down here, so it is the removal that stops the stretch, not a lift.
  game::deactivate_tool(salon());
  const double stopped = s.yScale;
  EXPECT_GT(stopped, length);
  EXPECT_LT(stopped, length * 1.05);
  EXPECT_FALSE(s.transition);
  // Longer than the rest of the stretch, so a tween still running would show as a changed length.
  // The wet overlay must stop at the same scale, or it would no longer cover its strand.
  h->advance(300);
  EXPECT_DOUBLE_EQ(s.yScale, stopped);
  EXPECT_DOUBLE_EQ(s.wet_image->yScale, stopped);
}

}  // namespace
}  // namespace salon_test
