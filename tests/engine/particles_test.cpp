/*
 * Drives the particle system through a headless runtime and checks what its emitters then hold:
 * counts, positions, scale, opacity, colour, rotation and pictures. A test defines a type, creates
 * an emitter, attaches the type with a rate and a duration, and calls start. A one-shot start
 * emits its burst inside the call, while other starts emit as updates run. Stepping or advancing
 * the runtime updates the particles as long as automatic updating is on. Results are read from
 * copied sprites, so snapshots from different moments can be compared.
 */
#include "engine/particles.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "headless.hpp"
#include "tests/support/pictures.hpp"

namespace {

namespace fs = std::filesystem;
using engine::EmissionShape;
using engine::Emitter;
using engine::ParticleSprite;
using engine::ParticleTypeSettings;
using engine::Particles;
using testing_support::write_png;

// Opaque white, so a picture tinted with a colour shows that colour itself.
constexpr testing_support::Rgba kWhite{255, 255, 255, 255};

// Milliseconds in one frame at 60 frames a second, about 16.67; at 60 pixels a second a particle
// moves one pixel in it.
constexpr double kFrame = 1000.0 / 60;

// A type whose particles sit still and live on, so counts only show emission.
ParticleTypeSettings still(double lifetime = 1e9) {
  // The default lifetime of 1e9 ms is over eleven days, so no particle dies of age during a test.
  // With no direction spread, a test that sets a speed can predict the exact path.
  ParticleTypeSettings s;
  s.lifetime = lifetime;
  s.direction_spread = 0;
  return s;
}

// A new fixture, and with it a new runtime, is built for each test, so emitter names may repeat
// between tests. rt must stay declared above particles, because members are initialised in that
// order and the reference is taken from it.
struct ParticlesTest : ::testing::Test {
  engine_test::Headless rt;
  Particles& particles = rt->particles();

  // Without this, advancing the runtime leaves the particles as they are, and tests would have to
  // call update themselves.
  ParticlesTest() { particles.start_auto_update(); }

  // Registers the settings under the emitter's name plus "Type", the name by which tests later
  // change or look up the type. The rate is per second and the duration in milliseconds; for a
  // one-shot start the rate is the number of particles in the burst.
  std::shared_ptr<Emitter> emitter(const std::string& name, const ParticleTypeSettings& s, double rate,
                                   double duration, bool loop = false, double x = 160, double y = 240,
                                   double rotation = 0) {
    particles.define_type(name + "Type", s);
    auto e = particles.create_emitter(name, x, y, rotation, false, loop);
    EXPECT_TRUE(particles.attach(name, name + "Type", rate, duration, 0));
    return e;
  }
  // Copies the batch, because the span views the emitter's own sprites and these change with later
  // updates. Comparing positions before and after an advance needs the copy.
  static std::vector<ParticleSprite> sprites(const Emitter& e, std::size_t batch = 0) {
    const auto span = e.batch(batch).sprites;
    return {span.begin(), span.end()};
  }
};

TEST_F(ParticlesTest, EachStartEmitsRateTimesDurationCarryingFractions) {
  struct Case {
    double rate, duration;
  };
  const Case cases[] = {
      {50, 200},   // the mist: 10
      {50, 50},    // cut pieces: 2.5, so 2 or 3
      {50, 350},   // the wand's sparkles: 17.5
      {5, 500},    // bubbles: 2.5
      {20, 2500},  // the showcase: 50
  };
  constexpr int kStarts = 6;
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "E" + std::to_string(n++);
    auto e = emitter(name, still(), c.rate, c.duration);
    // For example, 5 a second for 500 ms is 2.5, so a single start gives 2 or 3 particles and six
    // starts give 15.
    const double per_start = c.rate * c.duration / 1000;
    std::size_t total = 0;
    for (int k = 0; k < kStarts; ++k) {
      // Particles of earlier starts are still alive, so this start's share is the growth from
      // here.
      const std::size_t before = e->particle_count();
      particles.start(name);
      EXPECT_TRUE(particles.is_active(name));
      rt->step();
      EXPECT_EQ(e->particle_count() - before, 1u) << "the first particle comes at once";
      // Runs past the end of the duration, so that emission is over before the particles are
      // counted.
      rt->advance(c.duration + 100);
      const std::size_t got = e->particle_count() - before;
      EXPECT_TRUE(got == std::floor(per_start) || got == std::ceil(per_start))
          << got << " from " << c.rate << "/s for " << c.duration << " ms";
      EXPECT_FALSE(particles.is_active(name));
      total += got;
    }
    // Every expected total here is a whole number, 15 or 105 for the fractional rows, so a
    // tolerance of 0.5 leaves no room for even one particle lost or added across the six starts.
    EXPECT_NEAR(static_cast<double>(total), kStarts * per_start, 0.5) << "fractions carry over";
  }
}

