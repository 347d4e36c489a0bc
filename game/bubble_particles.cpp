/*
 * Builds the settings of two particle types, makes an emitter for each and joins them through a
 * death listener. When a bubble dies, the listener passes its place and scale to the spark
 * emitter, which is then started. All bursts share that one emitter, so each overwrites the
 * position and scale left by the one before.
 */
#include "game/bubble_particles.hpp"

#include "app/globals.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"

namespace game::bubble_particles {

namespace {

engine::ParticleTypeSettings bubbles() {
  engine::ParticleTypeSettings s;
  s.pictures = {"images/particles/bubble.png"};
  s.width = s.height = 16;
  s.speed_start = 0;
  s.scale_start = 0.1;
  s.scale_variation = 0.5;
  s.scale_in_speed = 0.3;
  s.scale_max = 1.5;
  s.opacity_start = 0;
  s.fade_in_speed = 2;
  s.fade_out_speed = 0.01;
  s.fade_out_delay = 500;
  s.weight = -0.025;  // they rise
  s.kill_outside_screen = false;
  s.shape = engine::EmissionShape::Line;
  s.radius = 10;
  s.lifetime = 3500;
  s.random_motion_mode = 2;
  s.random_motion_interval = 1500;
  s.random_motion_amount = 35;
  return s;
}

engine::ParticleTypeSettings sparks() {
  engine::ParticleTypeSettings s;
  s.pictures = {"images/particles/spark.png"};
  s.width = 1;
  s.height = 6;
  s.speed_start = 50;
  s.speed_change = -1;
  s.face_emitter = false;
  s.opacity_start = 0.75;
  s.fade_out_speed = -1;
  s.fade_out_delay = 1;
  s.scale_start = 0.5;
  s.scale_variation = 0.5;
  s.scale_out_speed = -3;
  s.scale_out_delay = 1;
  s.orient_to_motion = true;
  s.weight = 0.1;
  s.shape = engine::EmissionShape::Disc;
  s.radius = 5;
  s.kill_outside_screen = true;
  s.lifetime = 1000;
  s.colour_start = {150.0 / 255, 1, 1, 1};
  return s;
}

}  // namespace

void create(app::App& app) {
  engine::Runtime& rt = app.rt;
  engine::Particles& particles = rt.particles();
  const auto& screen = rt.screen();
  const double cx = screen.contentWidth / 2, cy = screen.contentHeight / 2;

  particles.create_emitter(BubbleEmitter, cx, cy + 100, 0, false, false);
  particles.create_emitter(SparkEmitter, cx, cy, 0, false, false);
  // The listener keeps a reference to app, so app must outlive the bubble emitter.
  particles.set_death_listener(BubbleEmitter, [&app](double x, double y, double scale) {
    MyParticleDestroyListener(app, x, y, scale);
  });
  particles.define_type("Bubbles", bubbles());
  particles.define_type("Sparks", sparks());
  // The numbers include the rate and the duration in milliseconds: bubbles are emitted over 500
  // ms, while the sparks have a duration of 0 because a burst fires them together.
  particles.attach(BubbleEmitter, "Bubbles", 5, 500, 0);
  particles.attach(SparkEmitter, "Sparks", 10, 0, 0);
}

void MyParticleDestroyListener(app::App& app, double x, double y, double scale) {
  engine::Particles& particles = app.rt.particles();
  const auto spark = particles.get_emitter(SparkEmitter);
  // The emitter is looked up at every burst, so a bubble that dies after the emitter was removed
  // simply leaves no sparks.
  if (!spark) return;
  spark->x = x;
  spark->y = y;
  spark->set_scale(scale);
  particles.start(SparkEmitter, true);
}

}  // namespace game::bubble_particles
