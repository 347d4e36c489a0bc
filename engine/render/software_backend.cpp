// The software backend: the draw list's shapes set up once, binned into tiles of the screen, and the
// tiles drawn by the machine's threads. A tile whose shapes are the same as in the last frame keeps its
// pixels: only what changed is drawn again. A tile that changed above an unchanged bottom (mist drifting
// over a still head of hair) starts from a copy of its pixels after that bottom.
#include <SDL.h>

#include <algorithm>
#include <thread>

#include "engine/render/backend.hpp"
#include "engine/render/raster.hpp"
#include "engine/render/window.hpp"

namespace engine::render {

namespace {

constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_ARGB8888;
// Tiles as wide as any screen, bands of 16 rows: no span is split at a tile's side, which costs more than
// the narrower tiles saved in redrawing.
constexpr int kTileW = 4096, kTileH = 16;
constexpr int kMaxThreads = 8;
constexpr std::uint64_t kEmptyTile = 0x51ED270Bull;  // the hash of a tile with no shapes

SDL_Surface* new_picture(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kPixelFormat); }

raster::Image image_of(SDL_Surface* s) { return {static_cast<std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4}; }

// One picture drawn tile by tile; remembers what each tile showed.
class Tiles {
 public:
  // Draws `list` into `image`, cleared to `background` where it is drawn anew. With `keep`, tiles whose
  // shapes did not change since the last call keep their pixels.
  void draw(const DrawList& list, raster::Image image, std::uint32_t background, bool keep, raster::Workers& workers) {
    image_ = image;
    background_ = background;
    setup(list);
    keep = keep && image.w == drawn_w_ && image.h == drawn_h_;
    bin(keep);
    if (!keep) {
      for (auto& p : prefixes_) p.clear();
      std::fill(kept_.begin(), kept_.end(), Kept{});
    } else {
      snapshot_.resize(static_cast<std::size_t>(image.w) * static_cast<std::size_t>(image.h));
    }
    workers.run(static_cast<int>(dirty_.size()), [](void* self, int i) { static_cast<Tiles*>(self)->draw_tile(i); },
                this);
    drawn_.swap(hashes_);
    drawn_w_ = image.w;
    drawn_h_ = image.h;
  }
  void forget() { drawn_w_ = drawn_h_ = 0; }
  std::size_t tiles_drawn() const { return dirty_.size(); }

 private:
  void setup(const DrawList& list) {
    shapes_.clear();
    for (const Command& c : list.commands) {
      raster::ClipRect clip{0, 0, image_.w, image_.h};
      if (c.clip.on) {
        clip = {std::max(0, c.clip.x), std::max(0, c.clip.y), std::min(image_.w, c.clip.x + c.clip.w),
                std::min(image_.h, c.clip.y + c.clip.h)};
      }
      raster::add_shapes(shapes_, clip, c.texture, c.mode, list.vertices.data() + c.first_vertex,
                         list.indices.data() + c.first_index, c.index_count);
    }
  }

  void bin(bool keep) {
    columns_ = (image_.w + kTileW - 1) / kTileW;
    const int rows = (image_.h + kTileH - 1) / kTileH;
    const std::size_t count = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows);
    if (tiles_.size() != count) {
      tiles_.resize(count);
      prefixes_.assign(count, {});
      kept_.assign(count, Kept{});
    }
    hashes_.assign(count, kEmptyTile);
    for (auto& t : tiles_) t.clear();
    for (int i = 0; i < static_cast<int>(shapes_.size()); ++i) {
      const raster::Shape& s = shapes_[static_cast<std::size_t>(i)];
      for (int ty = s.box.y0 / kTileH; ty <= (s.box.y1 - 1) / kTileH; ++ty)
        for (int tx = s.box.x0 / kTileW; tx <= (s.box.x1 - 1) / kTileW; ++tx) {
          const std::size_t t = static_cast<std::size_t>(ty) * static_cast<std::size_t>(columns_) +
                                static_cast<std::size_t>(tx);
          // A shape that hides the whole tile leaves nothing before it to draw (or to tell apart).
          if (!tiles_[t].empty() && raster::hides_below(s, area_of(static_cast<int>(t)))) {
            tiles_[t].clear();
            hashes_[t] = kEmptyTile;
          }
          tiles_[t].push_back(i);
          hashes_[t] = (hashes_[t] ^ s.hash) * 0x100000001B3ull + 1;
        }
    }
    dirty_.clear();
    for (std::size_t t = 0; t < count; ++t)
      if (!keep || drawn_.size() != count || drawn_[t] != hashes_[t]) dirty_.push_back(static_cast<int>(t));
  }

  raster::ClipRect area_of(int t) const {
    const int tx = t % columns_, ty = t / columns_;
    return {tx * kTileW, ty * kTileH, std::min(image_.w, (tx + 1) * kTileW), std::min(image_.h, (ty + 1) * kTileH)};
  }

