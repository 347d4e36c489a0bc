#pragma once
// Picture files for tests: PNGs written with SDL_image, each pixel of a colour the test chooses.
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <functional>

namespace testing_support {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
};

// Writes a w x h PNG whose pixel (x, y) is color(x, y); creates the folders on the way.
inline bool write_png(const std::filesystem::path& file, int w, int h, const std::function<Rgba(int, int)>& color) {
  std::filesystem::create_directories(file.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) {
      const Rgba c = color(x, y);
      row[x] = SDL_MapRGBA(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b),
                           static_cast<Uint8>(c.a));
    }
  }
  const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// A PNG of one colour.
inline bool write_png(const std::filesystem::path& file, int w, int h, Rgba color) {
  return write_png(file, w, h, [color](int, int) { return color; });
}

}  // namespace testing_support
