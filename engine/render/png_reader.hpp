#pragma once
// PNG files decoded straight into a picture: each row is premultiplied into the picture as it leaves the
// decoder, with no whole-picture surface or conversion pass in between (the full-screen backgrounds are
// decoded on the way to a scene's first frame, so every pass counts).
#include <optional>
#include <string>

#include "engine/render/picture.hpp"

namespace engine::render {

enum class PngRead {
  Done,     // `out` holds the picture
  Failed,   // a PNG that cannot be decoded (`reason` says why)
  NotHere,  // not a PNG, or an interlaced one: for the general decoder
};

// Decodes any non-interlaced PNG (palette, grey, 16-bit and transparency colours included) into a
// premultiplied picture. Sides above `max_side` are refused before any pixel is decoded.
PngRead read_png(const std::string& path, int max_side, Picture& out, std::string& reason);

}  // namespace engine::render
