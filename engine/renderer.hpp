#pragma once
// The renderer behind the runtime: each frame the display tree becomes a draw list, which a backend
// draws: SDL_RenderGeometry in a window with a GPU renderer, our own software rasteriser headless (and
// in a window without one). Pictures are decoded once per process, in the background, and shared by
// every runtime; fonts and texts' pictures are kept per renderer. Everything but this class lives in
// engine/render/.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/display.hpp"
#include "engine/files.hpp"

struct SDL_Window;

namespace engine {

struct RuntimeConfig;
struct Screen;

class Renderer {
 public:
  // `log` gets one warning line for each picture, font or glyph page that fails, the first time.
  Renderer(const RuntimeConfig& config, const Screen& screen, const Files& files,
           std::function<void(const std::string&)> log);
  ~Renderer();

  bool has_window() const;
  SDL_Window* window() const;

  void build_draw_list(const DisplayObject& root);
  void rasterize();  // draws the last draw list into the target
  void present();    // shows it in the window (no-op headless)
  // Writes the last rasterised picture as PNG or JPEG (by extension).
  bool save(const std::filesystem::path& file);
  // Draws only `object`'s subtree, cropped to its content bounds, into a file.
  bool capture(const DisplayObject& object, const std::filesystem::path& file);

  // Pixel size of a picture file in `dir` (false when it cannot be read), from its header; the picture
  // is decoded in the background meanwhile. A file changed on disk since it was first read is read again.
  bool image_size(const std::string& file, Dir dir, int& w, int& h);
  // Says (once per name) that a picture asked for does not exist.
  void report_missing(const std::string& image, Dir dir);
  // Measures a text with its font, size and wrap width (content units).
  void measure(Text& text);
  void measure(BitmapText& text);

  // Objects drawn by the last draw list (pictures, shapes, texts, emitters).
  std::size_t draw_list_size() const;

  // The software rasteriser's threads (0: as many as the machine has, within a bound), and a full
  // redraw on the next frame instead of only what changed (benchmarks).
  void set_threads(int threads);
  void redraw_all();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
