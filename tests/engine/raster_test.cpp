// The software rasteriser on its own: pictures and targets in memory.
#include "engine/render/raster.hpp"

#include <SDL.h>
#include "engine/render/backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::BlendMode;
using engine::render::Picture;
using engine::render::Vertex;
namespace raster = engine::render::raster;

struct Target {
  int w, h;
  std::vector<std::uint32_t> pixels;
  Target(int width, int height, std::uint32_t fill) : w(width), h(height), pixels(static_cast<std::size_t>(w * h), fill) {}
  raster::Image image() { return {pixels.data(), w, h, w}; }
  std::uint32_t at(int x, int y = 0) const { return pixels[static_cast<std::size_t>(y * w + x)]; }
};

// A quad over [x0, x1) x [y0, y1) in pixels, with the whole picture mapped on it.
void draw_quad(Target& t, const Picture* pic, BlendMode mode, float x0, float y0, float x1, float y1,
               std::uint32_t argb = 0xFFFFFFFFu) {
  const auto a = static_cast<std::uint8_t>(argb >> 24), r = static_cast<std::uint8_t>(argb >> 16),
             g = static_cast<std::uint8_t>(argb >> 8), b = static_cast<std::uint8_t>(argb);
  const Vertex v[4] = {{x0, y0, r, g, b, a, 0, 0}, {x1, y0, r, g, b, a, 1, 0}, {x1, y1, r, g, b, a, 1, 1},
                       {x0, y1, r, g, b, a, 0, 1}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  auto image = t.image();
  raster::draw_triangles(image, {0, 0, t.w, t.h}, pic, mode, v, idx, 6);
}

int red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }

TEST(Raster, PicturesAreSampledBilinearly) {
  // Black and white texels side by side, stretched over 8 pixels: a ramp between them, flat at the ends.
  const std::uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu};
  const Picture pic = engine::render::make_picture(texels, 2, 1, 2);
  Target t(8, 1, 0xFF000000u);
  draw_quad(t, &pic, BlendMode::Normal, 0, 0, 8, 1);
  EXPECT_EQ(red(t.at(0)), 0);
  EXPECT_EQ(red(t.at(1)), 0);
  EXPECT_EQ(red(t.at(6)), 255);
  EXPECT_EQ(red(t.at(7)), 255);
  for (int x = 2; x < 6; ++x) {
    SCOPED_TRACE(x);
    EXPECT_GT(red(t.at(x)), red(t.at(x - 1)));
  }
  EXPECT_NEAR(red(t.at(3)), 96, 2);  // a sample 3/8 of the way from the black texel's centre
  // Drawn 1:1 on the pixel grid, a picture comes out texel for texel.
  Target same(2, 1, 0xFF000000u);
  draw_quad(same, &pic, BlendMode::Normal, 0, 0, 2, 1);
  EXPECT_EQ(same.at(0), 0xFF000000u);
  EXPECT_EQ(same.at(1), 0xFFFFFFFFu);
}

// Every blend against a worked example, for a solid and for a picture of the same colour.
TEST(Raster, EveryBlendIsExactForSolidsAndPictures) {
  struct Case {
    BlendMode mode;
    std::uint32_t src;  // premultiplied
    std::uint32_t want;
  };
  const std::uint32_t grey = 0xFF808080u;  // the destination
  const Case cases[] = {
      {BlendMode::Normal, 0xFFFF0000u, 0xFFFF0000u},
      {BlendMode::Normal, 0x80800000u, 0xFFC04040u},  // half red over grey
      {BlendMode::Add, 0xFF808080u, 0xFFFFFFFFu},
      {BlendMode::Add, 0x80400000u, 0xFFC08080u},
      {BlendMode::Multiply, 0xFFFF0000u, 0xFF800000u},
      {BlendMode::Multiply, 0x00000000u, grey},  // transparent: unchanged
      {BlendMode::Screen, 0xFF808080u, 0xFFC0C0C0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::blend_name(c.mode)) + " " + std::to_string(c.src));
    Target solid(4, 4, grey);
    draw_quad(solid, nullptr, c.mode, 0, 0, 4, 4, c.src);
    EXPECT_EQ(solid.at(1, 1), c.want);
    // The same colour as a white picture tinted by it.
    const std::uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const Picture pic = engine::render::make_picture(white, 2, 2, 2);
    Target tinted(4, 4, grey);
    draw_quad(tinted, &pic, c.mode, 0, 0, 4, 4, c.src);
    EXPECT_EQ(tinted.at(1, 1), c.want);
  }
}

