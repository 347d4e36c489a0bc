// The GPU backend: SDL_RenderGeometry into a texture of the device screen's size, scaled to fit the
// window when presented. Pictures and colours are premultiplied, as the software backend draws them,
// so every blend is exact here too.
#include <SDL.h>

#include <cstddef>
#include <unordered_map>

#include "engine/render/backend.hpp"
#include "engine/render/window.hpp"

namespace engine::render {

namespace {

// run() passes the draw list's vertices to SDL through a reinterpret_cast, without copying them,
// so Vertex must match SDL_Vertex in size and in where colour and texture coordinates lie. A
// mismatch stops the build here.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_ARGB8888;
// A picture not drawn for this many frames gives its texture back.
constexpr std::uint64_t kUnusedFrames = 600;

// The source is already multiplied by its alpha, so its colour enters with factor one and
// `colour_dst` sets how much of the destination stays. A source colour of 0.2 with alpha 0.4 over
// a destination of 0.5 gives 0.2 + 0.5 * 0.6 = 0.5 with ONE_MINUS_SRC_ALPHA, and 0.2 + 0.5 * 0.8 =
// 0.6 with ONE_MINUS_SRC_COLOR.
SDL_BlendMode premultiplied_blend(SDL_BlendFactor colour_dst) {
  return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, colour_dst, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                    SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

class GpuBackend final : public Backend {
 public:
  // Each step needs the one before it; when one fails, blends_ok_ stays false and make_gpu_backend
  // gives the backend up.
  GpuBackend(const BackendConfig& config, SDL_Window* window) : window_(window), w_(config.width), h_(config.height) {
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (sdl_) target_ = SDL_CreateTexture(sdl_, kPixelFormat, SDL_TEXTUREACCESS_TARGET, w_, h_);
    if (target_) SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    blends_ok_ = target_ && probe_blends();
  }
  // Textures belong to the renderer, so they are destroyed before it. The window goes only when
  // the backend came up: after a failed start it is left to the caller of make_gpu_backend.
  ~GpuBackend() override {
    for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
    if (target_) SDL_DestroyTexture(target_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (ok()) SDL_DestroyWindow(window_);
  }
  bool ok() const { return blends_ok_; }

  SDL_Window* window() const override { return window_; }

  void draw(const DrawList& list) override {
    ++frame_;
    SDL_SetRenderTarget(sdl_, target_);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    run(list);
    SDL_RenderFlush(sdl_);
    // A texture last used in frame 10 goes in frame 660, the first multiple of 60 that is more
    // than kUnusedFrames later.
    if (frame_ % 60 == 0) drop_unused();
  }

  void present() override { present_scaled(sdl_, target_, w_, h_); }

  SDL_Surface* read_screen() override {
    // SDL reads from the current render target, so the screen texture has to be bound first.
    SDL_SetRenderTarget(sdl_, target_);
    return read_pixels(w_, h_);
  }

  // Draws into a temporary target cleared to transparent, so the result keeps its alpha, with
  // colours premultiplied. The caller owns the surface; null means that a step failed. The frame
  // count stays put, and the earlier target is bound again before the canvas is destroyed.
  SDL_Surface* draw_picture(const DrawList& list, int w, int h) override {
    SDL_Texture* canvas = SDL_CreateTexture(sdl_, kPixelFormat, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!canvas) return nullptr;
    SDL_Surface* s = nullptr;
    SDL_Texture* previous = SDL_GetRenderTarget(sdl_);
    if (SDL_SetRenderTarget(sdl_, canvas) == 0) {
      SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
      SDL_RenderClear(sdl_);
      run(list);
      s = read_pixels(w, h);
    }
    SDL_SetRenderTarget(sdl_, previous);
    SDL_DestroyTexture(canvas);
    return s;
  }

 private:
  struct Texture {
    SDL_Texture* texture = nullptr;
    std::uint64_t used = 0;
  };

  // Premultiplied blends need custom blend modes; a renderer without them cannot draw our lists.
  bool probe_blends() {
    normal_ = premultiplied_blend(SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
    screen_ = premultiplied_blend(SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR);
    // Colours add up while the destination's alpha stays as it was.
    add_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    SDL_Texture* probe = SDL_CreateTexture(sdl_, kPixelFormat, SDL_TEXTUREACCESS_STATIC, 1, 1);
    bool ok = probe != nullptr;
    // Both setters are tried because run() sets the mode on the texture for textured commands and
    // on the renderer for the others.
    for (const SDL_BlendMode m : {normal_, screen_, add_, SDL_BLENDMODE_MUL})
      ok = ok && SDL_SetTextureBlendMode(probe, m) == 0 && SDL_SetRenderDrawBlendMode(sdl_, m) == 0;
    if (probe) SDL_DestroyTexture(probe);
    return ok;
  }

  SDL_BlendMode blend(BlendMode mode) const {
    switch (mode) {
      case BlendMode::Add: return add_;
      case BlendMode::Multiply: return SDL_BLENDMODE_MUL;  // dst * (src + 1 - a): exact when premultiplied
      case BlendMode::Screen: return screen_;
      case BlendMode::Normal: break;
    }
    return normal_;
  }

  SDL_Texture* texture(const Picture& p) {
    // Picture ids are not reused, so an entry cannot stand for another picture. If creation fails,
    // the entry stays with a null texture and the next use tries again.
    Texture& t = textures_[p.id];
    t.used = frame_;
    if (t.texture) return t.texture;
    t.texture = SDL_CreateTexture(sdl_, kPixelFormat, SDL_TEXTUREACCESS_STATIC, p.w, p.h);
    if (t.texture) {
      SDL_UpdateTexture(t.texture, nullptr, p.pixels.data(), p.w * 4);
      SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    }
    return t.texture;
  }

  void drop_unused() {
    for (auto it = textures_.begin(); it != textures_.end();) {
      if (frame_ - it->second.used > kUnusedFrames) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = textures_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void run(const DrawList& list) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    Clip current;
    for (const Command& c : list.commands) {
      // The clip is renderer state that lasts across commands, so SDL is told only about changes.
      // `current` must follow each call, or a later command would draw with the wrong clip.
      if (!(c.clip == current)) {
        const SDL_Rect rect{c.clip.x, c.clip.y, c.clip.w, c.clip.h};
        SDL_RenderSetClipRect(sdl_, c.clip.on ? &rect : nullptr);
        current = c.clip;
      }
      SDL_Texture* tex = c.texture ? texture(*c.texture) : nullptr;
      if (c.texture && !tex) continue;
      if (tex)
        SDL_SetTextureBlendMode(tex, blend(c.mode));
      else
        SDL_SetRenderDrawBlendMode(sdl_, blend(c.mode));
      // The vertex pointer is already moved on by first_vertex, so a command's indices count from
      // its own first vertex, not from the start of the list.
      SDL_RenderGeometry(sdl_, tex, reinterpret_cast<const SDL_Vertex*>(list.vertices.data() + c.first_vertex),
                         c.vertex_count, list.indices.data() + c.first_index, c.index_count);
    }
    SDL_RenderSetClipRect(sdl_, nullptr);
  }

  SDL_Surface* read_pixels(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kPixelFormat);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(sdl_, nullptr, kPixelFormat, s->pixels, s->pitch) != 0) {
      SDL_FreeSurface(s);
      return nullptr;
    }
    return s;
  }

  SDL_Window* window_;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Texture* target_ = nullptr;
  int w_, h_;
  bool blends_ok_ = false;
  SDL_BlendMode normal_{}, add_{}, screen_{};
  std::unordered_map<std::uint64_t, Texture> textures_;  // by picture id
  std::uint64_t frame_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_gpu_backend(const BackendConfig& config, SDL_Window* window) {
  auto backend = std::make_unique<GpuBackend>(config, window);
  if (!backend->ok()) return nullptr;
  return backend;
}

}  // namespace engine::render
