// The salon's idle frame on a 720x1280 screen: the character breathing, blinking and in its mood
// cycle, all its strands with their wet overlays, the background and the shelf. Two halves of a
// frame, measured apart: the update with the draw-list building (one 60 Hz step: timers, transitions,
// particles, frame listeners; then the walk of the tree), and the software rasterisation of that list.
// The repetitions' medians are the figures to watch.
#include <benchmark/benchmark.h>

#include "bench/salon_bench.hpp"
#include "engine/renderer.hpp"
#include "engine/runtime.hpp"

namespace {


void BM_SalonIdleFrameUpdateAndDrawList(benchmark::State& state) {
  bench_support::SalonGame salon(4, 3000);
  engine::Runtime& rt = salon.rt();
  for (auto _ : state) {
    rt.step();
    rt.renderer().build_draw_list(rt.stage());
  }
  state.counters["draw_items"] = static_cast<double>(rt.renderer().draw_list_size());
}

void BM_SalonIdleFrameRasterize(benchmark::State& state) {
  bench_support::SalonGame salon(4, 3000);
  engine::Runtime& rt = salon.rt();
  rt.renderer().build_draw_list(rt.stage());
  rt.renderer().rasterize();  // warms the picture cache
  for (auto _ : state) {
    rt.renderer().redraw_all();  // the whole picture, nothing kept from the frame before
    rt.renderer().rasterize();
  }
  state.counters["draw_items"] = static_cast<double>(rt.renderer().draw_list_size());
}

}  // namespace

BENCHMARK(BM_SalonIdleFrameUpdateAndDrawList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SalonIdleFrameRasterize)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
