// The salon's idle frame on a 720x1280 screen: the character breathing, blinking and in its mood
// cycle, all its strands with their wet overlays, the background and the shelf. Two halves of a
// frame, measured apart: the update with the draw-list building (one 60 Hz step: timers, transitions,
// particles, frame listeners; then the walk of the tree), and the software rasterisation of that list.
// The repetitions' medians are the figures to watch.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/config.hpp"
#include "app/globals.hpp"
#include "app/main.hpp"
#include "engine/renderer.hpp"
#include "engine/runtime.hpp"

namespace {

namespace fs = std::filesystem;

// The whole game headless, in the salon with character 4 (the most strands), 3 s after entering.
class Salon {
 public:
  Salon() {
    documents_ = fs::temp_directory_path() / ("salon-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(documents_);
    engine::RuntimeConfig c;
    app::config::apply(c);
    c.headless = true;
    c.screenWidth = 720;
    c.screenHeight = 1280;
    c.resourceDir = SALON_RESOURCE_DIR;
    c.documentsDir = documents_;
    c.temporaryDir = documents_;
    c.picturesDir = documents_;
    c.device = engine::DeviceProfile::for_target("play");
    runtime_ = std::make_unique<engine::Runtime>(c);
    runtime_->set_log_sink([](const std::string&) {});
    app_ = std::make_unique<app::App>(*runtime_);
    app::main(*app_, app::StartOptions{"play", false});
    runtime_->advance(400);
    app_->choosen_character_id = 4;
    runtime_->scenes().goto_scene("game");
    runtime_->advance(3000);
  }
  ~Salon() {
    app_.reset();
    runtime_.reset();
    std::error_code ec;
    fs::remove_all(documents_, ec);
  }
  engine::Runtime& rt() { return *runtime_; }

 private:
  fs::path documents_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<app::App> app_;
};

void BM_SalonIdleFrameUpdateAndDrawList(benchmark::State& state) {
  Salon salon;
  engine::Runtime& rt = salon.rt();
  for (auto _ : state) {
    rt.step();
    rt.renderer().build_draw_list(rt.stage());
  }
  state.counters["draw_items"] = static_cast<double>(rt.renderer().draw_list_size());
}

void BM_SalonIdleFrameRasterize(benchmark::State& state) {
  Salon salon;
  engine::Runtime& rt = salon.rt();
  rt.renderer().build_draw_list(rt.stage());
  rt.renderer().rasterize();  // warms the picture cache
  for (auto _ : state) rt.renderer().rasterize();
  state.counters["draw_items"] = static_cast<double>(rt.renderer().draw_list_size());
}

}  // namespace

BENCHMARK(BM_SalonIdleFrameUpdateAndDrawList)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_SalonIdleFrameRasterize)->Unit(benchmark::kMillisecond)->Repetitions(7)->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