TEST_F(ParticlesTest, OneShotEmitsTheRateAtOnce) {
  auto e = emitter("Spark", still(), 10, 0);
  particles.start("Spark", true);
  rt->step();
  EXPECT_EQ(e->particle_count(), 10u);
  EXPECT_FALSE(particles.is_active("Spark"));
  // With a duration of 0 nothing follows the burst, however long the runtime goes on.
  rt->advance(500);
  EXPECT_EQ(e->particle_count(), 10u);
  particles.start("Spark", true);
  rt->step();
  EXPECT_EQ(e->particle_count(), 20u);
}

// Bursts go within the call, from where the emitter stands then: two in one frame are two, and
// their particles first move with the update after.
TEST_F(ParticlesTest, TwoOneShotStartsBeforeAnUpdateGiveTwoBursts) {
  ParticleTypeSettings s = still();
  s.speed_start = 60;
  auto e = emitter("Spark", s, 10, 0, false, 100, 150);
  particles.start("Spark", true);
  // The emitter changes between the two bursts and before any update. If bursts waited for the
  // update, all twenty particles would start at the second place.
  e->x = 200;
  e->y = 50;
  e->set_scale(2);
  particles.start("Spark", true);
  EXPECT_FALSE(particles.is_active("Spark"));
  // Read before any step, which proves that the particles are born inside start.
  const auto born = sprites(*e);
  ASSERT_EQ(born.size(), 20u);
  for (std::size_t i = 0; i < born.size(); ++i) {
    EXPECT_FLOAT_EQ(born[i].x, i < 10 ? 100 : 200) << i;
    EXPECT_FLOAT_EQ(born[i].y, i < 10 ? 150 : 50) << i;
  }
  EXPECT_FLOAT_EQ(born[19].scale, 2);
  // The first step leaves new particles where they are. The second moves them 60 pixels a second
  // times 16.67 ms, one pixel up, from 150 to 149.
  rt->step();
  const auto first_frame = sprites(*e);
  ASSERT_EQ(first_frame.size(), 20u);
  EXPECT_FLOAT_EQ(first_frame[0].y, 150) << "still where it was shot in the frame it was shot";
  rt->step();
  EXPECT_NEAR(sprites(*e)[0].y, 150 - 60 * kFrame / 1000, 1e-3);
}

TEST_F(ParticlesTest, LoopingEmitsUntilStopped) {
  auto e = emitter("Shower", still(), 25, 200, true);
  particles.start("Shower");
  rt->advance(2000);
  EXPECT_TRUE(particles.is_active("Shower"));
  // 25 a second over two seconds is 50, though the duration is just 200 ms: looping carries
  // emission through ten such runs.
  EXPECT_NEAR(static_cast<double>(e->particle_count()), 50, 1);
  particles.stop("Shower");
  EXPECT_FALSE(particles.is_active("Shower"));
  const std::size_t at_stop = e->particle_count();
  rt->advance(1000);
  EXPECT_EQ(e->particle_count(), at_stop) << "stopped: nothing new, and those in flight live on";
}

TEST_F(ParticlesTest, ParticlesEndWithTheirLifetime) {
  auto e = emitter("E", still(500), 5, 0);
  particles.start("E", true);
  rt->advance(400);
  EXPECT_EQ(e->particle_count(), 5u);
  // Now 600 ms in, past the lifetime of 500. Both the emitter's own count and the system's total
  // must drop.
  rt->advance(200);
  EXPECT_EQ(e->particle_count(), 0u);
  EXPECT_EQ(particles.particle_count(), 0u);
}

