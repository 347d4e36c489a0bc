// The whole game as a child plays it, headless at 640x960 with every frame drawn: start-up, the menu,
// Play, a character, the salon with its tools on the hair, the showcase, Back, Home and the menu
// again. Each frame's wall time is taken from one frame to the next (update, draw list, rendering and
// any scene building in between); the replay reports the frames' p50, p90, p99 and maximum, scene
// changes included, and the process's peak memory. Start-up is measured to the first menu frame.
// Pictures are decoded once per process: the first repetition is the cold one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "app/globals.hpp"
#include "app/main.hpp"
#include "engine/runtime.hpp"
#include "game/game.hpp"
#include "game/items.hpp"
#include "game/lib_character.hpp"
#include "game/tool_selection.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Game {
 public:
  Game() {
    documents_ = fs::temp_directory_path() / ("salon-replay-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(documents_);
    engine::RuntimeConfig c;
    app::config::apply(c);
    c.headless = true;
    c.renderHeadless = true;
    c.screenWidth = 640;
    c.screenHeight = 960;
    c.resourceDir = SALON_RESOURCE_DIR;
    c.documentsDir = c.temporaryDir = c.picturesDir = documents_;
    c.device = engine::DeviceProfile::for_target("play");
    runtime_ = std::make_unique<engine::Runtime>(c);
    runtime_->set_log_sink([this](const std::string& line) { warnings_ += line.rfind("RENDERER:", 0) == 0; });
    app_ = std::make_unique<app::App>(*runtime_);
    app::main(*app_, app::StartOptions{"play", false});
  }
  ~Game() {
    app_.reset();
    runtime_.reset();
    std::error_code ec;
    fs::remove_all(documents_, ec);
  }

  engine::Runtime& rt() { return *runtime_; }
  int warnings() const { return warnings_; }

  void touch(engine::TouchPhase phase, engine::Point p) {
    rt().input().queue_touch(phase, p.x, p.y);
    rt().step();
  }
  bool tap(const std::string& name) {
    const auto object = engine::find_by_name(rt().stage_ptr(), name);
    if (!object) return false;
    const engine::Bounds b = object->contentBounds();
    const engine::Point p{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    touch(engine::TouchPhase::Began, p);
    touch(engine::TouchPhase::Ended, p);
    return true;
  }
  void settle(double ms) {
    rt().advance(ms);
    for (int i = 0; i < 240 && rt().scenes().changing(); ++i) rt().step();
  }
  game::Salon& salon() { return dynamic_cast<game::GameScene&>(*rt().scenes().find("game")).salon(); }
  // Rows of strokes over the hair, the finger down all the way.
  void work_the_hair() {
    touch(engine::TouchPhase::Began, {80, 140});
    for (int row = 0; row < 5; ++row)
      for (int i = 0; i <= 30; ++i) {
        const double t = row % 2 ? 1 - i / 30.0 : i / 30.0;
        touch(engine::TouchPhase::Moved, {80 + 160 * t, 140 + 40.0 * row});
      }
    touch(engine::TouchPhase::Ended, {80, 300});
    rt().advance(300);
  }

 private:
  fs::path documents_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<app::App> app_;
  int warnings_ = 0;
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_WholeGameReplay(benchmark::State& state) {
  std::vector<double> frames;
  int warnings = 0;
  for (auto _ : state) {
    frames.clear();
    Game game;
    Clock::time_point last = Clock::now();
    game.rt().addFrameListener([&](double) {
      const Clock::time_point now = Clock::now();
      frames.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    });
    bool ok = true;
    game.settle(400);
    ok = ok && game.tap("button_start");
    game.settle(700);
    ok = ok && game.tap("character_1");
    game.rt().advance(300);
    ok = ok && game.tap("next_button");
    game.settle(700);
    ok = ok && game.rt().scenes().current_name() == "game";
    if (ok) {
      for (const char* tool : {"shampoo", "shower", "towel", "dryer", "comb", "scissors", "curl", "spray"}) {
        for (const game::SlotPtr& s : game.salon().navigator->slots)
          if (s->type == tool) {
            game::select_tool(game.salon(), *s);
            break;
          }
        game.rt().advance(350);
        game.work_the_hair();
      }
    }
    ok = ok && game.tap("next_button");
    game.settle(1100);
    ok = ok && game.tap("back_button");
    game.settle(1100);
    ok = ok && game.tap("home_button");
    game.settle(700);
    ok = ok && game.rt().scenes().current_name() == "menu";
    if (!ok) {
      state.SkipWithError("the replay lost its way (resources missing?)");
      return;
    }
    warnings = game.warnings();
    frames.erase(frames.begin());  // from start-up to the first listener call
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["p50_ms"] = percentile(frames, 0.50);
  state.counters["p90_ms"] = percentile(frames, 0.90);
  state.counters["p99_ms"] = percentile(frames, 0.99);
  state.counters["max_ms"] = percentile(frames, 1.0);
  state.counters["peak_mb"] = peak_memory_mb();
  state.counters["warnings"] = warnings;
}
BENCHMARK(BM_WholeGameReplay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartUpToFirstMenuFrame(benchmark::State& state) {
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Game game;
    game.rt().step();  // the first frame, drawn
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (game.rt().scenes().current_name() != "menu") state.SkipWithError("no menu");
  }
}
BENCHMARK(BM_StartUpToFirstMenuFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
