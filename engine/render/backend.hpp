#pragma once
// The two ways of drawing a draw list, behind one interface: SDL_RenderGeometry in a window with a GPU
// renderer, or our own software rasteriser (headless, and windows without a GPU renderer).
#include <memory>
#include <string>

#include "engine/render/draw_list.hpp"

struct SDL_Surface;
struct SDL_Window;

namespace engine::render {

struct BackendConfig {
  bool headless = true;
  std::string window_title;
  int width = 0, height = 0;  // the device screen in pixels
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual SDL_Window* window() const = 0;
  // Draws the list into the device screen, opaque black where nothing is drawn.
  virtual void draw(const DrawList& list) = 0;
  // Shows the device screen in the window, scaled to fit it.
  virtual void present() = 0;
  // The last drawn screen (the caller frees it), or null.
  virtual SDL_Surface* read_screen() = 0;
  // Draws a list into a new picture, transparent where nothing is drawn (the caller frees it).
  virtual SDL_Surface* draw_picture(const DrawList& list, int w, int h) = 0;
  // Software only: how many threads draw, and whether the next frame redraws everything.
  virtual void set_threads(int) {}
  virtual void redraw_all() {}
};

// Headless: the software backend. A window: the GPU backend, or the software one shown through a
// streaming texture where the window has no GPU renderer that blends premultiplied colours. Throws
// std::runtime_error when neither can start.
std::unique_ptr<Backend> make_backend(const BackendConfig& config);

// The software backend into a picture of the given size, and its window twin.
std::unique_ptr<Backend> make_software_backend(const BackendConfig& config, SDL_Window* window);
// The GPU backend, or null when the window has no GPU renderer that can draw our lists.
std::unique_ptr<Backend> make_gpu_backend(const BackendConfig& config, SDL_Window* window);

}  // namespace engine::render