TEST_F(ParticlesTest, DeathListenerGetsPositionAndScale) {
  ParticleTypeSettings s = still(1000);
  s.speed_start = 60;  // one second up the screen
  s.scale_start = 0.5;
  auto e = emitter("Bubble", s, 3, 0, false, 100, 300);
  e->set_scale(2);
  struct Death {
    double x, y, scale;
  };
  std::vector<Death> deaths;
  particles.set_death_listener("Bubble", [&](double x, double y, double scale) { deaths.push_back({x, y, scale}); });
  particles.start("Bubble", true);
  rt->advance(1100);
  // The speed of 60 carries the particles from y 300 to 240 in their one second. The tolerance of
  // 1.5 on y allows for dying about a frame early or late, at one pixel a frame.
  ASSERT_EQ(deaths.size(), 3u);
  for (const auto& d : deaths) {
    EXPECT_NEAR(d.x, 100, 1e-6);
    EXPECT_NEAR(d.y, 240, 1.5);
    EXPECT_DOUBLE_EQ(d.scale, 1.0);  // the type's scale times the emitter's
  }
}

TEST_F(ParticlesTest, DirectionFollowsTheEmitterAndTheSignOfTheSpeed) {
  struct Case {
    // dx and dy are the expected shift after one second, with y growing downwards.
    double rotation, speed, dx, dy;
  };
  const Case cases[] = {
      {0, 60, 0, -60},    // 0 points up
      {90, 60, 60, 0},    // clockwise
      {0, -60, 0, 60},    // negative speed: the other way (the shower falls)
      {180, 60, 0, 60},
      {-90, 60, -60, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    ParticleTypeSettings s = still();
    s.speed_start = c.speed;
    const std::string name = "E" + std::to_string(n++);
    auto e = emitter(name, s, 1, 0, false, 160, 240, c.rotation);
    particles.start(name, true);
    // This step uses up the frame in which a new particle stays put, so the advance after it is
    // one full second of motion. Without it the shift would be about a pixel short, far outside
    // the tolerance of 0.01.
    rt->step();
    rt->advance(1000);
    const auto p = sprites(*e);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].x - 160, c.dx, 0.01) << "rotation " << c.rotation << " speed " << c.speed;
    EXPECT_NEAR(p[0].y - 240, c.dy, 0.01) << "rotation " << c.rotation << " speed " << c.speed;
  }
}

TEST_F(ParticlesTest, WeightPullsDownAndNegativeWeightRises) {
  for (double weight : {0.25, -0.025}) {
    ParticleTypeSettings s = still();
    s.weight = weight;
    const std::string name = weight > 0 ? "Heavy" : "Light";
    auto e = emitter(name, s, 1, 0);
    particles.start(name, true);
    rt->step();
    rt->advance(1000);
    // Summing the motion over 60 frames misses the exact half by about 1/120 of weight times
    // gravity, well within the 0.03 allowed below. A negative weight makes the fall negative, so
    // the same formula checks the rise.
    const double fall = sprites(*e)[0].y - 240;
    // Half of g t² after one second, within the step of the integration.
    EXPECT_NEAR(fall, 0.5 * weight * Particles::kGravity, std::abs(weight) * Particles::kGravity * 0.03) << weight;
  }
}

TEST_F(ParticlesTest, SpeedChangeSlowsParticlesDown) {
  ParticleTypeSettings s = still();
  s.speed_start = 50;
  // The change is proportional to the speed: at -1 the speed falls by a factor of e each second.
  // The first second covers about 31.6 pixels and the next about 11.6, a ratio of 0.37.
  // Subtracting one pixel a second from the speed would cover about 49.5 in the first.
  s.speed_change = -1;
  auto e = emitter("E", s, 1, 0);
  particles.start("E", true);
  rt->step();
  rt->advance(1000);
  const double first = 240 - sprites(*e)[0].y;
  rt->advance(1000);
  const double second = 240 - sprites(*e)[0].y - first;
  EXPECT_NEAR(first, 50 * (1 - std::exp(-1.0)), 1.5);  // the integral of 50 e^-t
  EXPECT_NEAR(second / first, std::exp(-1.0), 0.02);
}

