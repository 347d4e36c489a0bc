// The house-ad creative view of a rich creative (tests/support/house_creative.hpp): building the view
// from its decoded template and data, and one frame of the open view (update, draw list and a full
// software render at 720 x 1280). The repetitions' medians are the figures to watch.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "app/config.hpp"
#include "app/globals.hpp"
#include "app/settings.hpp"
#include "engine/renderer.hpp"
#include "engine/runtime.hpp"
#include "lib_ads/lib_ads_pimvel_view.hpp"
#include "tests/support/house_creative.hpp"

namespace {

namespace fs = std::filesystem;

// A headless game instance with its settings and the creative's images in its documents.
class HouseViewGame {
 public:
  HouseViewGame() : documents_(fs::temp_directory_path() / ("house-view-bench-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(documents_);
    testing_support::write_rich_creative_images(documents_);
    engine::RuntimeConfig c;
    app::config::apply(c);
    c.headless = true;
    c.screenWidth = 720;
    c.screenHeight = 1280;
    c.resourceDir = SALON_RESOURCE_DIR;
    c.documentsDir = c.temporaryDir = c.picturesDir = documents_;
    c.device = engine::DeviceProfile::for_target("play");
    c.server = "127.0.0.1:1";
    runtime_ = std::make_unique<engine::Runtime>(c);
    runtime_->set_log_sink([](const std::string&) {});
    app_ = std::make_unique<app::App>(*runtime_);
    app_->pimvel_settings = std::make_unique<const app::Settings>(app::make_settings("play", "Android", 28));
  }
  ~HouseViewGame() {
    app_.reset();
    runtime_.reset();
    std::error_code ec;
    fs::remove_all(documents_, ec);
  }
  HouseViewGame(const HouseViewGame&) = delete;
  HouseViewGame& operator=(const HouseViewGame&) = delete;

  std::shared_ptr<ads::creative_view> build() {
    return ads::new_creative_view(*app_, creative_, layout_template_);
  }
  engine::Runtime& rt() { return *runtime_; }

 private:
  fs::path documents_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<app::App> app_;
  const engine::Value creative_ = testing_support::decoded(testing_support::kRichCreative);
  const engine::Value layout_template_ = testing_support::decoded(testing_support::kRichTemplate);
};

void BM_BuildView(benchmark::State& state) {
  HouseViewGame game;
  game.build()->destroy();  // the pictures' headers are read once per process
  for (auto _ : state) {
    auto view = game.build();
    benchmark::DoNotOptimize(view.get());
    state.PauseTiming();
    view->destroy();
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildView)->Unit(benchmark::kMicrosecond);

void BM_OpenViewFrame(benchmark::State& state) {
  HouseViewGame game;
  auto view = game.build();
  game.rt().stage().insert(view->group);
  view->group->x = game.rt().screen().contentCenterX;
  view->group->y = game.rt().screen().contentCenterY;
  engine::Runtime& rt = game.rt();
  rt.renderer().set_threads(static_cast<int>(state.range(0)));
  rt.renderer().build_draw_list(rt.stage());
  rt.renderer().rasterize();  // the pictures decoded and the blurred background made
  for (auto _ : state) {
    rt.step();
    rt.renderer().build_draw_list(rt.stage());
    rt.renderer().redraw_all();  // the whole picture, nothing kept from the frame before
    rt.renderer().rasterize();
  }
  state.counters["draw_items"] = static_cast<double>(rt.renderer().draw_list_size());
  view->destroy();
}
// Rasteriser threads: 0 is the game's own choice, 1 draws on the calling thread alone.
BENCHMARK(BM_OpenViewFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
