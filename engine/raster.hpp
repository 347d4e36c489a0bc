#pragma once
// The software rasteriser behind headless runs (and windows without a GPU renderer): textured or
// solid triangles into a 32-bit ARGB picture, nearest texel, in the four blend modes, clipped to a
// rectangle. SDL's own software renderer is several times slower on rotated pictures and ignores the
// blend mode of upright solid rectangles; this one is exact for all four modes ("screen" included).
#include <SDL_render.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/display.hpp"

namespace engine::raster {

// A 32-bit ARGB picture (SDL_PIXELFORMAT_ARGB8888), rows `pitch` pixels apart.
struct Image {
  std::uint32_t* pixels = nullptr;
  int w = 0, h = 0, pitch = 0;
};

// A texture: 32-bit ARGB with the colour channels premultiplied by alpha.
struct SourceImage {
  const std::uint32_t* pixels = nullptr;
  int w = 0, h = 0, pitch = 0;
};

// Pixels x0 <= x < x1, y0 <= y < y1.
struct ClipRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Draws the triangles of `indices` (into `vertices`). Positions are in pixels (pixel centres at +0.5),
// texture coordinates in 0..1 of `texture` (null: solid). Each triangle takes the colour of its first
// vertex (not premultiplied): a tint for textures, the colour of solid ones.
//
// Make textures with premultiply() from plain ARGB pixels.
void draw_triangles(Image& target, const ClipRect& clip, const SourceImage* texture, BlendMode mode,
                    const SDL_Vertex* vertices, const int* indices, int index_count);

// Multiplies the colour channels of ARGB pixels by their alpha, in place.
void premultiply(Image& image);

// A few helper threads that share a list of jobs with the calling thread (bands of rows of one
// picture: each band is drawn by one thread, so the picture does not depend on the thread count).
class Workers {
 public:
  explicit Workers(int helpers);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Calls job(context, i) for every i in [0, count), spread over the threads; returns when all are done.
  void run(int count, void (*job)(void*, int), void* context);

 private:
  void work();
  void take_jobs();
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::uint64_t round_ = 0;
  int busy_ = 0;
  bool stop_ = false;
  void (*job_)(void*, int) = nullptr;
  void* context_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
};

}  // namespace engine::raster