// A picture with transparent margins (unless told not) and holes, opaque and translucent texels (plain
// ARGB).
std::vector<std::uint32_t> mixed_texels(int w, int h, bool margins = true) {
  std::vector<std::uint32_t> t(static_cast<std::size_t>(w * h));
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const bool margin = margins ? x < 3 || y < 2 || x >= w - 4 || y >= h - 3 || (x / 5 + y / 4) % 4 == 0
                                  : (x + 2 * y) % 7 == 3;
      const std::uint32_t a = margin ? 0 : ((seed >> 28) < 8 ? 255 : (seed >> 24));
      t[static_cast<std::size_t>(y * w + x)] = (a << 24) | (seed & 0xFFFFFFu);
    }
  return t;
}

// The vector forms of a span (eight pixels a step, four, two, one) give the same pixels: a rotated,
// scaled and clipped picture in every blend and tint, drawn in each form the processor has.
// Pictures of several sizes (the smallest that the vector forms clamp, and one they leave alone), mapped
// inside their edges and far past them.
TEST(Raster, VectorFormsDrawTheSamePixels) {
  const raster::Vectors widest = raster::use_vectors(raster::Vectors::Avx512);
  if (widest == raster::Vectors::Sse2) GTEST_SKIP() << "no AVX2 here";
  struct Mapping {
    int tw, th;
    bool margins;    // transparent
    float from, to;  // texel coordinates at the quad's corners
  };
  for (const Mapping m : {Mapping{37, 29, true, 0, 1}, Mapping{37, 29, false, 0, 1}, Mapping{37, 29, false, -0.6f, 1.5f},
                          Mapping{2, 2, false, -0.3f, 1.2f}, Mapping{1, 5, false, 0, 1}}) {
  const int tw = m.tw, th = m.th;
  const std::vector<std::uint32_t> texels = mixed_texels(tw, th, m.margins);
  const Picture pic = engine::render::make_picture(texels.data(), tw, th, tw);
  const std::uint32_t tints[] = {0xFFFFFFFFu, 0x80808080u, 0xC0402010u};
  const BlendMode modes[] = {BlendMode::Normal, BlendMode::Add, BlendMode::Multiply, BlendMode::Screen};
  for (const double turn : {0.0, 0.3, 2.0}) {
    for (const double scale : {0.7, 1.0, 3.3}) {
      for (const std::uint32_t tint : tints) {
        for (const BlendMode mode : modes) {
          SCOPED_TRACE(std::to_string(tw) + "x" + std::to_string(th) + " from " + std::to_string(m.from) + " " +
                       std::string(engine::blend_name(mode)) + " turn " + std::to_string(turn) + " scale " +
                       std::to_string(scale) + " tint " + std::to_string(tint));
          const auto a = static_cast<std::uint8_t>(tint >> 24), r = static_cast<std::uint8_t>(tint >> 16),
                     g = static_cast<std::uint8_t>(tint >> 8), b = static_cast<std::uint8_t>(tint);
          const double c = std::cos(turn) * scale, s = std::sin(turn) * scale;
          const auto corner = [&](double u, double v) {
            const double x = (u - 0.5) * tw, y = (v - 0.5) * th;
            return Vertex{static_cast<float>(80 + x * c - y * s), static_cast<float>(70 + x * s + y * c), r, g, b, a,
                          static_cast<float>(u), static_cast<float>(v)};
          };
          const auto mapped = [&](double u, double v) {
            Vertex out = corner(u, v);
            out.u = m.from + (m.to - m.from) * out.u;
            out.v = m.from + (m.to - m.from) * out.v;
            return out;
          };
          const Vertex v[4] = {mapped(0, 0), mapped(1, 0), mapped(1, 1), mapped(0, 1)};
          const int idx[6] = {0, 1, 2, 0, 2, 3};
          const auto drawn = [&](raster::Vectors vectors) {
            Target t(160, 140, 0);
            for (std::size_t i = 0; i < t.pixels.size(); ++i)
              t.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xFF000000u;
            auto image = t.image();
            raster::use_vectors(vectors);
            raster::draw_triangles(image, {3, 5, 150, 131}, &pic, mode, v, idx, 6);
            return t.pixels;
          };
          const std::vector<std::uint32_t> narrow = drawn(raster::Vectors::Sse2);
          for (const raster::Vectors vectors : {raster::Vectors::Avx2, raster::Vectors::Avx512}) {
            if (vectors > widest) continue;
            const std::vector<std::uint32_t> wide = drawn(vectors);
            int differ = 0;
            for (std::size_t i = 0; i < wide.size(); ++i) differ += wide[i] != narrow[i];
            EXPECT_EQ(differ, 0) << "vectors " << static_cast<int>(vectors);
          }
        }
      }
    }
  }
  }
  raster::use_vectors(raster::Vectors::Avx512);
}

