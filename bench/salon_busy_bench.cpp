// The busiest salon states as a player meets them, whole frames at 720x1280: the update (input,
// timers, transitions, particles, frame listeners), the draw list and the software rendering, on the
// machine's threads and on one. States:
// - soaked hair with the shower running (every strand wet, its drops falling);
// - the dryer turning every strand, its air particles filling the screen;
// - a colour spray's mist at its densest;
// - scissors cutting, with cut hair flying;
// - the richest particle moment: dryer, shower and cut hair all at once.
// Frames are drawn as the game draws them: only what changed since the last frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "bench/salon_bench.hpp"
#include "engine/particles.hpp"
#include "engine/renderer.hpp"
#include "engine/runtime.hpp"
#include "game/effects.hpp"
#include "game/game.hpp"
#include "game/items.hpp"
#include "game/lib_character.hpp"
#include "game/shaping_tools.hpp"
#include "game/tool_selection.hpp"
#include "game/tool_state.hpp"

namespace {

class BusySalon {
 public:
  BusySalon(int character, int threads) : game_(character, 1000) { rt().renderer().set_threads(threads); }
  engine::Runtime& rt() { return game_.rt(); }
  game::Salon& salon() { return game_.salon(); }

  void select(const std::string& type, int color = 0) { game_.select(type, color); }
  // The finger's path over the head, row after row, as the child sweeps it.
  static engine::Point sweep(int step) {
    const int columns = 20, rows = 18;
    const int i = step % (columns * rows);
    const int row = i / columns, column = i % columns;
    const bool back = row % 2 == 1;
    return {80 + 8.0 * (back ? columns - 1 - column : column), 90 + 14.0 * row};
  }
  void touch(engine::TouchPhase phase, engine::Point p) { rt().input().queue_touch(phase, p.x, p.y); }
  // One frame as the game draws it.
  void frame() {
    rt().step();
    rt().renderer().build_draw_list(rt().stage());
    rt().renderer().rasterize();
  }
  // Frames of setting up, updated but not drawn (the measured ones are).
  void frames(int n, const std::function<engine::Point(int)>& finger) {
    for (int i = 0; i < n; ++i) {
      touch(engine::TouchPhase::Moved, finger(step_++));
      rt().step();
    }
  }
  int next_step() { return step_++; }

 private:
  bench_support::SalonGame game_;
  int step_ = 0;
};

// Sets the salon into a state, then gives the finger's next position each frame.
using Setup = std::function<void(BusySalon&)>;

void run(benchmark::State& state, int character, const Setup& setup, const std::function<void(BusySalon&)>& before) {
  BusySalon salon(character, static_cast<int>(state.range(0)));
  setup(salon);
  salon.frame();  // the first frame draws everything
  for (auto _ : state) {
    state.PauseTiming();
    before(salon);
    state.ResumeTiming();
    salon.frame();
  }
  state.counters["draw_items"] = static_cast<double>(salon.rt().renderer().draw_list_size());
  state.counters["particles"] = static_cast<double>(salon.rt().particles().particle_count());
}

void moving_finger(BusySalon& s) { s.touch(engine::TouchPhase::Moved, BusySalon::sweep(s.next_step())); }

void BM_SoakedHairShowerRunning(benchmark::State& state) {
  run(
      state, 1,
      [](BusySalon& s) {
        s.select("shower");
        s.touch(engine::TouchPhase::Began, BusySalon::sweep(0));
        s.rt().step();
        s.frames(1200, BusySalon::sweep);  // the whole head soaked, the drops running
      },
      moving_finger);
}

void BM_DryerTurningEveryStrand(benchmark::State& state) {
  run(
      state, 1,
      [](BusySalon& s) {
        s.select("dryer");
        s.touch(engine::TouchPhase::Began, BusySalon::sweep(0));
        s.rt().step();
        s.frames(300, BusySalon::sweep);  // the air particles fill the screen
      },
      moving_finger);
}

void BM_SprayMistDensest(benchmark::State& state) {
  run(
      state, 1,
      [](BusySalon& s) {
        s.select("spray", 6);
        s.touch(engine::TouchPhase::Began, BusySalon::sweep(0));
        s.rt().step();
        s.frames(240, [](int i) { return BusySalon::sweep(i * 7); });
      },
      [](BusySalon& s) { s.touch(engine::TouchPhase::Moved, BusySalon::sweep(s.next_step() * 7)); });
}

void BM_ScissorsWithFlyingHair(benchmark::State& state) {
  run(
      state, 2,
      [](BusySalon& s) {
        s.select("scissors");
        s.touch(engine::TouchPhase::Began, {70, 170});
        s.rt().step();
        s.frames(120, [](int i) { return engine::Point{70 + 180 * std::fabs(std::sin(i / 40.0)), 170 + 2.0 * (i % 90)}; });
      },
      [](BusySalon& s) {
        const int i = s.next_step();
        s.touch(engine::TouchPhase::Moved, {70 + 180 * std::fabs(std::sin(i / 40.0)), 170 + 2.0 * (i % 90)});
      });
}

void BM_RichestParticleMoment(benchmark::State& state) {
  const auto aim = [](BusySalon& s, int frame) {
    const double t = frame / 60.0;
    const double fx = 160 + 90 * std::cos(t * 2), fy = 200 + 60 * std::sin(t * 2);
    auto& particles = s.rt().particles();
    if (auto dryer = particles.get_emitter(game::HairDryerEmmiter)) {
      dryer->x = fx;
      dryer->y = fy;
    }
    if (auto shower = particles.get_emitter(game::ShowerEmmiter)) {
      shower->x = 320 - fx;
      shower->y = fy - 40;
    }
    if (frame % 6 == 0) game::fly_cut_hair(s.salon(), 1, {fx, fy + 60});
  };
  run(
      state, 1,
      [&](BusySalon& s) {
        game::create_cut_effect(s.salon());
        game::start_emitter(s.salon(), game::HairDryerEmmiter);
        game::start_emitter(s.salon(), game::ShowerEmmiter);
        for (int i = 0; i < 600; ++i) {  // 10 s: every pool at its steady size
          aim(s, s.next_step());
          s.rt().step();
        }
      },
      [&](BusySalon& s) { aim(s, s.next_step()); });
}

// Threads 0: as many as the machine has (within the renderer's bound).
#define BUSY(fn) BENCHMARK(fn)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
BUSY(BM_SoakedHairShowerRunning);
BUSY(BM_DryerTurningEveryStrand);
BUSY(BM_SprayMistDensest);
BUSY(BM_ScissorsWithFlyingHair);
BUSY(BM_RichestParticleMoment);

}  // namespace

BENCHMARK_MAIN();
