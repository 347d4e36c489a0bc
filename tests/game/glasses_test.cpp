// Glasses: out of the shelf with a drag, carried with the eyes on them, snapped onto the eyes or sent
// flying with their slot coming back, picked up again, replaced by a second pair.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/events.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "game/effects.hpp"
#include "tests/game/glasses_fixture.hpp"

namespace salon_test {
namespace {

using engine::Point;

class GlassesTest : public GlassesSalonTest {
 protected:
  void SetUp() override { enter(4); }
};

TEST_F(GlassesTest, ATapOnASlotBringsNoGlassesOut) {
  to_page(4);
  const Point p = on_screen(slot(kFirstGlasses));
  h->tap(p.x, p.y);
  h->advance(100);
  EXPECT_FALSE(glasses());
  EXPECT_TRUE(slot(kFirstGlasses).display->isVisible);
}

TEST_F(GlassesTest, ADragOutOfTheShelfBringsThePairOutUnderTheFinger) {
  lift_out(kFirstGlasses + 1);
  const auto g = glasses();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->index, kFirstGlasses + 1);
  EXPECT_TRUE(g->isFocus);
  EXPECT_FALSE(g->group.has_value());
  EXPECT_FALSE(slot(kFirstGlasses + 1).display->isVisible);
  EXPECT_EQ(g->image()->image(), "images/tools/glasses2.png");
  EXPECT_DOUBLE_EQ(g->image()->width, 101);
  EXPECT_DOUBLE_EQ(g->image()->height, 45);
  EXPECT_EQ(g->display->parent(), salon().navigator_group.get());
  EXPECT_EQ(h->rt().input().focus(), g->display);

  // The same touch carries them on.
  carry({120, 417}, {150, 250});
  EXPECT_NEAR(where(*g).x, 150, 1e-9);
  EXPECT_NEAR(where(*g).y, 250, 1e-9);
}

TEST_F(GlassesTest, DroppedAnywhereElseTheySnapOntoTheEyes) {
  const Point drops[] = {{160, 210}, {40, 120}, {300, 400}, {20, 95}};
  for (const Point& to : drops) {
    SCOPED_TRACE(to.x);
    SCOPED_TRACE(to.y);
    enter(4);
    drop_at(kFirstGlasses, to);
    const auto g = glasses();
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->isFocus);
    h->advance(150);  // half way there
    EXPECT_EQ(g->display->parent(), salon().navigator_group.get());
    h->advance(200);
    game::Character& c = character();
    // Low in the hair: at the head's child count minus one, under most strands.
    ASSERT_EQ(g->display->parent(), c.hair_group.get());
    EXPECT_EQ(c.hair_group->index_of(g->display.get()), c.head->numChildren() - 1);
    EXPECT_EQ(c.head->numChildren() - 1, 9);
    EXPECT_EQ(g->group, "head");
    EXPECT_NEAR(where(*g).x, glasses_point().x, 0.5);
    EXPECT_NEAR(where(*g).y, glasses_point().y, 0.5);
    EXPECT_EQ(c.current_expression, "happy");
    EXPECT_EQ(plays("put_on"), 1);
    EXPECT_FALSE(slot(kFirstGlasses).display->isVisible);

    // Worn, they ride with the head as it breathes.
    const double y = where(*g).y;
    bool moved = false;
    for (int i = 0; i < 120 && !moved; ++i) {
      h->frames(1);
      moved = std::abs(where(*g).y - y) > 0.2;
    }
    EXPECT_TRUE(moved);
  }
}

TEST_F(GlassesTest, DroppedOverTheShelfOrAtTheTopTheyFlyOffAndTheirSlotComesBack) {
  struct Case {
    const char* what;
    Point drop;
    double rotation;  // where the flight turns to
    bool down_left;
  };
  // The top limit for this 35 high pair is calcY(70) + 17.5 = 87.5.
  const Case cases[] = {
      {"over the shelf", {200, 440}, -180, true},
      {"just under the shelf line", {200, 411}, -180, true},
      {"at the top", {200, 87}, 180, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter(4);
    drop_at(kFirstGlasses, c.drop);
    const auto g = glasses();
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->listener);  // nothing catches them in flight
    EXPECT_EQ(character().current_expression, "sad");
    EXPECT_EQ(plays("whoosh_mini"), 1);

    h->advance(300);  // half way
    EXPECT_NEAR(g->display->rotation, c.rotation / 2, 6);
    const Point mid = where(*g);
    if (c.down_left) {
      EXPECT_LT(mid.x, c.drop.x);
      EXPECT_GT(mid.y, c.drop.y);
    } else {
      EXPECT_GT(mid.x, c.drop.x);
      EXPECT_LT(mid.y, c.drop.y);
    }
    h->advance(320);  // the flight is over: the pair is gone, the slot waits 300 ms
    EXPECT_FALSE(glasses());
    EXPECT_FALSE(g->display->is_live());
    game::Slot& s = slot(kFirstGlasses);
    EXPECT_FALSE(s.display->isVisible);
    h->advance(250);
    EXPECT_FALSE(s.display->isVisible);
    h->advance(70);
    EXPECT_TRUE(s.display->isVisible);
    EXPECT_GT(s.display->y, s.original_y);  // rising from below the screen
    h->advance(600);
    EXPECT_NEAR(s.display->y, s.original_y, 1e-9);
  }
}

