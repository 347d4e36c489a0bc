#pragma once
// Glyph pages: a picture with a descriptor of where each glyph sits in it and how far it moves the pen.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::render {

struct Glyph {
  int x = 0, y = 0, w = 0, h = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

struct BitmapFont {
  bool ok = false;
  double size = 64, lineHeight = 64;
  std::string page;  // full path of the glyph page
  std::unordered_map<std::uint32_t, Glyph> glyphs;
};

// Decodes one UTF-8 code point at text[i] and moves i past it; bad bytes come out as U+FFFD.
std::uint32_t next_codepoint(std::string_view text, std::size_t& i);

}  // namespace engine::render
