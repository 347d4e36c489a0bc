#pragma once
// A decoded picture as both backends draw it: 32-bit ARGB with the colour channels premultiplied by
// alpha, rows `w` pixels apart.
#include <cstdint>
#include <vector>

#include <cstddef>

namespace engine::render {

struct Picture {
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  // Unique in the process, so a backend can keep its own copy (a GPU texture) by it.
  std::uint64_t id = 0;
  // The texels that are not fully transparent: x0 <= x < x1, y0 <= y < y1 (empty when none is).
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The same for each band of kBandRows rows: its visible texels lie in band_x0[b] <= x < band_x1[b]
  // (none when equal).
  static constexpr int kBandRows = 4;
  std::vector<std::uint16_t> band_x0, band_x1;
  // A run of texels that are opaque in every row of band b: band_opaque_x0[b] <= x < band_opaque_x1[b]
  // (none when equal), the longest of each row's longest runs where they overlap.
  std::vector<std::uint16_t> band_opaque_x0, band_opaque_x1;
  std::size_t bytes() const { return pixels.size() * sizeof(std::uint32_t); }
};

// Takes plain (not premultiplied) ARGB rows `pitch` pixels apart: premultiplies them into a new
// picture with a fresh id and its visible box.
Picture make_picture(const std::uint32_t* argb, int w, int h, int pitch);
// Takes w x h premultiplied ARGB texels as they are: a new picture with a fresh id and its visible box.
// `opaque` says every texel is opaque (a picture without alpha), which spares the scan for the boxes.
Picture make_premultiplied_picture(std::vector<std::uint32_t> pixels, int w, int h, bool opaque = false);

}  // namespace engine::render