  void draw_tile(int i) {
    const auto t = static_cast<std::size_t>(dirty_[static_cast<std::size_t>(i)]);
    const raster::ClipRect area = area_of(static_cast<int>(t));
    const std::vector<int>& list = tiles_[t];
    const std::size_t n = list.size();
    // prefix[k]: the hash of the tile's first k + 1 shapes over its background. `same` of them are
    // the ones the tile began with when it was last drawn.
    std::vector<std::uint64_t>& prefix = prefixes_[t];
    std::size_t same = 0;
    std::uint64_t h = background_ ^ kEmptyTile;
    for (std::size_t k = 0; k < n; ++k) {
      h = (h ^ shapes_[static_cast<std::size_t>(list[k])].hash) * 0x100000001B3ull + 1;
      if (same == k && k < prefix.size() && prefix[k] == h) ++same;
      if (k < prefix.size())
        prefix[k] = h;
      else
        prefix.push_back(h);
    }
    prefix.resize(n);
    std::size_t from = 0;
    Kept& kept = kept_[t];
    if (kept.count > 0 && kept.count <= n && prefix[kept.count - 1] == kept.hash && !snapshot_.empty()) {
      copy_area(snapshot_.data(), image_.w, image_.pixels, image_.pitch, area);
      from = kept.count;
    } else {
      kept = {};
      for (int y = area.y0; y < area.y1; ++y) {
        std::uint32_t* row = image_.pixels + static_cast<std::ptrdiff_t>(y) * image_.pitch;
        std::fill(row + area.x0, row + area.x1, background_);
      }
    }
    for (std::size_t k = from; k < n; ++k) {
      raster::draw_shape(image_, shapes_[static_cast<std::size_t>(list[k])], area);
      if (k + 1 == same && same > from) {  // the unchanged bottom is drawn: keep a copy for the next frame
        copy_area(image_.pixels, image_.pitch, snapshot_.data(), image_.w, area);
        kept = {prefix[k], same};
      }
    }
  }

  // The area's pixels from one picture into another of the same size (rows `from_pitch` and `to_pitch`
  // pixels apart).
  static void copy_area(const std::uint32_t* from, int from_pitch, std::uint32_t* to, int to_pitch,
                        const raster::ClipRect& area) {
    for (int y = area.y0; y < area.y1; ++y)
      std::copy(from + static_cast<std::ptrdiff_t>(y) * from_pitch + area.x0,
                from + static_cast<std::ptrdiff_t>(y) * from_pitch + area.x1,
                to + static_cast<std::ptrdiff_t>(y) * to_pitch + area.x0);
  }

  raster::Image image_;
  std::uint32_t background_ = 0;
  std::vector<raster::Shape> shapes_;
  std::vector<std::vector<int>> tiles_;  // shapes over each tile, in drawing order
  std::vector<std::uint64_t> hashes_, drawn_;
  std::vector<int> dirty_;
  int columns_ = 0, drawn_w_ = 0, drawn_h_ = 0;
  // For each tile: the hashes of its shapes' prefixes when it was last drawn, and which prefix the
  // snapshot holds the pixels of (count 0: none).
  struct Kept {
    std::uint64_t hash = 0;
    std::size_t count = 0;
  };
  std::vector<std::vector<std::uint64_t>> prefixes_;
  std::vector<Kept> kept_;
  std::vector<std::uint32_t> snapshot_;  // image-sized; each tile's copy in its own area
};

class SoftwareBackend final : public Backend {
 public:
  SoftwareBackend(const BackendConfig& config, SDL_Window* window) : window_(window) {
    frame_ = new_picture(config.width, config.height);
    if (window_) {
      sdl_ = SDL_CreateRenderer(window_, -1, 0);
      if (sdl_) stream_ = SDL_CreateTexture(sdl_, kPixelFormat, SDL_TEXTUREACCESS_STREAMING, config.width, config.height);
      if (stream_) SDL_SetTextureScaleMode(stream_, SDL_ScaleModeLinear);
    }
  }
  ~SoftwareBackend() override {
    if (stream_) SDL_DestroyTexture(stream_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (frame_) SDL_FreeSurface(frame_);
    if (window_ && ok()) SDL_DestroyWindow(window_);
  }
  bool ok() const { return frame_ && (!window_ || stream_); }

  SDL_Window* window() const override { return window_; }

  void draw(const DrawList& list) override { screen_.draw(list, image_of(frame_), 0xFF000000u, true, workers()); }

  void present() override {
    if (!window_) return;
    SDL_UpdateTexture(stream_, nullptr, frame_->pixels, frame_->pitch);
    present_scaled(sdl_, stream_, frame_->w, frame_->h);
  }

  SDL_Surface* read_screen() override { return SDL_ConvertSurface(frame_, frame_->format, 0); }

  SDL_Surface* draw_picture(const DrawList& list, int w, int h) override {
    SDL_Surface* s = new_picture(w, h);
    if (!s) return nullptr;
    Tiles once;
    once.draw(list, image_of(s), 0, false, workers());
    return s;
  }

  void set_threads(int threads) override {
    threads_ = threads;
    workers_.reset();
  }
  void redraw_all() override { screen_.forget(); }

 private:
  raster::Workers& workers() {
    if (!workers_) {
      const int machine = static_cast<int>(std::thread::hardware_concurrency());
      const int threads = threads_ > 0 ? threads_ : machine;
      workers_ = std::make_unique<raster::Workers>(std::clamp(threads, 1, kMaxThreads) - 1);
    }
    return *workers_;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Texture* stream_ = nullptr;
  SDL_Surface* frame_ = nullptr;
  Tiles screen_;
  std::unique_ptr<raster::Workers> workers_;  // made on the first frame
  int threads_ = 0;                           // 0: as many as the machine has, up to kMaxThreads
};

}  // namespace

std::unique_ptr<Backend> make_software_backend(const BackendConfig& config, SDL_Window* window) {
  auto backend = std::make_unique<SoftwareBackend>(config, window);
  if (!backend->ok()) return nullptr;
  return backend;
}

}  // namespace engine::render
