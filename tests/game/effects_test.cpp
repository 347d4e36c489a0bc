// The tools' particle effects: where each emitter is made, what one start of it shows, starting
// emitters on demand without disturbing a running one, the reset between tools, the shampoo's
// bursting bubbles and the two small bounce animations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/ui_effects.hpp"
#include "engine/particles.hpp"
#include "game/bubble_particles.hpp"
#include "game/effects.hpp"
#include "tests/game/tools_fixture.hpp"

namespace salon_test {
namespace {

using engine::Point;

class EffectsTest : public ToolsTest {
 protected:
  void SetUp() override { enter(4); }
  std::shared_ptr<engine::Emitter> emitter(std::string_view name) { return particles().get_emitter(name); }
};

TEST_F(EffectsTest, EachEffectMakesItsEmitterWhereItBelongs) {
  game::Salon& s = salon();
  struct Case {
    std::string_view name;
    std::function<void()> setup;
    Point at;
    double rotation;
    int least, most;  // particles one start shows (on screen, so none are removed early)
    double wait;      // ms: past the emission (one period of the looping ones), before any die
  };
  const Case cases[] = {
      {game::ShowerEmmiter, [&] { game::create_shower_effect(s); }, {-200, 0}, 0, 5, 5, 200},
      {game::HairDryerEmmiter, [&] { game::create_dryer_effect(s); }, {-200, 0}, 60, 10, 10, 200},
      {game::HairCutEmmiter, [&] { game::create_cut_effect(s); }, {-200, 0}, 0, 2, 3, 300},
      {game::HairGrowEmmiter, [&] { game::create_grow_effect(s); }, {-200, 0}, 60, 17, 18, 600},
      {game::ColorEmmiter, [&] { game::create_color_effect(s, {1, 0, 0, 1}); }, {-200, 0}, 0, 10, 10, 500},
      {game::EndShineEmmiter, [&] { game::create_end_shine_effect(s); }, {160, 265}, 0, 100, 100, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    game::reset_particles(s);
    c.setup();
    const auto e = emitter(c.name);
    ASSERT_TRUE(e);
    EXPECT_DOUBLE_EQ(e->x, c.at.x);
    EXPECT_DOUBLE_EQ(e->y, c.at.y);
    EXPECT_DOUBLE_EQ(e->rotation, c.rotation);
    EXPECT_EQ(e->parent(), s.effects_group.get());
    e->x = 160;
    e->y = 240;
    particles().start(c.name);
    h->advance(c.wait);
    // The looping ones repeat: count one period's worth, then stop them.
    particles().stop(c.name);
    EXPECT_GE(static_cast<int>(e->particle_count()), c.least);
    EXPECT_LE(static_cast<int>(e->particle_count()), c.most);
  }
}

TEST_F(EffectsTest, StartEmitterMakesAMissingEmitterWhereItsSetUpPutsIt) {
  game::reset_particles(salon());
  ASSERT_FALSE(emitter(game::ShowerEmmiter));
  game::start_emitter(salon(), game::ShowerEmmiter);
  const auto shower = emitter(game::ShowerEmmiter);
  ASSERT_TRUE(shower);
  EXPECT_DOUBLE_EQ(shower->x, -200);
  EXPECT_TRUE(particles().is_active(game::ShowerEmmiter));

  game::start_emitter(salon(), game::EndShineEmmiter, Point{100, 200});
  EXPECT_DOUBLE_EQ(emitter(game::EndShineEmmiter)->x, 100);
  EXPECT_DOUBLE_EQ(emitter(game::EndShineEmmiter)->y, 200);
}

TEST_F(EffectsTest, ARunningBurstFollowsTheFingerWithoutStartingAgain) {
  game::start_emitter(salon(), game::HairGrowEmmiter, Point{100, 200});
  const auto grow = emitter(game::HairGrowEmmiter);
  h->advance(200);
  for (int i = 0; i < 5; ++i) {
    game::start_emitter(salon(), game::HairGrowEmmiter, Point{110.0 + i, 210});
    h->frames(1);
  }
  EXPECT_DOUBLE_EQ(grow->x, 114);
  h->advance(200);
  EXPECT_FALSE(particles().is_active(game::HairGrowEmmiter));
  EXPECT_LE(grow->particle_count(), 18u);  // one burst of about 17, not six

  game::start_emitter(salon(), game::HairGrowEmmiter, Point{150, 250});
  EXPECT_TRUE(particles().is_active(game::HairGrowEmmiter));  // the last one ended: a new burst
}

TEST_F(EffectsTest, AResetRemovesEveryEffectAndKeepsUpdating) {
  game::create_cut_effect(salon());
  game::start_emitter(salon(), game::ShowerEmmiter);
  game::reset_particles(salon());
  EXPECT_FALSE(emitter(game::HairCutEmmiter));
  EXPECT_FALSE(emitter(game::ShowerEmmiter));
  EXPECT_EQ(particles().type_settings("HairCut"), nullptr);
  EXPECT_TRUE(particles().auto_updating());
  game::start_emitter(salon(), game::ShowerEmmiter);  // the first shower touch after it
  ASSERT_TRUE(emitter(game::ShowerEmmiter));
  h->advance(100);
  EXPECT_GT(emitter(game::ShowerEmmiter)->particle_count(), 0u);
}

TEST_F(EffectsTest, DyingBubblesBurstIntoSparksWhereTheyDie) {
  pick(kShampoo);
  namespace bp = game::bubble_particles;
  const auto bubbles = emitter(bp::BubbleEmitter);
  const auto sparks = emitter(bp::SparkEmitter);
  ASSERT_TRUE(bubbles && sparks);
  bubbles->x = 100;
  bubbles->y = 300;
  particles().start(bp::BubbleEmitter);
  h->advance(600);
  EXPECT_GE(bubbles->particle_count(), 2u);
  EXPECT_EQ(sparks->particle_count(), 0u);
  // Bubbles rise and drift for 3.5 s; as each dies the spark emitter jumps there and fires once.
  h->advance(3100);
  EXPECT_GT(sparks->particle_count(), 0u);
  EXPECT_NE(sparks->x, 160);
  EXPECT_LT(sparks->y, 300);  // they had risen
  EXPECT_NE(sparks->xScale, 1);

  // Two bubbles dying in one frame: each burst flies at once from where its bubble was.
  const std::size_t before = sparks->particle_count();
  bp::MyParticleDestroyListener(h->app(), 50, 60, 0.4);
  EXPECT_DOUBLE_EQ(sparks->x, 50);
  EXPECT_DOUBLE_EQ(sparks->y, 60);
  EXPECT_DOUBLE_EQ(sparks->xScale, 0.4);
  bp::MyParticleDestroyListener(h->app(), 250, 100, 1);
  const auto sprites = sparks->batch(0).sprites;
  ASSERT_EQ(sprites.size(), before + 20);
  for (std::size_t i = 0; i < 20; ++i) {
    const engine::ParticleSprite& spark = sprites[before + i];
    const Point from = i < 10 ? Point{50, 60} : Point{250, 100};
    const double radius = i < 10 ? 5 * 0.4 : 5;  // the emission disc, scaled with the bubble
    EXPECT_LE(std::hypot(spark.x - from.x, spark.y - from.y), radius + 1e-3) << i;
  }
}

TEST_F(EffectsTest, PopInAndSquashBounceEndAtFullSize) {
  auto picture = std::make_shared<app::Item>(h->rt().newRect(salon().effects_group.get(), 100, 100, 20, 20));
  game::pop_in(salon(), picture, 100);
  EXPECT_DOUBLE_EQ(picture->display->xScale, 0);
  h->advance(300);  // the delay and the swell to 1.1
  EXPECT_NEAR(picture->display->xScale, 1.1, 0.03);
  h->advance(300);
  EXPECT_DOUBLE_EQ(picture->display->xScale, 1);
  EXPECT_DOUBLE_EQ(picture->display->yScale, 1);

  game::squash_bounce(salon(), picture);
  h->advance(250);  // the first two steps: wide and low
  EXPECT_NEAR(picture->display->xScale, 1.2, 0.03);
  EXPECT_NEAR(picture->display->yScale, 0.9, 0.03);
  h->advance(600);
  EXPECT_DOUBLE_EQ(picture->display->xScale, 1);
  EXPECT_DOUBLE_EQ(picture->display->yScale, 1);
}

}  // namespace
}  // namespace salon_test
