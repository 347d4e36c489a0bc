// The costliest frames of the washing, drying and colouring tools, on the whole game headless in the
// salon with character 1 (164 long strands with their wet overlays). Each measures the one frame in
// which the tool does its work (the frames its throttle lets pass idle go untimed):
// - the shower sweeping the head with every strand wet and its drops falling;
// - the dryer turning, drying and re-layering every strand, with its air particles and the flutter;
// - a colour spray replacing the strands under the finger, every frame.
// The repetitions' medians are the figures to watch.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/salon_bench.hpp"
#include "engine/events.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "game/game.hpp"
#include "game/items.hpp"
#include "game/lib_character.hpp"
#include "game/shaping_tools.hpp"
#include "game/tool_selection.hpp"
#include "game/tool_state.hpp"

namespace {

class SalonRun {
 public:
  SalonRun() : game_(1, 1000, 640, 960) {}

  engine::Runtime& rt() { return game_.rt(); }
  game::Salon& salon() { return game_.salon(); }

  void select(const std::string& type, int color = 0) { game_.select(type, color); }
  void touch(engine::TouchPhase phase, engine::Point p) {
    rt().input().queue_touch(phase, p.x, p.y);
    rt().step();
  }
  // Frames go by, the finger resting at p, while the tool holds off (its throttle or its armed turn).
  template <class HoldsOff>
  void wait_out(HoldsOff holds_off, engine::Point p) {
    while (holds_off()) touch(engine::TouchPhase::Moved, p);
  }

  // The finger's path over the head, row after row, as the child sweeps it.
  engine::Point sweep(int step) const {
    const int columns = 20, rows = 18;
    const int i = step % (columns * rows);
    const int row = i / columns, column = i % columns;
    const bool back = row % 2 == 1;
    return {80 + 8.0 * (back ? columns - 1 - column : column), 90 + 14.0 * row};
  }

 private:
  bench_support::SalonGame game_;
};

void BM_ShowerFrameAllWetDripping(benchmark::State& state) {
  SalonRun run;
  run.select("shower");
  // Soak the whole head first and let the drops start.
  run.touch(engine::TouchPhase::Began, run.sweep(0));
  for (int i = 1; i < 1200; ++i) run.touch(engine::TouchPhase::Moved, run.sweep(i));
  run.rt().advance(5000);
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const engine::Point p = run.sweep(step++);
    run.wait_out([&run] { return game::pause_running(run.salon(), game::ToolPause::shower_timeout); }, p);
    run.rt().input().queue_touch(engine::TouchPhase::Moved, p.x, p.y);
    state.ResumeTiming();
    run.rt().step();
  }
  int wet = 0, drops = 0;
  for (const auto& s : run.salon().character->hair_array) {
    wet += s->wet_alpha == 1;
    drops += run.salon().salon_root->item("wet_drop" + std::to_string(s->index)) != nullptr;
  }
  state.counters["wet_strands"] = wet;
  state.counters["drops"] = drops;
}

void BM_DryerFrameAllStrands(benchmark::State& state) {
  SalonRun run;
  run.select("dryer");
  run.touch(engine::TouchPhase::Began, run.sweep(0));
  // The air particles fill the screen.
  for (int i = 1; i < 300; ++i) run.touch(engine::TouchPhase::Moved, run.sweep(i));
  int step = 300;
  for (auto _ : state) {
    state.PauseTiming();
    // A move arms the turn; the next frame carries it out.
    const engine::Point p = run.sweep(step++);
    run.wait_out([&run] { return game::root_timer_running(run.salon(), "hairDryerDelay"); }, p);
    run.touch(engine::TouchPhase::Moved, p);
    run.rt().input().queue_touch(engine::TouchPhase::Moved, p.x, p.y);
    state.ResumeTiming();
    run.rt().step();
  }
  state.counters["particles"] = static_cast<double>(run.rt().particles().particle_count());
}

void BM_SprayRecolourFrame(benchmark::State& state) {
  SalonRun run;
  int step = 0, replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Every strand takes the other colour again, so the finger replaces whatever it reaches.
    run.select("spray", step % 2 == 0 ? 6 : 2);
    const engine::Point p = run.sweep(step++ * 7);
    const auto before = run.salon().character->hair_array;
    run.rt().input().queue_touch(step == 1 ? engine::TouchPhase::Began : engine::TouchPhase::Moved, p.x, p.y);
    state.ResumeTiming();
    run.rt().step();
    state.PauseTiming();
    for (std::size_t i = 0; i < before.size(); ++i) replaced += before[i] != run.salon().character->hair_array[i];
    state.ResumeTiming();
  }
  state.counters["replaced_per_frame"] = benchmark::Counter(replaced, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ShowerFrameAllWetDripping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DryerFrameAllStrands)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SprayRecolourFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
