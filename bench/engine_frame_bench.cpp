// One frame of a busy scene at 720 x 1280: 400 rotated and scaled pictures in nested groups (a head of
// hair). Measures the update with the draw-list build, the software rasterising, and one touch's hit test.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/renderer.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"

// Counts heap allocations, so the benchmark can show that a warm frame makes none. The replacements
// use malloc and free, which GCC takes for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

// A round, soft-edged picture, plain and "-hd".
void write_strand_picture(const fs::path& file, int size) {
  fs::create_directories(file.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < size; ++x) {
      const double dx = (x + 0.5) / size - 0.5, dy = (y + 0.5) / size - 0.5;
      const double d = std::sqrt(dx * dx + dy * dy) * 2;
      const auto a = static_cast<Uint8>(d >= 1 ? 0 : 255 * (1 - d * d));
      row[x] = SDL_MapRGBA(s->format, 200, static_cast<Uint8>(120 + x * 100 / size), 60, a);
    }
  }
  IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
}

struct Scene {
  fs::path root;
  std::unique_ptr<engine::Runtime> rt;
  std::vector<std::shared_ptr<engine::ImageRect>> strands;

  Scene() {
    std::string pattern = (fs::temp_directory_path() / "engine-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    write_strand_picture(root / "res/images/strand.png", 24);
    write_strand_picture(root / "res/images/strand-hd.png", 48);
    engine::RuntimeConfig config;
    config.headless = true;
    config.screenWidth = 720;
    config.screenHeight = 1280;
    config.resourceDir = root / "res";
    config.documentsDir = root / "docs";
    config.temporaryDir = root / "tmp";
    rt = std::make_unique<engine::Runtime>(config);

    // character > 20 hair groups > 20 strands, each level turned and scaled.
    auto character = rt->newGroup(&rt->stage());
    character->x = 160;
    character->y = 240;
    character->xScale = 0.85;
    character->yScale = 0.9;
    for (int g = 0; g < 20; ++g) {
      auto hair = rt->newGroup(character.get());
      hair->rotation = g * 18;
      hair->xScale = 1 + 0.02 * g;
      hair->yScale = 1.1;
      for (int i = 0; i < 20; ++i) {
        auto strand = rt->newImageRect(hair.get(), "images/strand.png", 24, 24);
        strand->x = 20 + i * 6;
        strand->y = (i % 3) * 4.0;
        strand->rotation = i * 11;
        strand->xScale = (i % 4 == 0 ? -1 : 1) * (0.9 + 0.02 * i);  // every fourth mirrored
        strand->yScale = 1.2;
        strand->alpha = 0.9;
        strand->anchorY = 0;
        strand->addTouchListener([](engine::TouchEvent&) { return false; });
        strands.push_back(strand);
      }
    }
    // What a frame's tweens do: every strand sways.
    rt->addFrameListener([this](double) {
      for (auto& s : strands) s->rotation += 0.5;
    });
    rt->renderer().build_draw_list(rt->stage());
    rt->renderer().rasterize();
  }
  ~Scene() {
    rt.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_UpdateAndDrawList(benchmark::State& state) {
  Scene scene;
  const long before = allocations.load();
  for (auto _ : state) {
    scene.rt->step();
    scene.rt->renderer().build_draw_list(scene.rt->stage());
  }
  state.counters["items"] = static_cast<double>(scene.rt->renderer().draw_list_size());
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

// The whole picture drawn anew each time (nothing kept from the frame before), on the machine's
// threads (threads:0) or on one.
void BM_Rasterize(benchmark::State& state) {
  Scene scene;
  scene.rt->renderer().set_threads(static_cast<int>(state.range(0)));
  scene.rt->renderer().build_draw_list(scene.rt->stage());
  scene.rt->renderer().rasterize();
  const long before = allocations.load();
  for (auto _ : state) {
    scene.rt->renderer().redraw_all();
    scene.rt->renderer().rasterize();
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_HitTest(benchmark::State& state) {
  Scene scene;
  std::size_t hits = 0;
  for (auto _ : state) {
    const auto found = scene.rt->input().hit_test(200, 250);
    hits = found.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

BENCHMARK(BM_UpdateAndDrawList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rasterize)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
