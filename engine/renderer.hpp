#pragma once
// The renderer behind the runtime. In a window with a GPU renderer, SDL_RenderGeometry draws the device
// screen into a texture that is scaled to fit the window. Headless (and in a window without a GPU
// renderer) our own software rasteriser draws into a picture of the device screen's size, which a
// window shows through a streaming texture; no video driver is needed headless. Drawing is split into
// building the draw list (walking the tree, transforms, alpha, clipping) and rasterising it, so each
// can be measured on its own. Pictures, fonts and glyph pages are cached by file; a text's picture is
// made again when what it shows changes.
#include <filesystem>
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
  Renderer(const RuntimeConfig& config, const Screen& screen, const Files& files);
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

  // Pixel size of a picture file in `dir` (false when it cannot be read). A file changed on disk since
  // it was first read is read again.
  bool image_size(const std::string& file, Dir dir, int& w, int& h);
  // Measures a text with its font, size and wrap width (content units).
  void measure(Text& text);
  void measure(BitmapText& text);

  // Objects drawn by the last draw list (pictures, shapes, texts, emitters).
  std::size_t draw_list_size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