TEST_F(ParticlesTest, FadesAndScalesKeepToTheirLimits) {
  // Opacity climbs at 5 a second and reaches 0.65 after 130 ms, holds until the delay of 300 ms,
  // then falls at 0.35 a second and is gone near 2160 ms. Scale grows from 0.5 at 1 a second and
  // reaches its limit of 3 after 2.5 seconds.
  ParticleTypeSettings s = still(5000);  // the mist
  s.opacity_start = 0;
  s.opacity_max = 0.65;
  s.fade_in_speed = 5;
  s.fade_out_speed = -0.35;
  s.fade_out_delay = 300;
  s.scale_start = 0.5;
  s.scale_in_speed = 1;
  s.scale_max = 3;
  auto e = emitter("Color", s, 1, 0);
  particles.start("Color", true);
  double peak_alpha = 0, peak_scale = 0, alpha_at_delay = 0;
  // Stops short of the 5000 ms lifetime, since at(0) throws once the particle is gone.
  for (double t = 0; t < 4900; t += kFrame) {
    rt->step();
    const ParticleSprite p = sprites(*e).at(0);
    peak_alpha = std::max<double>(peak_alpha, p.alpha);
    peak_scale = std::max<double>(peak_scale, p.scale);
    EXPECT_GE(p.alpha, 0.0f);
    // Picks the single frame within half a frame of 290 ms, just before the fade-out begins.
    if (std::abs(t - 290) < kFrame / 2) alpha_at_delay = p.alpha;
  }
  EXPECT_FLOAT_EQ(peak_alpha, 0.65f);
  EXPECT_FLOAT_EQ(alpha_at_delay, 0.65f) << "faded in fully before the fade-out";
  EXPECT_FLOAT_EQ(sprites(*e)[0].alpha, 0.0f) << "faded out after about two seconds";
  EXPECT_FLOAT_EQ(peak_scale, 3.0f);

  ParticleTypeSettings sparks = still(1000);
  sparks.scale_start = 0.5;
  sparks.scale_variation = 0.5;
  // The variation spreads the starting scale over 0.5 to 1. Shrinking at 3 a second uses up even
  // the largest in about 333 ms, so after 400 ms all must be held at zero, though they live for
  // 1000.
  sparks.scale_out_speed = -3;
  sparks.scale_out_delay = 1;
  auto spark = emitter("Spark", sparks, 10, 0);
  particles.start("Spark", true);
  rt->step();
  for (const auto& p : sprites(*spark)) EXPECT_TRUE(p.scale >= 0.5f && p.scale <= 1.0f) << p.scale;
  rt->advance(400);
  for (const auto& p : sprites(*spark)) EXPECT_EQ(p.scale, 0.0f) << "shrunk away, never below zero";
}

TEST_F(ParticlesTest, ColourStartsAndChangesWithinRange) {
  ParticleTypeSettings s = still();
  s.colour_start = {1, 0.6235294117647059, 0.7372549019607844, 1};
  // Changes are per second. After two seconds red is 1 - 0.4 = 0.6 and blue 0.737 + 0.2 = 0.937;
  // after four, blue would be 1.137 and is held at 1.
  s.colour_change = {-0.2, 0.1, 0.1, 0};
  auto e = emitter("Shine", s, 1, 0);
  particles.start("Shine", true);
  rt->step();
  EXPECT_FLOAT_EQ(sprites(*e)[0].r, 1.0f);
  rt->advance(2000);
  const ParticleSprite p = sprites(*e)[0];
  EXPECT_NEAR(p.r, 0.6, 0.01);
  EXPECT_NEAR(p.g, 0.8235, 0.01);
  EXPECT_NEAR(p.b, 0.9373, 0.01);
  rt->advance(2000);
  EXPECT_FLOAT_EQ(sprites(*e)[0].b, 1.0f) << "kept within 0..1";
}

