#pragma once
// The software rasteriser behind headless runs (and windows without a GPU renderer): textured or solid
// triangles and convex quads into a 32-bit ARGB picture, textures sampled bilinearly, in the four blend
// modes, exact for each ("screen" included). Shapes are set up once and then drawn in tiles, so one
// frame's list can be drawn by several threads, each tile by one (the picture does not depend on the
// thread count).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/display.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/picture.hpp"

namespace engine::render::raster {

// A 32-bit ARGB picture, rows `pitch` pixels apart.
struct Image {
  std::uint32_t* pixels = nullptr;
  int w = 0, h = 0, pitch = 0;
};

// Pixels x0 <= x < x1, y0 <= y < y1.
struct ClipRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A triangle or a convex quad, ready to draw: pixel positions, the pixels it may cover, texel
// coordinates as affine functions of the pixel position, its colour (premultiplied) and blend.
struct Shape {
  double x[4], y[4];
  double slope[4];  // of edge i (corner i to the next): x per row
  int corners;
  ClipRect box;  // the pixels it may cover, inside its clip
  const Picture* texture;
  double u0, v0, dudx, dudy, dvdx, dvdy;  // texels at pixel (0, 0) and their steps
  std::uint32_t color;
  BlendMode mode;
  std::uint64_t hash;  // of everything that decides its pixels
};

// Appends the shapes of `index_count` indices into `vertices` (triangles; a pair that makes a convex
// quad becomes one shape). Texture coordinates are in 0..1 of `texture` (null: solid); each shape takes
// the colour of its first vertex: the tint of a texture, the colour of a solid.
void add_shapes(std::vector<Shape>& out, const ClipRect& clip, const Picture* texture, BlendMode mode,
                const Vertex* vertices, const int* indices, int index_count);

// Whether `shape` draws every pixel of `area` opaque, whatever lies below: the shapes before it there
// cannot show. True only where that is certain (false near its edges or its picture's clear texels).
bool hides_below(const Shape& shape, const ClipRect& area);

// Draws the part of `shape` inside `area`.
void draw_shape(Image& target, const Shape& shape, const ClipRect& area);

// Sets up and draws triangles at once (pictures drawn once, tests).
void draw_triangles(Image& target, const ClipRect& clip, const Picture* texture, BlendMode mode,
                    const Vertex* vertices, const int* indices, int index_count);

// The widest vector instructions textured spans may take, where the processor has them (the default:
// the widest); returns the ones they take from now on. Every width draws the same pixels.
enum class Vectors { Sse2, Avx2, Avx512 };
Vectors use_vectors(Vectors widest);

// A few helper threads that share a list of jobs with the calling thread. A round ends when its jobs
// are done, whoever did them: a helper the system has not woken yet holds nobody up.
class Workers {
 public:
  explicit Workers(int helpers);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int threads() const { return static_cast<int>(threads_.size()) + 1; }
  // Calls job(context, i) for every i in [0, count), spread over the threads; returns when all are done.
  void run(int count, void (*job)(void*, int), void* context);

 private:
  struct Round {
    std::uint32_t number = 0;
    void (*job)(void*, int) = nullptr;
    void* context = nullptr;
    int count = 0;
  };
  void work();
  void take_jobs(const Round& round);
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  Round round_;  // the latest, under mutex_
  bool stop_ = false;
  // The round's number (high half) and its next job (low half): a helper late for its round takes
  // nothing from the next one.
  std::atomic<std::uint64_t> next_{0};
  std::atomic<int> done_{0};
};

}  // namespace engine::render::raster
