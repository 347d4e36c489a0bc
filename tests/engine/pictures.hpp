#pragma once
// Pictures for display tests: PNG files written with SDL_image, and screenshots read back by pixel.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/pictures.hpp"

namespace engine_test {

using testing_support::Rgba;
using testing_support::write_png;

// A picture file loaded for reading pixels.
class Picture {
 public:
  explicit Picture(const std::filesystem::path& file) {
    if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
      surface_.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
      SDL_FreeSurface(loaded);
    }
  }
  bool ok() const { return surface_ != nullptr; }
  int width() const { return surface_ ? surface_->w : 0; }
  int height() const { return surface_ ? surface_->h : 0; }
  Rgba at(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {-1, -1, -1, -1};
    const auto* bytes = static_cast<const Uint8*>(surface_->pixels);
    const auto* row = reinterpret_cast<const Uint32*>(bytes + y * surface_->pitch);
    Uint8 r, g, b, a;
    SDL_GetRGBA(row[x], surface_->format, &r, &g, &b, &a);
    return {r, g, b, a};
  }

 private:
  struct Free {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  std::unique_ptr<SDL_Surface, Free> surface_;
};

inline std::string describe(const Rgba& c) {
  std::string out = "(";
  for (const int v : {c.r, c.g, c.b}) out += std::to_string(v) + ", ";
  out += std::to_string(c.a);
  return out + ")";
}

// Colour channels within `tolerance` of the expected ones (alpha ignored).
inline bool near(const Rgba& c, const Rgba& want, int tolerance = 3) {
  return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
         std::abs(c.b - want.b) <= tolerance;
}

}  // namespace engine_test