TEST_F(ParticlesTest, RotationTurnsWithTheEmitterAndAlongTheMotion) {
  struct Case {
    bool turn_with_emitter, orient_to_motion;
    double rotation_speed, want;
  };
  const Case cases[] = {
      {false, false, 0, 0},
      {true, false, 0, 60},
      {false, true, 0, 60 + 180},  // moving down-left (negative speed): its picture's top leads
      {false, false, 90, 90},      // one second at 90 degrees per second
  };
  int n = 0;
  for (const auto& c : cases) {
    ParticleTypeSettings s = still();
    s.speed_start = -10;
    s.turn_with_emitter = c.turn_with_emitter;
    s.orient_to_motion = c.orient_to_motion;
    s.rotation_speed = c.rotation_speed;
    const std::string name = "E" + std::to_string(n++);
    // All cases use an emitter turned to 60 degrees, so a picture that ignores the emitter stays
    // at 0. Because the speed is negative, the motion points to 240, which is what the
    // orient_to_motion case expects.
    auto e = emitter(name, s, 1, 0, false, 160, 240, 60);
    particles.start(name, true);
    rt->step();
    rt->advance(1000);
    // The remainder brings the difference into -180 to 180, so 240 and -120 count as the same
    // angle. The message uses n - 1 because n has already moved on to the next case.
    EXPECT_NEAR(std::remainder(sprites(*e)[0].rotation - c.want, 360.0), 0, 0.01) << "case " << n - 1;
  }
}

