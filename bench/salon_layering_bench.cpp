// One layering of all 165 strands of character 4 by nearness to a point, with every distance measured
// anew, as the dryer does on each step. The point circles the head so that each layering really
// re-orders the strands. The repetitions' median is the figure to watch (target: at most 30 us).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/config.hpp"
#include "app/globals.hpp"
#include "app/main.hpp"
#include "engine/runtime.hpp"
#include "game/hair_strand.hpp"
#include "game/lib_character.hpp"

namespace {

namespace fs = std::filesystem;

struct Salon {
  fs::path root = fs::temp_directory_path() / "salon-layering-bench";
  std::unique_ptr<engine::Runtime> rt;
  std::unique_ptr<app::App> app;
  game::CharacterPtr character;

  Salon() {
    fs::create_directories(root / "docs");
    engine::RuntimeConfig config;
    app::config::apply(config);
    config.headless = true;
    config.resourceDir = SALON_RESOURCE_DIR;
    config.documentsDir = root / "docs";
    config.temporaryDir = root;
    config.device = engine::DeviceProfile::for_target("play");
    rt = std::make_unique<engine::Runtime>(config);
    rt->set_log_sink([](const std::string&) {});
    app = std::make_unique<app::App>(*rt);
    app::main(*app, app::StartOptions{});
    // Placed as the salon places it: screen centre, visible bottom - 160, scale 0.85.
    auto character_group = rt->newGroup(&rt->stage());
    character_group->x = 160;
    character_group->y = 320;
    character_group->xScale = character_group->yScale = 0.85;
    character = game::lib_character::new_character(*app, {4, nullptr});
    character_group->insert(character->group);
  }
  ~Salon() {
    character.reset();
    app.reset();
    rt.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_LayerByNearnessCharacter4(benchmark::State& state) {
  Salon salon;
  if (!salon.character || salon.character->hair_array.size() != 165) {
    state.SkipWithError("character 4 could not be built (resources missing?)");
    return;
  }
  auto& hair = salon.character->hair_array;
  int step = 0;
  for (auto _ : state) {
    const double a = step++ * 0.7;
    game::layer_by_nearness(*salon.character, {160 + 110 * std::cos(a), 150 + 90 * std::sin(a)}, true);
    benchmark::DoNotOptimize(hair.front()->distance);
  }
  state.counters["strands"] = static_cast<double>(hair.size());
}
BENCHMARK(BM_LayerByNearnessCharacter4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