// A quad of `pic` (or a solid) turned by `turn` about its centre (cx, cy), w x h pixels, as one command.
void add_quad(engine::render::DrawList& list, const Picture* pic, double cx, double cy, double w, double h,
              double turn, std::uint32_t argb) {
  const auto a = static_cast<std::uint8_t>(argb >> 24), r = static_cast<std::uint8_t>(argb >> 16),
             g = static_cast<std::uint8_t>(argb >> 8), b = static_cast<std::uint8_t>(argb);
  const double c = std::cos(turn), s = std::sin(turn);
  const int first = static_cast<int>(list.vertices.size()), first_index = static_cast<int>(list.indices.size());
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
    const double x = (u - 0.5) * w, y = (v - 0.5) * h;
    list.vertices.push_back({static_cast<float>(cx + x * c - y * s), static_cast<float>(cy + x * s + y * c), r, g, b,
                             a, static_cast<float>(u), static_cast<float>(v)});
  }
  for (const int i : {0, 1, 2, 0, 2, 3}) list.indices.push_back(i);
  list.commands.push_back({pic, BlendMode::Normal, {}, first, 4, first_index, 6});
}

// Opaque but for a soft rim and a clear hole at texels [40, 50) x [10, 20).
Picture cover_picture() {
  std::vector<std::uint32_t> texels(64 * 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool rim = x < 2 || y < 2 || x >= 62 || y >= 46, hole = x >= 40 && x < 50 && y >= 10 && y < 20;
      texels[static_cast<std::size_t>(y * 64 + x)] = hole ? 0 : rim ? 0x80FF8000u : 0xFF2060A0u + static_cast<std::uint32_t>(x);
    }
  return engine::render::make_picture(texels.data(), 64, 48, 64);
}

// A scene whose shapes below an opaque cover move from frame to frame.
engine::render::DrawList covered_scene(const Picture& translucent, const Picture& cover, int frame) {
  engine::render::DrawList list;
  add_quad(list, &translucent, 120 + 9 * frame, 90, 180, 150, 0.2 * frame, 0xFFFFFFFFu);
  add_quad(list, nullptr, 150, 110 - 5 * frame, 60, 40, 0, 0xC0402000u);
  add_quad(list, &cover, 150, 100, 256, 176, frame == 2 ? 0.05 : 0, 0xFFFFFFFFu);
  add_quad(list, &translucent, 200, 60, 50, 40, 0.5, 0x80808080u);
  return list;
}