TEST_F(GlassesTest, APairDroppedInFlightEndsItsFlightWithIt) {
  enter(4);
  drop_at(kFirstGlasses, {200, 440});
  auto g = glasses();
  ASSERT_TRUE(g && g->active("transition"));
  const engine::TweenId flight = g->held("transition")->tween;
  h->advance(300);
  salon().salon_root->items.erase("decor_glasses");  // the record goes without being released
  g.reset();
  EXPECT_FALSE(h->rt().transitions().active(flight));
  h->advance(1000);
  EXPECT_FALSE(slot(kFirstGlasses).display->isVisible) << "the flight's end never ran";
}

TEST_F(GlassesTest, AFlightFromTheUpperHalfGoesOffTheTopRight) {
  // Dropped over the shelf line is always the lower half; high at the top goes the other way.
  drop_at(kFirstGlasses, {40, 60});
  const auto g = glasses();
  ASSERT_TRUE(g);
  h->advance(590);
  EXPECT_GT(where(*g).x, 320);
  EXPECT_LT(where(*g).y, 0);
}

TEST_F(GlassesTest, PickingWornGlassesUpTakesTheToolOffAndCarriesThem) {
  wear(kFirstGlasses);
  const auto g = glasses();
  ASSERT_TRUE(g);
  // The scissors, on the second page, with their falling pieces ready.
  to_page(1);
  const int scissors = 6;
  const Point s = on_screen(slot(scissors));
  h->tap(s.x, s.y + 10);
  h->advance(350);
  ASSERT_TRUE(slot(scissors).glow->isVisible);
  ASSERT_TRUE(h->rt().particles().get_emitter(game::HairCutEmmiter));

  const Point on_face = where(*g);
  h->down(on_face.x, on_face.y);
  EXPECT_TRUE(g->isFocus);
  EXPECT_EQ(g->group, "");
  EXPECT_EQ(g->display->parent(), salon().navigator_group.get());
  EXPECT_NEAR(where(*g).x, on_face.x, 1e-6);
  EXPECT_NEAR(where(*g).y, on_face.y, 1e-6);
  EXPECT_FALSE(h->rt().particles().get_emitter(game::HairCutEmmiter));
  h->advance(350);
  EXPECT_FALSE(slot(scissors).glow->isVisible);
  EXPECT_NEAR(slot(scissors).display->y, slot(scissors).original_y, 1e-9);

  carry(on_face, {on_face.x + 60, on_face.y + 80});
  EXPECT_NEAR(where(*g).x, on_face.x + 60, 1e-6);
  EXPECT_NEAR(where(*g).y, on_face.y + 80, 1e-6);
  h->up(on_face.x + 60, on_face.y + 80);
  h->advance(350);
  EXPECT_EQ(g->group, "head");
  EXPECT_NEAR(where(*g).x, glasses_point().x, 0.5);
}

TEST_F(GlassesTest, ThePupilsFollowTheGlassesWhileTheyAreDraggedAndTheFingerAfterwards) {
  lift_out(kFirstGlasses);
  // Up and to the left of the eyes, then down and to the right.
  carry({40, 417}, {20, 100});
  h->frames(1);
  EXPECT_LT(pupil().x, -0.5);
  EXPECT_LT(pupil().y, -0.5);
  EXPECT_NEAR(std::hypot(pupil().x, pupil().y), 2, 1e-6);
  carry({20, 100}, {300, 380});
  h->frames(1);
  EXPECT_GT(pupil().x, 0.5);
  EXPECT_GT(pupil().y, 0.5);

  h->up(300, 380);
  h->advance(150);
  EXPECT_NEAR(pupil().x, 0, 1e-9);
  EXPECT_NEAR(pupil().y, 0, 1e-9);

  // The glasses glide on; the pupils now look at touches on the screen.
  h->advance(300);
  h->down(10, 150);
  EXPECT_LT(pupil().x, -0.5);
  h->up(10, 150);
}

TEST_F(GlassesTest, ASecondPairReplacesTheOneThatIsWorn) {
  wear(kFirstGlasses);
  const auto first = glasses();
  ASSERT_TRUE(first);
  lift_out(kFirstGlasses + 2);
  const auto second = glasses();
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_EQ(second->index, kFirstGlasses + 2);
  EXPECT_FALSE(first->display->is_live());
  EXPECT_FALSE(slot(kFirstGlasses + 2).display->isVisible);
  h->up(200, 300);
  h->advance(320);
  EXPECT_TRUE(slot(kFirstGlasses).display->isVisible);
  EXPECT_EQ(second->group, "head");
}

}  // namespace
}  // namespace salon_test
