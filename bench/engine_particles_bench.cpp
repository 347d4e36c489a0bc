// The particle update of the busiest salon moments: the dryer blowing (50 a second, living up to 4 s),
// the shower running and scissors cutting, all at once, after 10 s of warming up. One iteration is one
// 60 Hz frame of Particles::update; the repetitions' median is the figure to watch.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/particles.hpp"
#include "engine/runtime.hpp"

namespace {

namespace fs = std::filesystem;
using engine::BlendMode;
using engine::EmissionShape;
using engine::ParticleTypeSettings;

// Measures a frame in which three particle emitters are busy at once. Salon builds a headless
// runtime, defines the particle types from the settings functions and attaches them to emitters by
// name. Its step() then moves the emitters, restarts the cut at intervals and advances the
// particles by this fixed time, so the simulation follows the frame count and not the clock. The
// benchmark runs untimed steps first, then times the same step and reports the particle count and
// the growth of the pools.
constexpr double kFrame = 1000.0 / 60;

ParticleTypeSettings dryer() {
  ParticleTypeSettings s;
  s.pictures = {"images/particles/dryer_particle.png"};
  s.width = 60;
  s.height = 41;
  s.speed_start = 500;
  s.speed_variation = 25;
  s.direction_spread = 50;
  s.opacity_start = 0.1;
  s.opacity_variation = 0.2;
  s.scale_start = 0.1;
  s.scale_variation = 1;
  s.scale_in_speed = 0.5;
  s.kill_outside_screen = true;
  // In milliseconds: at 50 a second, a life of 4 s allows about 200 of these particles at once.
  s.lifetime = 4000;
  s.shape = EmissionShape::Ring;
  s.radius = 15;
  s.blend = BlendMode::Screen;
  return s;
}

ParticleTypeSettings shower() {
  ParticleTypeSettings s;
  s.pictures = {"images/particles/tools_particle_drop_win.png"};
  s.width = s.height = 32;
  s.speed_start = -70;
  s.speed_variation = 50;
  s.direction_spread = 250;
  s.weight = 0.25;
  s.opacity_start = 0;
  s.opacity_variation = 0.2;
  s.fade_in_speed = 3;
  s.fade_out_speed = -0.75;
  s.fade_out_delay = 300;
  s.scale_start = 0.3;
  s.scale_variation = 0.5;
  s.scale_in_speed = 1.2;
  s.lifetime = 6000;
  return s;
}

ParticleTypeSettings cut() {
  ParticleTypeSettings s;
  s.pictures = {"images/particles/hair11.png", "images/particles/hair12.png"};
  s.width = 8;
  s.height = 17;
  s.speed_start = -60;
  s.speed_variation = 120;
  s.direction_spread = 270;
  s.scale_start = 0.2;
  s.scale_variation = 0.7;
  s.scale_in_speed = 0.25;
  s.weight = 0.25;
  s.fade_out_speed = -1;
  s.fade_out_delay = 2;
  s.rotation_variation = 300;
  s.rotation_speed = 400;
  s.kill_outside_screen = true;
  s.lifetime = 3000;
  s.turn_with_emitter = true;
  return s;
}

struct Salon {
  fs::path root = fs::temp_directory_path() / "engine-particles-bench";
  std::unique_ptr<engine::Runtime> rt;
  // Kept so that step() can move the emitters directly; starting them goes through their names.
  std::shared_ptr<engine::Emitter> dryer_emitter, shower_emitter, cut_emitter;
  int frame = 0;

  Salon() {
    engine::RuntimeConfig config;
    config.headless = true;
    config.resourceDir = root / "res";
    config.documentsDir = root / "docs";
    config.temporaryDir = root / "tmp";
    fs::create_directories(config.resourceDir);
    rt = std::make_unique<engine::Runtime>(config);
    auto& p = rt->particles();
    auto effects = rt->newGroup(&rt->stage());
    // Types and emitters are registered first, because attach below refers to both by name.
    p.define_type("HairDryer", dryer());
    p.define_type("Shower", shower());
    p.define_type("HairCut", cut());
    dryer_emitter = p.create_emitter("HairDryerEmmiter", -200, 0, 60, false, true, false);
    shower_emitter = p.create_emitter("ShowerEmmiter", -200, 0, 0, false, true);
    cut_emitter = p.create_emitter("HairCutEmmiter", -200, 0, 0, false, false, false);
    for (const auto& e : {dryer_emitter, shower_emitter, cut_emitter}) effects->insert(e);
    p.attach("HairDryerEmmiter", "HairDryer", 50, 200, 0);
    p.attach("ShowerEmmiter", "Shower", 25, 200, 0);
    p.attach("HairCutEmmiter", "HairCut", 50, 50, 0);
    // The cut is not started here: step() does it, from frame 0 on.
    p.start("HairDryerEmmiter");
    p.start("ShowerEmmiter");
  }
  ~Salon() {
    // The runtime goes before its folders are deleted, so nothing of it is still using them.
    rt.reset();
    // With an error code, remove_all reports a failed deletion here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // One frame: fingers circling the head, the dryer aimed at it, a cut every few frames.
  void step() {
    auto& p = rt->particles();
    // Seconds of simulated time: frame 60 gives 1.
    const double t = frame * kFrame / 1000;
    // An ellipse around (160, 200), 90 wide and 60 high to each side; frame 0 starts at (250,
    // 200).
    const double fx = 160 + 90 * std::cos(t * 2), fy = 200 + 60 * std::sin(t * 2);
    dryer_emitter->x = fx;
    dryer_emitter->y = fy;
    // Points from the finger back to the centre, in degrees, plus a quarter turn. At frame 0 the
    // angle is 180, so the rotation is 270.
    dryer_emitter->rotation = std::atan2(200 - fy, 160 - fx) * 180 / M_PI + 90;
    // Mirrors the finger about x = 160, so the shower is at 70 when the dryer is at 250.
    shower_emitter->x = 320 - fx;
    shower_emitter->y = fy - 40;
    cut_emitter->x = fx;
    cut_emitter->y = fy + 60;
    // Every sixth frame makes ten cuts a second of simulated time.
    if (frame % 6 == 0) p.start("HairCutEmmiter");
    p.update(kFrame);
    ++frame;
  }
};

void BM_BusySalonParticleFrame(benchmark::State& state) {
  Salon salon;
  // The warm-up is longer than the longest lifetime above, 6 s, so particles are already dying as
  // well as being born when timing starts.
  for (int i = 0; i < 600; ++i) salon.step();  // 10 s: every pool at its steady size
  // Read after the warm-up, so pool_growth shows only what the timed frames added; 0 means the
  // pools were large enough.
  const std::size_t capacity = salon.rt->particles().pool_capacity();
  for (auto _ : state) salon.step();
  state.counters["particles"] = static_cast<double>(salon.rt->particles().particle_count());
  state.counters["pool_growth"] = static_cast<double>(salon.rt->particles().pool_capacity() - capacity);
}
// Each repetition calls the function again, with a new Salon and its own warm-up, and only the
// summary figures are printed.
BENCHMARK(BM_BusySalonParticleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
