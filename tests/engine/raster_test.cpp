// The software rasteriser on its own: pictures and targets in memory.
#include "engine/render/raster.hpp"

#include <gtest/gtest.h>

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

}  // namespace