// Where a shape is said to hide what lies below, drawing from it on gives the pixels that drawing
// everything gives; over its soft rim, its hole and beyond its edges it is not said to.
TEST(Raster, AShapeHidesWhatLiesBelowOnlyWhereNothingShows) {
  const std::vector<std::uint32_t> mixed = mixed_texels(37, 29);
  const Picture translucent = engine::render::make_picture(mixed.data(), 37, 29, 37);
  const Picture cover = cover_picture();
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const engine::render::DrawList list = covered_scene(translucent, cover, frame);
    std::vector<raster::Shape> shapes;
    for (const auto& c : list.commands)
      raster::add_shapes(shapes, {0, 0, 300, 200}, c.texture, c.mode, list.vertices.data() + c.first_vertex,
                         list.indices.data() + c.first_index, c.index_count);
    ASSERT_EQ(shapes.size(), 4u);
    int hidden = 0, shown = 0;
    for (int y = 0; y < 200; y += 8)
      for (int x = 0; x < 300; x += 16) {
        const raster::ClipRect area{x, y, x + 16, y + 8};
        if (!raster::hides_below(shapes[2], area)) {
          ++shown;
          continue;
        }
        ++hidden;
        Target all(300, 200, 0xFF000000u), top(300, 200, 0x12345678u);
        auto all_image = all.image(), top_image = top.image();
        for (std::size_t i = 0; i < shapes.size(); ++i) {
          raster::draw_shape(all_image, shapes[i], area);
          if (i >= 2) raster::draw_shape(top_image, shapes[i], area);
        }
        for (int py = area.y0; py < area.y1; ++py)
          for (int px = area.x0; px < area.x1; ++px) ASSERT_EQ(all.at(px, py), top.at(px, py)) << px << "," << py;
      }
    EXPECT_GT(hidden, 100);
    EXPECT_GT(shown, 100);
  }
  // The hole (texels 40 to 50 of 64 across, 10 to 20 of 48 down) shows what lies below.
  const engine::render::DrawList list = covered_scene(translucent, cover, 0);
  std::vector<raster::Shape> shapes;
  const auto& c = list.commands[2];
  raster::add_shapes(shapes, {0, 0, 300, 200}, c.texture, c.mode, list.vertices.data() + c.first_vertex,
                     list.indices.data() + c.first_index, c.index_count);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_FALSE(raster::hides_below(shapes[0], {190, 60, 196, 64}));  // over the hole
  EXPECT_TRUE(raster::hides_below(shapes[0], {100, 60, 116, 68}));
  EXPECT_FALSE(raster::hides_below(shapes[0], {20, 10, 36, 18}));  // the rim and beyond
}

// Rows of the two backends' screens (w x h) that differ.
int differing_rows(engine::render::Backend& a_backend, engine::render::Backend& b_backend, int w, int h) {
  SDL_Surface* a = a_backend.read_screen();
  SDL_Surface* b = b_backend.read_screen();
  if (!a || !b) return -1;
  int differ = 0;
  for (int y = 0; y < h; ++y)
    differ += std::memcmp(static_cast<const std::uint8_t*>(a->pixels) + y * a->pitch,
                          static_cast<const std::uint8_t*>(b->pixels) + y * b->pitch,
                          static_cast<std::size_t>(w) * 4) != 0;
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
  return differ;
}

// Frame after frame, a screen that keeps the tiles nothing changed in is the screen drawn anew.
TEST(Raster, KeptTilesUnderAnOpaqueCoverMatchAFreshDrawing) {
  const std::vector<std::uint32_t> mixed = mixed_texels(37, 29);
  const Picture translucent = engine::render::make_picture(mixed.data(), 37, 29, 37);
  const Picture cover = cover_picture();
  auto kept = engine::render::make_software_backend({true, "", 300, 200}, nullptr);
  ASSERT_TRUE(kept);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const engine::render::DrawList list = covered_scene(translucent, cover, frame);
    auto fresh = engine::render::make_software_backend({true, "", 300, 200}, nullptr);
    kept->draw(list);
    fresh->draw(list);
    EXPECT_EQ(differing_rows(*kept, *fresh, 300, 200), 0);
  }
}