TEST_F(ParticlesTest, EmissionShapes) {
  struct Case {
    EmissionShape shape;
    double radius, rotation;
  };
  const Case cases[] = {
      {EmissionShape::Point, 10, 0},
      {EmissionShape::Line, 10, 0},
      {EmissionShape::Line, 10, 90},
      {EmissionShape::Ring, 15, 0},
      {EmissionShape::Disc, 25, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    ParticleTypeSettings s = still();
    s.shape = c.shape;
    s.radius = c.radius;
    const std::string name = "E" + std::to_string(n++);
    // A burst of 200 gives enough random places to show that a shape fills its extent. Nothing
    // moves, so a sprite's offset from 160, 240 is where it was born.
    auto e = emitter(name, s, 200, 0, false, 160, 240, c.rotation);
    particles.start(name, true);
    rt->step();
    double farthest = 0;
    for (const auto& p : sprites(*e)) {
      const double dx = p.x - 160, dy = p.y - 240, d = std::hypot(dx, dy);
      farthest = std::max(farthest, d);
      switch (c.shape) {
        case EmissionShape::Point: EXPECT_NEAR(d, 0, 1e-4); break;
        case EmissionShape::Line:  // across the emitter's direction
          // The line lies at right angles to the emitter's direction. At rotation 0 it runs along
          // x and dy stays 0; at 90 it runs along y and dx stays 0. The radius is its half length.
          EXPECT_NEAR(c.rotation == 0 ? dy : dx, 0, 1e-4);
          EXPECT_LE(d, c.radius + 1e-4);
          break;
        case EmissionShape::Ring: EXPECT_NEAR(d, c.radius, 1e-3); break;
        case EmissionShape::Disc: EXPECT_LE(d, c.radius + 1e-4); break;
      }
    }
    if (c.shape != EmissionShape::Point) {
      // The upper bounds alone would pass if all particles sat at the centre, so at least one must
      // come near the rim.
      EXPECT_GT(farthest, c.radius * 0.8) << "case " << n - 1;
    }
  }
}

TEST_F(ParticlesTest, RandomMotionPushesEveryInterval) {
  ParticleTypeSettings s = still();
  s.random_motion_mode = 2;
  s.random_motion_interval = 1500;
  s.random_motion_amount = 35;
  auto e = emitter("Bubbles", s, 20, 0);
  particles.start("Bubbles", true);
  rt->step();
  // No particle dies during this test, so the same index is taken as the same particle in all four
  // snapshots.
  const auto at = [&] { return sprites(*e); };
  const auto p0 = at();
  rt->advance(500);
  const auto p1 = at();
  rt->advance(500);
  const auto p2 = at();
  std::size_t drifting = 0;
  for (std::size_t i = 0; i < p0.size(); ++i) {
    const double d1x = p1[i].x - p0[i].x, d1y = p1[i].y - p0[i].y;
    const double d2x = p2[i].x - p1[i].x, d2y = p2[i].y - p1[i].y;
    // A random push may be close to nothing, so more than half need to drift, not all of them.
    if (std::hypot(d1x, d1y) > 0.5) ++drifting;
    EXPECT_NEAR(d1x, d2x, 1e-3) << "no new push between intervals";
    EXPECT_NEAR(d1y, d2y, 1e-3);
    // At most 35 pixels a second along x, hence 17.5 in half a second.
    EXPECT_LE(std::abs(d1x), 35 * 0.5 + 1e-3);
  }
  EXPECT_GT(drifting, p0.size() / 2);
  // The window from 1000 to 2000 ms contains the next push at 1500.
  rt->advance(1000);  // past the second push
  const auto p3 = at();
  std::size_t changed = 0;
  // This window is twice as long as the one before, so an unchanged speed would give twice the
  // shift. What is left over comes from the new push.
  for (std::size_t i = 0; i < p0.size(); ++i)
    if (std::abs((p3[i].x - p2[i].x) - 2 * (p2[i].x - p1[i].x)) > 0.5) ++changed;
  EXPECT_GT(changed, p0.size() / 2);
}

TEST_F(ParticlesTest, OutsideTheScreenParticlesDieOnlyWhenAskedTo) {
  for (bool kill : {true, false}) {
    ParticleTypeSettings s = still(4000);
    s.speed_start = 500;
    s.kill_outside_screen = kill;
    s.width = 60;
    s.height = 41;
    const std::string name = kill ? "Dryer" : "Keeper";
    // Flying right at 500 a second from x 300, the particle is near 350 after 100 ms and, being 60
    // wide, has its left edge near 320. The size therefore counts as well as the centre. After the
    // further 500 ms it is near 600.
    auto e = emitter(name, s, 1, 0, false, 300, 240, 90);
    int deaths = 0;
    particles.set_death_listener(name, [&](double, double, double) { ++deaths; });
    particles.start(name, true);
    rt->step();
    rt->advance(100);
    EXPECT_EQ(e->particle_count(), 1u) << "partly visible still";
    rt->advance(500);
    EXPECT_EQ(e->particle_count(), kill ? 0u : 1u);
    // Leaving the screen reports a death just as old age does; the lifetime of 4000 ms is far off,
    // so age can't be the cause.
    EXPECT_EQ(deaths, kill ? 1 : 0);
  }
}

TEST_F(ParticlesTest, ParticlesStayWhereTheyWereShotWhenTheEmitterMoves) {
  auto group = rt->newGroup(&rt->stage());
  group->x = 50;
  auto e = emitter("E", still(), 1, 0, false, 10, 20);
  group->insert(e);
  particles.start("E", true);
  rt->step();
  e->x = 200;
  rt->step();
  // The group's own x of 50 is not part of a sprite's position: the value is 10, not 60, and
  // moving the emitter to 200 leaves it alone.
  const auto p = sprites(*e);
  EXPECT_FLOAT_EQ(p[0].x, 10) << "in the parent's frame, left behind by the emitter";
  EXPECT_FLOAT_EQ(p[0].y, 20);
}

TEST_F(ParticlesTest, NewPicturesForNewParticlesOldOnesKeepTheirs) {
  for (const char* name : {"hair11", "hair12", "hair31", "hair32"})
    ASSERT_TRUE(write_png(rt->config().resourceDir / "images/particles" / (std::string(name) + ".png"), 4, 4, kWhite));
  ParticleTypeSettings s = still();
  s.pictures = {"images/particles/hair11.png", "images/particles/hair12.png"};
  auto e = emitter("Cut", s, 20, 0);
  particles.start("Cut", true);
  rt->step();
  // The type is edited through a callback while its particles are alive. The call returns false
  // for an unknown name, as checked at the end.
  ASSERT_TRUE(particles.change_type_setting("CutType", [](ParticleTypeSettings& t) {
    t.pictures = {"images/particles/hair31.png", "images/particles/hair32.png"};
  }));
  particles.start("Cut", true);
  rt->step();
  const auto batch = e->batch(0);
  ASSERT_EQ(batch.sprites.size(), 40u);
  // Sprites come in order of birth: the first 20 belong to the burst before the change. A sprite
  // stores an index into the batch's files, so the old files must remain there beside the new
  // ones.
  for (std::size_t i = 0; i < batch.sprites.size(); ++i) {
    const std::string stem = fs::path(batch.files[batch.sprites[i].picture]).stem().string();
    EXPECT_EQ(stem.substr(0, 5), i < 20 ? "hair1" : "hair3") << i;
  }
  EXPECT_FALSE(particles.change_type_setting("NoSuchType", [](ParticleTypeSettings&) {}));
}

TEST_F(ParticlesTest, CleanupRemovesEveryEmitterTypeAndParticle) {
  auto group = rt->newGroup(&rt->stage());
  auto e = emitter("Shower", still(), 25, 200, true);
  group->insert(e);
  particles.start("Shower");
  rt->advance(500);
  ASSERT_GT(particles.particle_count(), 0u);

  // The test still holds e, so the emitter object outlives the cleanup and can be asked
  // afterwards. It must report itself empty and no longer live, and be gone from its group.
  particles.cleanup();
  EXPECT_EQ(particles.get_emitter("Shower"), nullptr);
  EXPECT_EQ(particles.type_settings("ShowerType"), nullptr);
  EXPECT_EQ(particles.particle_count(), 0u);
  EXPECT_EQ(e->particle_count(), 0u);
  EXPECT_FALSE(e->is_live());
  EXPECT_EQ(group->numChildren(), 0);
  EXPECT_FALSE(particles.auto_updating());
  EXPECT_FALSE(particles.is_active("Shower"));
  // Neither the emitter nor the type exists any more, so attaching is refused.
  EXPECT_FALSE(particles.attach("Shower", "ShowerType", 1, 1, 0));
  rt->advance(100);

  // Made again on the next use, updating once restarted.
  particles.start_auto_update();
  // Both names are free again after the cleanup and can be defined anew.
  auto again = emitter("Shower", still(), 25, 200, true);
  particles.start("Shower");
  rt->advance(500);
  EXPECT_GT(again->particle_count(), 0u);
}

TEST_F(ParticlesTest, NothingMovesWithoutAutomaticUpdating) {
  // Called for its side effect of turning off the automatic updating that the fixture had started.
  particles.cleanup();
  auto e = emitter("E", still(), 10, 1000);
  particles.start("E");
  rt->advance(500);
  EXPECT_EQ(e->particle_count(), 0u);
  // One update gives one particle, the one that comes at once. The 500 ms that passed before are
  // not made up for.
  particles.update(kFrame);  // stepping by hand still works
  EXPECT_EQ(e->particle_count(), 1u);
}

// The shampoo's bubbles burst into sparks: the listener moves, scales and fires another emitter.
TEST_F(ParticlesTest, ADyingBubbleFiresTheSparks) {
  ParticleTypeSettings bubble = still(500);
  bubble.scale_start = 1.5;
  // The limit is set to the starting scale so that it can't hold the bubble below 1.5.
  bubble.scale_max = 1.5;
  emitter("Bubble", bubble, 1, 0, false, 100, 150);
  auto sparks = emitter("Spark", still(), 10, 0);
  // Runs in the middle of an update and starts a burst on another emitter. Position and scale are
  // set before start, because the burst takes them as they are at the call. The sparks' own
  // emitter began at 160, 240, so finding them at 100, 150 shows that the move took effect.
  particles.set_death_listener("Bubble", [&](double x, double y, double scale) {
    auto s = particles.get_emitter("Spark");
    s->x = x;
    s->y = y;
    s->set_scale(scale);
    particles.start("Spark", true);
  });
  particles.start("Bubble", true);
  rt->advance(600);
  const auto p = sprites(*sparks);
  ASSERT_EQ(p.size(), 10u);
  for (const auto& q : p) {
    EXPECT_FLOAT_EQ(q.x, 100);
    EXPECT_FLOAT_EQ(q.y, 150);
    EXPECT_FLOAT_EQ(q.scale, 1.5);
  }
}

TEST_F(ParticlesTest, ListenersMayCleanUpOrMakeEmittersDuringTheUpdate) {
  emitter("Bubble", still(100), 5, 0);
  int calls = 0;
  // Five bubbles are due in the same update. The first death adds an emitter and then removes
  // everything, including the bubbles still waiting, so the update must not go on to the other
  // four.
  particles.set_death_listener("Bubble", [&](double, double, double) {
    ++calls;
    particles.create_emitter("Late", 0, 0, 0, false, false);
    particles.cleanup();
  });
  particles.start("Bubble", true);
  rt->advance(300);
  EXPECT_EQ(calls, 1) << "the update stops once everything is gone";
  EXPECT_EQ(particles.get_emitter("Late"), nullptr);
  EXPECT_EQ(particles.particle_count(), 0u);
}

// Particles move after the transitions and before the frame listeners of the same frame.
TEST_F(ParticlesTest, UpdatedBetweenTimersAndFrameListeners) {
  emitter("E", still(), 10, 0);
  std::size_t seen = 0;
  rt->timers().after(0, [&](int) { particles.start("E", true); });
  rt->addFrameListener([&](double) {
    // Keeps the first count that isn't zero, so a later frame can't overwrite it; 10 means the
    // listener saw the whole burst.
    if (!seen) seen = particles.particle_count();
  });
  rt->step();
  rt->step();
  EXPECT_EQ(seen, 10u);
}

TEST_F(ParticlesTest, WarmEffectsDoNotGrowTheirPools) {
  ParticleTypeSettings dryer = still(4000);
  dryer.speed_start = 500;
  dryer.speed_variation = 25;
  dryer.direction_spread = 50;
  dryer.kill_outside_screen = true;
  emitter("Dryer", dryer, 50, 200, true, 100, 300, 60);
  ParticleTypeSettings shower = still(6000);
  shower.speed_start = -70;
  shower.speed_variation = 50;
  shower.direction_spread = 250;
  shower.weight = 0.25;
  emitter("Shower", shower, 25, 200, true);
  particles.start("Dryer");
  particles.start("Shower");
  // Longer than both lifetimes, 4000 and 6000 ms, so births and deaths have evened out. The shower
  // alone tends towards 25 a second times 6 seconds, 150 particles.
  rt->advance(8000);
  const std::size_t capacity = particles.pool_capacity();
  const std::size_t count = particles.particle_count();
  ASSERT_GT(count, 100u);
  rt->advance(10000);
  // The pools must reuse the places of dead particles. The count itself may vary by 15%, since
  // random speeds and directions change when particles leave the screen.
  EXPECT_EQ(particles.pool_capacity(), capacity);
  EXPECT_NEAR(static_cast<double>(particles.particle_count()), static_cast<double>(count), count * 0.15);
}

// Drawing: particles show in a screenshot, tinted, where the emitter's group places them.
TEST_F(ParticlesTest, ScreenshotShowsParticles) {
  ASSERT_TRUE(write_png(rt->config().resourceDir / "images/particles/dot.png", 8, 8, kWhite));
  auto group = rt->newGroup(&rt->stage());
  group->x = 40;  // particles at content (120 + 40, 240)
  ParticleTypeSettings s = still();
  s.pictures = {"images/particles/dot.png"};
  s.width = s.height = 20;
  s.colour_start = {1, 0, 0, 1};
  group->insert(emitter("Dot", s, 1, 0, false, 120, 240));
  particles.start("Dot", true);
  rt->step();

  const fs::path shot = rt->config().temporaryDir / "shot.png";
  ASSERT_TRUE(rt->screenshot(shot));
  SDL_Surface* loaded = IMG_Load(shot.c_str());
  ASSERT_NE(loaded, nullptr);
  // In this format the bytes lie in memory as red, green, blue, alpha on any machine, so the
  // reader below can index them directly.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  const double scale = rt->screen().scale;
  // Maps content coordinates to a pixel by taking off the real origin and multiplying by the
  // screen scale. Rows are found through the pitch, which may be larger than the width times four.
  const auto pixel = [&](double cx, double cy) {
    const int px = static_cast<int>((cx - rt->screen().realOriginX) * scale);
    const int py = static_cast<int>((cy - rt->screen().realOriginY) * scale);
    const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + py * rgba->pitch + px * 4;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The dot is 20 wide around x 160, so it covers 150 to 170, and 120 lies clear of it. Both
  // pixels must be read before the surface is freed.
  const auto on = pixel(160, 240), off = pixel(120, 240);
  SDL_FreeSurface(rgba);
  EXPECT_GT(on[0], 200) << "a red particle at the group's offset";
  EXPECT_LT(on[1], 60);
  EXPECT_LT(on[2], 60);
  EXPECT_LT(off[0], 60) << "nothing where the emitter stands in its own frame's terms";
}

}  // namespace
