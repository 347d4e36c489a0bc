// The busiest frames of the shaping tools, in the salon on a 720x1280 screen with character 2 (155
// long strands with their wet overlays). Each measures one 60 Hz step of the game (input, timers,
// transitions, particles, frame listeners) with a touch move queued for it:
// - the comb sweeping across the whole head, every strand it passes grabbed and bent, the comb's
//   20 ms pause lifted before each frame so that it works in every one;
// - the same with every strand that can be held grabbed before each frame (the upper bound);
// - that upper bound on a character given 165, 660 and 1320 strands (the hair laid out again and
//   again), where each frame's cost must grow only linearly with the strands held;
// - the scissors sweeping across the hair, cutting, drawing the trail and throwing cut hair (the hair
//   grows back, unmeasured, whenever it has been cut short).
// The repetitions' medians are the figures to watch; the target is 1 ms per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/salon_bench.hpp"
#include "engine/events.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "game/game.hpp"
#include "game/hair_layouts.hpp"
#include "game/hair_strand.hpp"
#include "game/items.hpp"
#include "game/lib_character.hpp"
#include "game/shaping_tools.hpp"
#include "game/tool_selection.hpp"
#include "game/tool_state.hpp"

namespace {

constexpr int kComb = 5, kScissors = 6;

// The whole game headless, in the salon with character 2, with a tool selected and a finger down.
class SalonWithTool {
 public:
  // `strands`: the hair is laid out again until the character has that many (0: its own hair).
  explicit SalonWithTool(int tool, std::size_t strands = 0) : game_(2, 1000), salon_(&game_.salon()) {
    if (strands > 0) set_strand_count(strands);
    game::select_tool(*salon_, *salon_->navigator->slot(tool));
    for (const auto& s : hair()) lengths_.push_back(s->yScale);
    rt().advance(400);
  }
  engine::Runtime& rt() { return game_.rt(); }
  game::Salon& salon() { return *salon_; }
  std::vector<game::StrandPtr>& hair() { return salon_->character->hair_array; }

  // The finger's path: back and forth across the head and the hair hanging beside it, lower with
  // each pass, then up again.
  engine::Point path(long frame) const {
    const double t = static_cast<double>(frame % 120) / 120;  // one pass each way per 2 s
    const double x = 70 + 180 * (t < 0.5 ? t * 2 : 2 - t * 2);
    const double y = 170 + 12 * static_cast<double>((frame / 60) % 15);
    return {x, y};
  }
  void touch(engine::TouchPhase phase, engine::Point p) { rt().input().queue_touch(phase, p.x, p.y); }
  // The comb's pause between two passes is lifted: the comb works in the coming frame.
  void lift_comb_pause() {
    game::tool_state(*salon_)->pause_until[static_cast<std::size_t>(game::ToolPause::comb_delay)] =
        game::ToolState::kNever;
  }
  // Every visible strand that is not held is grabbed, as if the finger had passed over it.
  void grab_all() {
    for (const auto& s : hair())
      if (!s->change_hair && s->isVisible) game::grab_strand(*salon_, *s);
  }
  // Strands cut shorter than half their length grow back at once.
  void regrow() {
    auto& h = hair();
    for (std::size_t i = 0; i < h.size(); ++i) {
      game::hair_strand& s = *h[i];
      if (s.yScale < lengths_[i] * 0.5) {
        s.yScale = lengths_[i];
        game::sync_overlay(s);
      }
    }
  }
  void set_strand_count(std::size_t n) {
    game::Character& c = *salon_->character;
    while (hair().size() < n) game::place_hair(c, game::layout_for(c.id));
    while (hair().size() > n) {
      hair().back()->removeSelf();
      if (hair().back()->wet_image) hair().back()->wet_image->removeSelf();
      hair().pop_back();
    }
  }
  int grabbed() const {
    int n = 0;
    for (const auto& s : salon_->character->hair_array) n += s->change_hair;
    return n;
  }

 private:
  bench_support::SalonGame game_;
  game::Salon* salon_ = nullptr;
  std::vector<double> lengths_;
};

void BM_CombSweepFrame(benchmark::State& state) {
  SalonWithTool salon(kComb);
  long frame = 0;
  salon.touch(engine::TouchPhase::Began, salon.path(frame));
  salon.rt().step();
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    salon.lift_comb_pause();
    salon.touch(engine::TouchPhase::Moved, salon.path(++frame));
    state.ResumeTiming();
    salon.rt().step();
    state.PauseTiming();
    held += salon.grabbed();
    state.ResumeTiming();
  }
  state.counters["strands_held"] = held / static_cast<double>(state.iterations());
}

// The comb with every strand grabbed each frame: the upper bound of the comb's cost. The argument is the
// number of strands laid out (0: the character's own).
void BM_CombHeldStrandsFrame(benchmark::State& state) {
  SalonWithTool salon(kComb, static_cast<std::size_t>(state.range(0)));
  long frame = 0;
  salon.touch(engine::TouchPhase::Began, salon.path(frame));
  salon.rt().step();
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    salon.grab_all();
    held += salon.grabbed();
    salon.lift_comb_pause();
    salon.touch(engine::TouchPhase::Moved, salon.path(++frame));
    state.ResumeTiming();
    salon.rt().step();
  }
  state.counters["strands_held"] = held / static_cast<double>(state.iterations());
}

void BM_ScissorsSweepFrame(benchmark::State& state) {
  SalonWithTool salon(kScissors);
  long frame = 0;
  salon.touch(engine::TouchPhase::Began, salon.path(frame));
  salon.rt().step();
  for (auto _ : state) {
    state.PauseTiming();
    salon.regrow();
    salon.touch(engine::TouchPhase::Moved, salon.path(++frame));
    state.ResumeTiming();
    salon.rt().step();
  }
  state.counters["particles"] = static_cast<double>(salon.rt().particles().particle_count());
}

}  // namespace

BENCHMARK(BM_CombSweepFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CombHeldStrandsFrame)
    ->Arg(0)
    ->Arg(165)
    ->Arg(660)
    ->Arg(1320)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScissorsSweepFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
