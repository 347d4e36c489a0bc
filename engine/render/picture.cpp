/*
 * Builds Picture objects from plain or premultiplied texels and works out the bounds that let a
 * renderer skip transparent columns and recognise opaque ones. Both makers put the texels in place
 * first and then call finish_picture, which gives the id, scans the rows and has fill_band_runs
 * combine the per-band bounds into longer runs. The id counter is the only state shared between
 * calls.
 */
#include "engine/render/picture.hpp"

#include <algorithm>
#include <atomic>

namespace engine::render {

namespace {

// Atomic because pictures can be made on several threads at once. Starting at 1 leaves 0 to a
// Picture that was never finished.
std::atomic<std::uint64_t> next_id{1};

// Fills the levels above the first of a picture's visible columns: each run of 2^k bands from the two
// runs of 2^(k - 1) it is made of.
void fill_band_runs(Picture& p) {
  const auto n = static_cast<std::size_t>(p.bands);
  for (std::size_t k = 1, len = 2; len <= n; ++k, len *= 2) {
    p.visible_x0.resize((k + 1) * n);
    p.visible_x1.resize((k + 1) * n);
    // With 5 bands, level 1 has starts 0 to 3 and level 2 has 0 and 1. Later slots stay zero, as a
    // run from there would pass the last band.
    for (std::size_t b = 0; b + len <= n; ++b) {
      const std::size_t below = (k - 1) * n + b, half = below + len / 2;
      p.visible_x0[k * n + b] = std::min(p.visible_x0[below], p.visible_x0[half]);
      p.visible_x1[k * n + b] = std::max(p.visible_x1[below], p.visible_x1[half]);
    }
  }
}

// Gives a picture whose texels are in place a fresh id and its visible boxes.
void finish_picture(Picture& p, bool opaque = false) {
  p.id = next_id.fetch_add(1, std::memory_order_relaxed);
  p.bands = (p.h + Picture::kBandRows - 1) / Picture::kBandRows;
  const auto bands = static_cast<std::size_t>(p.bands);
  if (opaque && p.w > 0 && p.h > 0) {
    p.x0 = p.y0 = 0;
    p.x1 = p.w;
    p.y1 = p.h;
    p.visible_x0.assign(bands, 0);
    p.visible_x1.assign(bands, static_cast<std::uint16_t>(p.w));
    p.band_opaque_x0 = p.visible_x0;
    p.band_opaque_x1 = p.visible_x1;
    fill_band_runs(p);
    return;
  }
  // The visible bounds start inside out, so the first visible texel sets them and an empty band
  // changes nothing in a min or max. The opaque bounds start at full width, because rows can only
  // narrow them.
  p.x0 = p.w;
  p.y0 = p.h;
  p.x1 = p.y1 = 0;
  p.visible_x0.assign(bands, static_cast<std::uint16_t>(p.w));
  p.visible_x1.assign(bands, 0);
  p.band_opaque_x0.assign(bands, 0);
  p.band_opaque_x1.assign(bands, static_cast<std::uint16_t>(p.w));
  for (int y = 0; y < p.h; ++y) {
    const std::uint32_t* row = p.pixels.data() + static_cast<std::ptrdiff_t>(y) * p.w;
    int first = p.w, last = -1;
    int run = 0, run_x0 = 0, run_x1 = 0;  // the longest run of opaque texels so far, and the current one
    for (int x = 0; x < p.w; ++x) {
      const std::uint32_t a = row[x] >> 24;
      run = a == 255 ? run + 1 : 0;
      if (run > run_x1 - run_x0) {
        run_x0 = x + 1 - run;
        run_x1 = x + 1;
      }
      if (a == 0) continue;
      first = std::min(first, x);
      last = x;
    }
    const auto band = static_cast<std::size_t>(y / Picture::kBandRows);
    // Rows opaque over 2 to 10 and 5 to 12 leave 5 to 10. A row with no opaque texel brings the
    // end down to 0, and the loop after the scan turns crossed bounds into an empty 0 to 0.
    p.band_opaque_x0[band] = std::max(p.band_opaque_x0[band], static_cast<std::uint16_t>(run_x0));
    p.band_opaque_x1[band] = std::min(p.band_opaque_x1[band], static_cast<std::uint16_t>(run_x1));
    if (last >= 0) {
      p.visible_x0[band] = std::min(p.visible_x0[band], static_cast<std::uint16_t>(first));
      p.visible_x1[band] = std::max(p.visible_x1[band], static_cast<std::uint16_t>(last + 1));
      p.x0 = std::min(p.x0, first);
      p.x1 = std::max(p.x1, last + 1);
      p.y0 = std::min(p.y0, y);
      p.y1 = y + 1;
    }
  }
  if (p.x1 <= p.x0 || p.y1 <= p.y0) p.x0 = p.y0 = p.x1 = p.y1 = 0;
  for (std::size_t b = 0; b < bands; ++b)
    if (p.band_opaque_x1[b] <= p.band_opaque_x0[b]) p.band_opaque_x0[b] = p.band_opaque_x1[b] = 0;
  fill_band_runs(p);
}

}  // namespace

Picture make_picture(const std::uint32_t* argb, int w, int h, int pitch) {
  Picture p;
  p.w = std::max(0, w);
  p.h = std::max(0, h);
  p.pixels.resize(static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h));
  for (int y = 0; y < p.h; ++y) {
    const std::uint32_t* in = argb + static_cast<std::ptrdiff_t>(y) * pitch;
    std::uint32_t* out = p.pixels.data() + static_cast<std::ptrdiff_t>(y) * p.w;
    for (int x = 0; x < p.w; ++x) {
      const std::uint32_t c = in[x], a = c >> 24;
      // Each channel times alpha / 255, rounded.
      const auto mul = [a](std::uint32_t v) {
        // For v = 200 and a = 128, t is 25728, and (25728 + 100) >> 8 gives 100, the rounded value
        // of 100.39.
        const std::uint32_t t = v * a + 128;
        return (t + (t >> 8)) >> 8;
      };
      out[x] = a == 0 ? 0 : (a << 24) | (mul((c >> 16) & 0xFF) << 16) | (mul((c >> 8) & 0xFF) << 8) | mul(c & 0xFF);
    }
  }
  finish_picture(p);
  return p;
}

Picture make_premultiplied_picture(std::vector<std::uint32_t> pixels, int w, int h, bool opaque) {
  Picture p;
  p.w = std::max(0, w);
  p.h = std::max(0, h);
  // Makes the count fit w x h: missing texels become transparent and extra ones are cut off.
  pixels.resize(static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h));
  p.pixels = std::move(pixels);
  finish_picture(p, opaque);
  return p;
}

}  // namespace engine::render
