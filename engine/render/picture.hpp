#pragma once
// A decoded picture as both backends draw it: 32-bit ARGB with the colour channels premultiplied by
// alpha, rows `w` pixels apart.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::render {

struct Picture {
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  // Unique in the process, so a backend can keep its own copy (a GPU texture) by it.
  std::uint64_t id = 0;
  // The texels that are not fully transparent: x0 <= x < x1, y0 <= y < y1 (empty when none is).
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The same for runs of bands of kBandRows rows: the visible texels of the 2^k bands from band b lie in
  // visible_x0[k * bands + b] <= x < visible_x1[k * bands + b] (none when x0 >= x1). Level 0 holds each
  // band, and any run of bands takes two reads of one level (visible_in_bands).
  static constexpr int kBandRows = 4;
  int bands = 0;
  std::vector<std::uint16_t> visible_x0, visible_x1;
  // A run of texels that are opaque in every row of band b: band_opaque_x0[b] <= x < band_opaque_x1[b]
  // (none when equal), the longest of each row's longest runs where they overlap.
  std::vector<std::uint16_t> band_opaque_x0, band_opaque_x1;
  std::size_t bytes() const { return pixels.size() * sizeof(std::uint32_t); }

  // The columns that hold the visible texels of bands b0 to b1 (0 <= b0 <= b1 < bands): lo <= x < hi,
  // none when lo >= hi.
  void visible_in_bands(int b0, int b1, int& lo, int& hi) const {
    const int k = std::bit_width(static_cast<unsigned>(b1 - b0 + 1)) - 1;
    const std::size_t level = static_cast<std::size_t>(k) * static_cast<std::size_t>(bands);
    const std::size_t a = level + static_cast<std::size_t>(b0), b = level + static_cast<std::size_t>(b1 + 1 - (1 << k));
    lo = std::min(visible_x0[a], visible_x0[b]);
    hi = std::max(visible_x1[a], visible_x1[b]);
  }
};

// Takes plain (not premultiplied) ARGB rows `pitch` pixels apart: premultiplies them into a new
// picture with a fresh id and its visible box.
Picture make_picture(const std::uint32_t* argb, int w, int h, int pitch);
// Takes w x h premultiplied ARGB texels as they are: a new picture with a fresh id and its visible box.
// `opaque` says every texel is opaque (a picture without alpha), which spares the scan for the boxes.
Picture make_premultiplied_picture(std::vector<std::uint32_t> pixels, int w, int h, bool opaque = false);

}  // namespace engine::render
