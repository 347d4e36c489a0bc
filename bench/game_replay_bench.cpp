// The whole game as a child plays it, headless at 640x960 with every frame drawn: start-up, the menu,
// Play, a character, the salon with its tools on the hair, the showcase, Back, Home and the menu
// again. Each frame's wall time is taken from one frame to the next (update, draw list, rendering and
// any scene building in between); the replay reports the frames' p50, p90, p99 and maximum, scene
// changes included, and the peak memory. Start-up is measured to the first menu frame.
//
// Pictures, fonts and the decoders' own set-up are paid once per process, so the cold figures come from
// a fresh process for every repetition (this program started again with --cold-replay or --cold-start,
// printing its figures on one line); the warm replay runs in this process after one replay unmeasured.
// The worst frames of each replay, with their scene, go to stderr.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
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

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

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
    c.server = "127.0.0.1:1";  // the game's requests go to a closed local port, never to the internet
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

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

struct Replay {
  bool ok = false;
  double startup_ms = 0;  // to the end of the first menu frame
  std::vector<double> frames;
  int warnings = 0;
  double peak_mb = 0;
};

// One whole-game replay in this process; the worst frames, with their scenes, go to stderr.
Replay replay() {
  Replay r;
  std::vector<std::string> scenes;
  const Clock::time_point start = Clock::now();
  Game game;
  Clock::time_point last{};
  game.rt().addFrameListener([&](double) {
    const Clock::time_point now = Clock::now();
    if (last != Clock::time_point{}) {
      r.frames.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      scenes.push_back(game.rt().scenes().current_name() + (game.rt().scenes().changing() ? " (changing)" : ""));
    }
    last = now;
  });
  game.rt().step();  // the first menu frame, drawn
  r.startup_ms = ms_since(start);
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
  r.ok = ok && game.rt().scenes().current_name() == "menu";
  r.warnings = game.warnings();
  r.peak_mb = peak_memory_mb();

  std::vector<std::size_t> order(r.frames.size());
  std::iota(order.begin(), order.end(), 0);
  const std::size_t worst = std::min<std::size_t>(5, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(worst), order.end(),
                    [&](std::size_t a, std::size_t b) { return r.frames[a] > r.frames[b]; });
  std::fprintf(stderr, "worst frames:");
  for (std::size_t i = 0; i < worst; ++i)
    std::fprintf(stderr, " #%zu %.1f ms %s;", order[i], r.frames[order[i]], scenes[order[i]].c_str());
  std::fprintf(stderr, "\n");
  return r;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

void report(benchmark::State& state, const Replay& r) {
  state.counters["frames"] = static_cast<double>(r.frames.size());
  state.counters["p50_ms"] = percentile(r.frames, 0.50);
  state.counters["p90_ms"] = percentile(r.frames, 0.90);
  state.counters["p99_ms"] = percentile(r.frames, 0.99);
  state.counters["max_ms"] = percentile(r.frames, 1.0);
  state.counters["startup_ms"] = r.startup_ms;
  state.counters["peak_mb"] = r.peak_mb;
  state.counters["warnings"] = r.warnings;
}

// The figures of a fresh process on one line: ok, start-up, peak memory, warnings, then the frames.
std::string to_line(const Replay& r) {
  std::ostringstream out;
  out << r.ok << ' ' << r.startup_ms << ' ' << r.peak_mb << ' ' << r.warnings;
  for (double f : r.frames) out << ' ' << f;
  return out.str();
}

Replay from_line(const std::string& line) {
  std::istringstream in(line);
  Replay r;
  in >> r.ok >> r.startup_ms >> r.peak_mb >> r.warnings;
  for (double f; in >> f;) r.frames.push_back(f);
  return r;
}

// Runs this program again with `mode` and gives what it printed on stdout (empty when it failed).
std::string run_fresh(const char* mode) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  std::string mode_arg = mode;
  char* argv[] = {self, mode_arg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return text;
}

void BM_WholeGameReplayCold(benchmark::State& state) {
  Replay r;
  for (auto _ : state) r = from_line(run_fresh("--cold-replay"));
  if (!r.ok) return state.SkipWithError("the replay lost its way (resources missing?)");
  report(state, r);
}
BENCHMARK(BM_WholeGameReplayCold)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WholeGameReplayWarm(benchmark::State& state) {
  static const bool warmed = replay().ok;  // pictures and fonts in the process's caches
  Replay r;
  for (auto _ : state) r = replay();
  if (!warmed || !r.ok) return state.SkipWithError("the replay lost its way (resources missing?)");
  report(state, r);
}
BENCHMARK(BM_WholeGameReplayWarm)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartUpToFirstMenuFrame(benchmark::State& state) {
  for (auto _ : state) {
    const std::string text = run_fresh("--cold-start");
    if (text.empty()) return state.SkipWithError("no menu");
    state.SetIterationTime(std::stod(text) / 1000);
  }
}
BENCHMARK(BM_StartUpToFirstMenuFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A fresh process's start-up: to the end of the first menu frame.
int cold_start() {
  const Clock::time_point start = Clock::now();
  Game game;
  game.rt().step();
  const double ms = ms_since(start);
  if (game.rt().scenes().current_name() != "menu") return 1;
  std::printf("%f\n", ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--cold-replay") return std::printf("%s\n", to_line(replay()).c_str()) > 0 ? 0 : 1;
  if (mode == "--cold-start") return cold_start();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
