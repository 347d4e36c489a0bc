// The particle update of the busiest salon moments, with the salon's own effects: the dryer blowing
// (50 a second, living up to 4 s), the shower running and scissors cutting, all at once, after 10 s
// of warming up. One iteration is one 60 Hz frame of Particles::update; the repetitions' median is
// the figure to watch.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/globals.hpp"
#include "app/lib_object.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "game/effects.hpp"
#include "game/game.hpp"

namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1000.0 / 60;

// Just what the effects need of a salon: its root and its effects layer.
class BusySalon {
 public:
  BusySalon() {
    root_ = fs::temp_directory_path() / ("salon-particles-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
    engine::RuntimeConfig config;
    config.headless = true;
    config.resourceDir = SALON_RESOURCE_DIR;
    config.documentsDir = config.temporaryDir = config.picturesDir = root_;
    rt_ = std::make_unique<engine::Runtime>(config);
    rt_->set_log_sink([](const std::string&) {});
    app_ = std::make_unique<app::App>(*rt_);
    salon_ = std::make_unique<game::Salon>(*app_);
    salon_->salon_root = app::lib_object::new_object(*app_);
    salon_->effects_group = rt_->newGroup(&rt_->stage());
    game::create_cut_effect(*salon_);
    game::start_emitter(*salon_, game::HairDryerEmmiter);
    game::start_emitter(*salon_, game::ShowerEmmiter);
    dryer_ = rt_->particles().get_emitter(game::HairDryerEmmiter);
    shower_ = rt_->particles().get_emitter(game::ShowerEmmiter);
  }
  ~BusySalon() {
    salon_.reset();
    app_.reset();
    rt_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  engine::Particles& particles() { return rt_->particles(); }

  // One frame: fingers circling the head, the dryer aimed at it, a cut every few frames.
  void step() {
    const double t = frame_ * kFrame / 1000;
    const double fx = 160 + 90 * std::cos(t * 2), fy = 200 + 60 * std::sin(t * 2);
    dryer_->x = fx;
    dryer_->y = fy;
    dryer_->rotation = std::atan2(200 - fy, 160 - fx) * 180 / M_PI + 90;
    shower_->x = 320 - fx;
    shower_->y = fy - 40;
    if (frame_ % 6 == 0) game::fly_cut_hair(*salon_, 1, {fx, fy + 60});
    particles().update(kFrame);
    ++frame_;
  }

 private:
  fs::path root_;
  std::unique_ptr<engine::Runtime> rt_;
  std::unique_ptr<app::App> app_;
  std::unique_ptr<game::Salon> salon_;
  std::shared_ptr<engine::Emitter> dryer_, shower_;
  int frame_ = 0;
};

void BM_BusySalonParticleFrame(benchmark::State& state) {
  BusySalon salon;
  for (int i = 0; i < 600; ++i) salon.step();  // 10 s: every pool at its steady size
  const std::size_t capacity = salon.particles().pool_capacity();
  for (auto _ : state) salon.step();
  state.counters["particles"] = static_cast<double>(salon.particles().particle_count());
  state.counters["pool_growth"] = static_cast<double>(salon.particles().pool_capacity() - capacity);
}
BENCHMARK(BM_BusySalonParticleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
