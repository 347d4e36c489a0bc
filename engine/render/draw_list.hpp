#pragma once
// The draw list: the display tree walked once per frame into batches of triangles in pixels, with
// transforms, alpha and clipping applied. It needs no window and no SDL; where it needs a picture, a
// text's picture or a glyph page it asks its DrawSources.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/render/bitmap_font.hpp"
#include "engine/render/picture.hpp"

namespace engine::render {

// A vertex in pixels (pixel centres at +0.5), its colour premultiplied by alpha (a tint for textured
// triangles) and texture coordinates in 0..1. The layout is SDL_Vertex's, so the GPU takes it as is.
struct Vertex {
  float x, y;
  std::uint8_t r, g, b, a;
  float u, v;
};

struct Clip {
  int x = 0, y = 0, w = 0, h = 0;
  bool on = false;
  bool operator==(const Clip& o) const {
    return on == o.on && (!on || (x == o.x && y == o.y && w == o.w && h == o.h));
  }
};

// One batch of triangles: consecutive pieces with the same picture, blend and clip share one.
struct Command {
  const Picture* texture;  // null: solid
  BlendMode mode;
  Clip clip;
  int first_vertex, vertex_count, first_index, index_count;
};

struct DrawList {
  std::vector<Vertex> vertices;
  std::vector<int> indices;  // into the command's own vertices
  std::vector<Command> commands;
  std::size_t items = 0;  // objects drawn (pictures, shapes, texts, emitters)
  int target_w = 0, target_h = 0;
  void clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
    items = 0;
  }
};

// What the draw list needs of the caches. Pointers stay valid until the list is drawn.
class DrawSources {
 public:
  virtual ~DrawSources() = default;
  // A picture file (full path); null when it cannot be drawn.
  virtual const Picture* picture(const std::string& file) = 0;
  // `source` through a fill filter (never FilterKind::None); `pixel_ratio` as the image's.
  virtual const Picture* filtered(const Picture& source, const FillFilter& filter, double pixel_ratio) = 0;
  // A TTF text's picture at the current scale (white glyphs); null for an empty text or no font.
  virtual const Picture* text(const Text& text) = 0;
  virtual const BitmapFont& bitmap_font(const std::string& name) = 0;
};

// Walks `root` (placed by `to_pixels`) into `list` for a w x h target; `scale` is pixels per content
// unit, the size texts' pictures were made at.
void build_draw_list(DrawList& list, const DisplayObject& root, const Affine& to_pixels, int w, int h, double scale,
                     DrawSources& sources);

}  // namespace engine::render