// Translucent shapes that drift over a still bottom, frame after frame, while the bottom changes,
// grows, shrinks and comes back: the screen that starts each changed tile from its kept bottom is the
// screen drawn anew.
TEST(Raster, TilesStartedFromTheirStillBottomMatchAFreshDrawing) {
  const std::vector<std::uint32_t> mixed = mixed_texels(37, 29);
  const Picture translucent = engine::render::make_picture(mixed.data(), 37, 29, 37);
  const Picture cover = cover_picture();
  struct Frame {
    double bottom_turn;  // of the bottom's second shape
    bool extra;          // a shape more inside the bottom
    int drifting;        // how many translucent shapes drift over it
    double drift;        // how far they have come
  };
  const Frame frames[] = {
      {0, false, 3, 0},    {0, false, 3, 4},     {0, false, 3, 9},  // the bottom kept, then used
      {0.3, false, 3, 12}, {0.3, false, 3, 15},                     // the bottom changes
      {0.3, true, 3, 15},  {0.3, true, 0, 0},                       // it grows; nothing drifts over it
      {0.3, false, 2, 20}, {0, false, 3, 9},                        // shrinks; as before
  };
  auto kept = engine::render::make_software_backend({true, "", 300, 200}, nullptr);
  ASSERT_TRUE(kept);
  for (std::size_t f = 0; f < std::size(frames); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Frame& frame = frames[f];
    engine::render::DrawList list;
    add_quad(list, &cover, 150, 100, 280, 190, 0, 0xFFFFFFFFu);
    add_quad(list, &translucent, 120, 90, 180, 150, frame.bottom_turn, 0xFFFFFFFFu);
    if (frame.extra) add_quad(list, nullptr, 200, 140, 70, 50, 0.1, 0x80400020u);
    add_quad(list, &translucent, 210, 80, 90, 60, 0.4, 0xC0C0C0C0u);
    for (int i = 0; i < frame.drifting; ++i)
      add_quad(list, &translucent, 60 + 70 * i + frame.drift, 60 + 30 * i + 0.5 * frame.drift, 120, 90,
               0.2 * i + 0.01 * frame.drift, 0x90909090u);
    auto fresh = engine::render::make_software_backend({true, "", 300, 200}, nullptr);
    kept->draw(list);
    fresh->draw(list);
    EXPECT_EQ(differing_rows(*kept, *fresh, 300, 200), 0);
  }
}

TEST(Raster, PicturesArePremultipliedWithTheirVisibleBox) {
  std::uint32_t texels[3 * 2] = {0, 0x00FFFFFFu, 0, 0, 0x80FF0000u, 0};
  const Picture pic = engine::render::make_picture(texels, 3, 2, 3);
  EXPECT_EQ(pic.pixels[1], 0u);  // colour without alpha is dropped
  EXPECT_EQ(pic.pixels[4], 0x80800000u);
  EXPECT_EQ(pic.x0, 1);
  EXPECT_EQ(pic.x1, 2);
  EXPECT_EQ(pic.y0, 1);
  EXPECT_EQ(pic.y1, 2);
  const Picture other = engine::render::make_picture(texels, 3, 2, 3);
  EXPECT_NE(pic.id, other.id);
}

// The visible columns of any run of bands, looked up in two reads, are those its texels hold: in a
// picture with holes and clear bands, of a height that is no power of two of bands, for every run.
TEST(Raster, EveryRunOfBandsKnowsItsVisibleColumns) {
  const int w = 23, h = 4 * 13 + 2;  // 14 bands, the last one half
  std::vector<std::uint32_t> texels = mixed_texels(w, h);
  for (int x = 0; x < w; ++x) texels[static_cast<std::size_t>(5 * w + x)] = 0;  // clear rows
  for (int y = 16; y < 24; ++y)
    for (int x = 0; x < w; ++x) texels[static_cast<std::size_t>(y * w + x)] = 0;  // two clear bands
  for (const bool opaque : {false, true}) {
    const Picture pic = opaque ? engine::render::make_premultiplied_picture(std::vector<std::uint32_t>(w * h, ~0u), w, h, true)
                               : engine::render::make_picture(texels.data(), w, h, w);
    ASSERT_EQ(pic.bands, 14);
    for (int b0 = 0; b0 < pic.bands; ++b0)
      for (int b1 = b0; b1 < pic.bands; ++b1) {
        int want_lo = w, want_hi = 0;
        for (int y = b0 * Picture::kBandRows; y < std::min(h, (b1 + 1) * Picture::kBandRows); ++y)
          for (int x = 0; x < w; ++x)
            if (pic.pixels[static_cast<std::size_t>(y * w + x)] >> 24) {
              want_lo = std::min(want_lo, x);
              want_hi = std::max(want_hi, x + 1);
            }
        int lo = -1, hi = -1;
        pic.visible_in_bands(b0, b1, lo, hi);
        SCOPED_TRACE(std::to_string(b0) + ".." + std::to_string(b1));
        if (want_lo >= want_hi) {
          EXPECT_GE(lo, hi);
        } else {
          EXPECT_EQ(lo, want_lo);
          EXPECT_EQ(hi, want_hi);
        }
      }
  }
}

}  // namespace
