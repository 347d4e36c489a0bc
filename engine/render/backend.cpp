/*
 * Chooses and starts the drawing backend for a configuration, and shows a finished screen texture
 * in its window. A headless run takes the software backend with no window. Otherwise the window is
 * opened first and offered to the GPU backend, and the software one takes the same window when
 * that returns null.
 */
#include "engine/render/backend.hpp"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>

#include "engine/render/window.hpp"

namespace engine::render {

namespace {

// The window starts at the device screen's size, shrunk to fit the desktop; resizing scales the picture.
SDL_Window* open_window(const BackendConfig& config) {
  int ww = config.width, wh = config.height;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // The 1.0 keeps small screens from being enlarged. 1920x1080 on a usable 1366x728 gives min(1,
    // 0.676, 0.640), a window of 1229x691.
    const double fit = std::min({1.0, usable.w * 0.95 / config.width, usable.h * 0.95 / config.height});
    ww = std::max(1, static_cast<int>(config.width * fit));
    wh = std::max(1, static_cast<int>(config.height * fit));
  }
  return SDL_CreateWindow(config.window_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                          SDL_WINDOW_RESIZABLE);
}

}  // namespace

void present_scaled(SDL_Renderer* sdl, SDL_Texture* screen, int w, int h) {
  SDL_SetRenderTarget(sdl, nullptr);
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  // Clearing the whole window blackens the bars that the centred picture leaves uncovered: 800x600
  // in a 1000x600 window has fit 1 and starts at x = 100.
  SDL_RenderClear(sdl);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl, &ow, &oh);
  const double fit = std::min(static_cast<double>(ow) / w, static_cast<double>(oh) / h);
  const int fw = static_cast<int>(w * fit), fh = static_cast<int>(h * fit);
  const SDL_Rect dst{(ow - fw) / 2, (oh - fh) / 2, fw, fh};
  SDL_RenderCopy(sdl, screen, nullptr, &dst);
  SDL_RenderPresent(sdl);
}

std::unique_ptr<Backend> make_backend(const BackendConfig& config) {
  if (config.width <= 0 || config.height <= 0) throw std::invalid_argument("empty device screen");
  if (config.headless) {
    auto backend = make_software_backend(config, nullptr);
    if (!backend) throw std::runtime_error(std::string("cannot create the renderer: ") + SDL_GetError());
    return backend;
  }
  SDL_Window* window = open_window(config);
  if (!window) throw std::runtime_error(std::string("cannot create the renderer: ") + SDL_GetError());
  auto backend = make_gpu_backend(config, window);
  if (!backend) backend = make_software_backend(config, window);
  if (!backend) {
    // Copied before the window is destroyed, as later SDL calls may replace the error text.
    const std::string error = SDL_GetError();
    SDL_DestroyWindow(window);
    throw std::runtime_error("cannot create the renderer: " + error);
  }
  return backend;
}

}  // namespace engine::render
