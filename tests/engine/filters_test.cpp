// Fill filters: each on a small known picture, the blur's spread and edges, the cache of filtered
// pictures, and filtered images and shapes in a headless screenshot.
#include "engine/render/filters.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "headless.hpp"
#include "pictures.hpp"

namespace {

using engine::FillFilter;
using engine::FilterKind;
using engine::render::Picture;

// Packs four channels into one 0xAARRGGBB word. Each must lie in 0..255, as nothing is masked and
// a larger value would spill into its neighbour. The casts come before the shifts because an alpha
// of 128 or more would not fit a signed int once moved up 24 bits.
std::uint32_t argb(int a, int r, int g, int b) {
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// Plain (not premultiplied) texels, premultiplied into a picture.
Picture picture_of(const std::vector<std::uint32_t>& plain, int w, int h) {
  return engine::render::make_picture(plain.data(), w, h, w);
}

struct Texel {
  int a, r, g, b;
};
// Unpacks one texel by its flat index, which in a one-row picture is simply x. The channels come
// back as stored, that is premultiplied, and the index is not checked.
Texel texel(const Picture& p, int i) {
  const std::uint32_t v = p.pixels[static_cast<std::size_t>(i)];
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
          static_cast<int>(v & 0xFF)};
}

TEST(FillFilters, NamedFiltersOnAKnownPicture) {
  // An opaque (200, 100, 50), a half-transparent white (premultiplied 128) and a transparent texel.
  const Picture source = picture_of({argb(255, 200, 100, 50), argb(128, 255, 255, 255), 0}, 3, 1);
  struct Case {
    FillFilter filter;
    Texel opaque, half;  // premultiplied results
  };
  // The expected values follow from working on plain colour in 0..255 and premultiplying
  // afterwards. Brightness 0.2 adds 51, so 200 becomes 251. Contrast 2 doubles the distance from
  // the middle, 127.5: 200 gives 272.5 and is clamped to 255, 100 gives 72.5, and 50 falls below
  // 0. Contrast 0 leaves 127.5 everywhere, which at alpha 128 is stored as 64.
  const Case cases[] = {
      // luma 0.2126 * 200 + 0.7152 * 100 + 0.0722 * 50 = 117.6
      {{FilterKind::Greyscale}, {255, 118, 118, 118}, {128, 128, 128, 128}},
      {{FilterKind::Invert}, {255, 55, 155, 205}, {128, 0, 0, 0}},
      {{.kind = FilterKind::Brightness, .amount = 0.2}, {255, 251, 151, 101}, {128, 128, 128, 128}},
      {{.kind = FilterKind::Brightness, .amount = -1}, {255, 0, 0, 0}, {128, 0, 0, 0}},
      {{.kind = FilterKind::Contrast, .amount = 2}, {255, 255, 72, 0}, {128, 128, 128, 128}},
      {{.kind = FilterKind::Contrast, .amount = 0}, {255, 128, 128, 128}, {128, 64, 64, 64}},
      {{.kind = FilterKind::Saturation, .amount = 0}, {255, 118, 118, 118}, {128, 128, 128, 128}},
      {{.kind = FilterKind::Saturation, .amount = 1}, {255, 200, 100, 50}, {128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::filter_name(c.filter.kind) + std::string(" ") + std::to_string(c.filter.amount));
    const Picture out = engine::render::filter_picture(source, c.filter, 1);
    ASSERT_EQ(out.w, 3);
    // Alpha must match exactly since these filters leave coverage alone; the colours may be off by
    // one through rounding.
    for (const auto& [got, want] : {std::pair{texel(out, 0), c.opaque}, std::pair{texel(out, 1), c.half}}) {
      EXPECT_EQ(got.a, want.a);
      EXPECT_NEAR(got.r, want.r, 1);
      EXPECT_NEAR(got.g, want.g, 1);
      EXPECT_NEAR(got.b, want.b, 1);
    }
    // Inverting or brightening would give plain black a colour, but with zero alpha the
    // premultiplied texel has to remain 0.
    EXPECT_EQ(out.pixels[2], 0u) << "a transparent texel stays transparent";
    EXPECT_NE(out.id, source.id);
    // x1 lies one past the last visible texel: 0 and 1 can be seen, 2 is transparent.
    EXPECT_EQ(out.x1, 2) << "the visible box is that of the result";
  }
}

TEST(FillFilters, NamesRoundTripAndUnknownNamesAreNone) {
  for (const FilterKind k : {FilterKind::Blur, FilterKind::Greyscale, FilterKind::Brightness, FilterKind::Contrast,
                             FilterKind::Saturation, FilterKind::Invert})
    EXPECT_EQ(engine::filter_from_name(engine::filter_name(k)), k);
  EXPECT_EQ(engine::filter_from_name("sepia"), FilterKind::None);
  EXPECT_EQ(engine::filter_from_name(""), FilterKind::None);
}

TEST(FillFilters, ShapeColoursGoThroughTheSameStep) {
  // A shape colour is not premultiplied, so invert is 1 - c for each channel whatever the alpha:
  // 0.8 becomes 0.2 even at alpha 0.5.
  const engine::Color c = engine::render::filter_color({0.8, 0.4, 0.2, 0.5}, {FilterKind::Invert});
  EXPECT_NEAR(c.r, 0.2, 1e-9);
  EXPECT_NEAR(c.g, 0.6, 1e-9);
  EXPECT_NEAR(c.b, 0.8, 1e-9);
  EXPECT_EQ(c.a, 0.5);
  // A single colour has no neighbours to mix with, so a blur hands it back unchanged.
  const engine::Color same = engine::render::filter_color({0.8, 0.4, 0.2, 1}, {.kind = FilterKind::Blur, .blur_x = 9});
  EXPECT_EQ(same.r, 0.8);
}

// One opaque white texel in the middle of a transparent row of 41.
Picture dot_row() {
  std::vector<std::uint32_t> row(41, 0);
  // The dot has 20 empty texels on either side, enough for the spreads tested below to fade out
  // before they meet the border.
  row[20] = argb(255, 255, 255, 255);
  return picture_of(row, 41, 1);
}

int alpha_at(const Picture& p, int x) { return texel(p, x).a; }

TEST(FillFilters, BlurSpreadsSymmetricallyKeepsTheTotalAndScalesWithThePixelRatio) {
  const Picture dot = dot_row();
  const FillFilter blur{.kind = FilterKind::Blur, .blur_x = 12, .blur_y = 12};
  const Picture out = engine::render::filter_picture(dot, blur, 1);
  int total = 0;
  for (int x = 0; x < 41; ++x) total += alpha_at(out, x);
  // Every texel is rounded to a whole alpha, so the sum over the row may drift a little from 255.
  EXPECT_NEAR(total, 255, 12) << "the blur moves coverage, it neither adds nor loses it";
  EXPECT_GT(alpha_at(out, 20), alpha_at(out, 18));
  EXPECT_GT(alpha_at(out, 18), alpha_at(out, 16));
  for (int d = 1; d < 8; ++d) EXPECT_EQ(alpha_at(out, 20 - d), alpha_at(out, 20 + d)) << d;
  EXPECT_EQ(alpha_at(out, 2), 0) << "a size of 12 spreads about 6 texels each way";
  // In premultiplied white each colour byte equals alpha, and multiplying by 0x010101 copies alpha
  // into all three: 0x20 gives 0x202020.
  EXPECT_EQ(out.pixels[20] & 0xFFFFFF, (out.pixels[20] >> 24) * 0x010101u) << "white stays white";

  // A "-hd" picture has two texels per plain pixel: the spread doubles in texels.
  const Picture hd = engine::render::filter_picture(dot, blur, 2);
  // The same coverage over a wider stretch means a lower peak at 20 and more alpha six texels out,
  // at 14.
  EXPECT_LT(alpha_at(hd, 20), alpha_at(out, 20));
  EXPECT_GT(alpha_at(hd, 14), alpha_at(out, 14));

  // Vertical only: a one-row picture repeats its row beyond the edges, so nothing changes.
  const Picture vertical = engine::render::filter_picture(dot, {.kind = FilterKind::Blur, .blur_y = 30}, 1);
  EXPECT_EQ(vertical.pixels, dot.pixels);
}

TEST(FillFilters, BlurKeepsEdgesAndAUniformPictureAsItIs) {
  const std::vector<std::uint32_t> plain(8 * 6, argb(255, 10, 200, 30));
  const Picture flat = picture_of(plain, 8, 6);
  // The blur is far larger than the 8 x 6 picture, so every texel draws on positions outside it.
  // Were those read as transparent, the alpha near the border would drop.
  const Picture out = engine::render::filter_picture(flat, {.kind = FilterKind::Blur, .blur_x = 64, .blur_y = 64}, 1);
  EXPECT_EQ(out.pixels, flat.pixels) << "texels beyond the edges repeat the border";
  EXPECT_EQ(out.x0, 0);
  EXPECT_EQ(out.y1, 6);
}

TEST(FillFilters, FilteredPicturesAreMadeOnceAndLetGoWhenUnused) {
  engine::render::FilteredPictures cache;
  // Equal texels but two separate pictures, so a cache that compared contents would fail the check
  // on b.
  const Picture a = dot_row(), b = dot_row();
  const FillFilter grey{FilterKind::Greyscale}, blur{.kind = FilterKind::Blur, .blur_x = 4};
  const Picture* first = cache.get(a, grey, 1);
  EXPECT_EQ(cache.get(a, grey, 1), first);
  EXPECT_NE(cache.get(a, blur, 1), first);
  // The pixel ratio is part of the key even for greyscale, whose result does not depend on it.
  EXPECT_NE(cache.get(a, grey, 2), first);
  EXPECT_NE(cache.get(b, grey, 1), first) << "another source picture";
  EXPECT_EQ(cache.size(), 4u);
  // Three rounds ask for the first entry alone, so the other three age until they are dropped.
  for (int frame = 0; frame < 3; ++frame) {
    cache.get(a, grey, 1);
    cache.let_go_of_unused(2);
  }
  EXPECT_EQ(cache.size(), 1u) << "only the one asked for every frame is kept";
}

// Filtered pictures and shapes in a real headless screenshot.
TEST(FillFilters, FilteredImagesAndShapesDrawInTheScreenshot) {
  engine_test::Headless rt([](engine::RuntimeConfig& c) {
    c.screenWidth = 320;
    c.screenHeight = 480;
  });
  const auto res = rt->config().resourceDir;
  ASSERT_TRUE(engine_test::write_png(res / "images/red.png", 8, 8, engine_test::Rgba{255, 0, 0}));
  auto plain = rt->newImageRect(&rt->stage(), "images/red.png", 40, 40);
  plain->x = 40;
  plain->y = 40;
  // Uses the same file as the plain image; that one staying red in the shot shows the filter does
  // not alter the shared source.
  auto grey = rt->newImageRect(&rt->stage(), "images/red.png", 40, 40);
  grey->x = 100;
  grey->y = 40;
  grey->fillFilter = {FilterKind::Greyscale};
  auto rect = rt->newRect(&rt->stage(), 160, 40, 40, 40);
  rect->setFillColor(0, 1, 0);
  rect->fillFilter = {FilterKind::Invert};
  const auto file = rt.dir.path() / "shot.png";
  ASSERT_TRUE(rt->screenshot(file));
  const engine_test::Picture shot(file);
  EXPECT_TRUE(engine_test::near(shot.at(40, 40), {255, 0, 0}));
  // Pure red has luma 0.2126 * 255 = 54.2, hence grey 54. Below, inverted green (0, 1, 0) is
  // magenta (1, 0, 1).
  EXPECT_TRUE(engine_test::near(shot.at(100, 40), {54, 54, 54})) << engine_test::describe(shot.at(100, 40));
  EXPECT_TRUE(engine_test::near(shot.at(160, 40), {255, 0, 255})) << engine_test::describe(shot.at(160, 40));
}

}  // namespace
