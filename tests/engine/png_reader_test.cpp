// PNG files of every colour type decoded straight into premultiplied pictures, the same as the general
// decoder gives them; files the reader leaves alone or cannot decode are said so, harmlessly.
#include "engine/render/png_reader.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "headless.hpp"
#include "pictures.hpp"

namespace {

namespace fs = std::filesystem;
using engine::render::Picture;
using engine::render::PngRead;

// Writes tiny PNGs with libpng itself, so that a test can choose colour type, bit depth,
// interlacing and transparency exactly, then decodes each one with read_png. For the kinds the
// reader handles, the same file also goes through SDL_image and make_picture, and both pixels and
// derived boxes must agree. One grey case is checked against worked values instead. The last test
// feeds files the reader must pass on or fail, and checks the result, the reason and that no
// pixels are left behind.
struct PngKind {
  int color_type, bit_depth;
  bool interlaced = false;
  bool with_trns = false;  // a transparent colour (palette: entry 1 half transparent, entry 2 clear)
};

// A 5 x 3 PNG of `kind` whose samples run through every value pattern the case needs.
bool write_png_of(const fs::path& file, const PngKind& kind) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a fatal error by jumping back here, so this one branch cleans up for every png_
  // call below it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  constexpr int w = 5, h = 3;
  png_set_IHDR(png, info, w, h, kind.bit_depth, kind.color_type,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (kind.color_type == PNG_COLOR_TYPE_PALETTE) {
    const png_color palette[4] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {90, 91, 92}};
    png_set_PLTE(png, info, palette, 4);
    if (kind.with_trns) {
      // Only three alphas for four entries: PNG takes palette entries past the end of the list as
      // opaque, so entry 3 stays solid.
      const png_byte alpha[3] = {255, 128, 0};
      png_set_tRNS(png, info, alpha, 3, nullptr);
    }
  } else if (kind.with_trns) {
    // Grey files use the gray field and RGB files the other three, so setting all four serves
    // both. PNG allows no such colour in types that already have an alpha channel, so with_trns
    // must stay false for those.
    png_color_16 clear{};
    clear.red = clear.green = clear.blue = clear.gray = 3;  // samples equal to 3 are clear
    png_set_tRNS(png, info, nullptr, 0, &clear);
  }
  png_write_info(png, info);
  const int channels = png_get_channels(png, info), bytes = kind.bit_depth == 16 ? 2 : 1;
  std::vector<png_byte> row(png_get_rowbytes(png, info) + 8);
  std::vector<png_bytep> rows;
  // Holds every row until the end, because png_write_image takes the whole picture at once and
  // makes the interlace passes itself. It must not be resized once rows points into it.
  std::vector<std::vector<png_byte>> data(h, row);
  for (int y = 0; y < h; ++y) {
    std::fill(data[y].begin(), data[y].end(), 0);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        // A palette sample is an index and must stay below the 4 entries. Others are spread over 0
        // to 255 and differ by channel: x = 4, y = 1, c = 0 gives 277 % 256 = 21.
        const int v = kind.color_type == PNG_COLOR_TYPE_PALETTE ? (x + y) % 4 : (x * 60 + y * 37 + c * 91) % 256;
        // Every channel of this pixel gets 3, since an RGB pixel is clear only if all its channels
        // match.
        const int sample = (x == 1 && y == 1) ? 3 : v;  // a pixel the transparent colour hides
        if (kind.bit_depth == 8 || kind.bit_depth == 16) {
          data[y][(x * channels + c) * bytes] = static_cast<png_byte>(sample);
          // 16-bit samples are stored high byte first; a low byte unlike the high one makes the
          // reduction to 8 bits matter.
          if (bytes == 2) data[y][(x * channels + c) * 2 + 1] = static_cast<png_byte>(sample * 7);
        } else {  // packed palette or grey samples below 8 bits
          const int max = (1 << kind.bit_depth) - 1, per_byte = 8 / kind.bit_depth;
          // Clamped so that a large value cannot spill into its neighbour's bits: at 4 bits, 60
          // becomes 15.
          const int s = std::min(sample, max);
          // The leftmost pixel takes the highest bits: at 2 bits, x = 0 shifts by 6 and x = 3 by
          // 0. The samples are ORed together, so the row must start as zeros.
          data[y][x / per_byte] |= static_cast<png_byte>(s << (8 - kind.bit_depth * (x % per_byte + 1)));
        }
      }
    rows.push_back(data[y].data());
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered bytes, so a failed last write is reported too.
  return std::fclose(f) == 0;
}

// What the general decoder (SDL_image, then the plain premultiplying) makes of the file.
Picture reference(const fs::path& file) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) return {};
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) return {};
  // SDL's pitch counts bytes and make_picture's stride counts 32-bit pixels, hence the division by
  // 4.
  Picture p = engine::render::make_picture(static_cast<const std::uint32_t*>(argb->pixels), argb->w, argb->h,
                                           argb->pitch / 4);
  SDL_FreeSurface(argb);
  return p;
}

TEST(PngReader, EveryColourTypeGivesTheGeneralDecodersPixelsAndBoxes) {
  engine_test::TempDir dir;
  struct Case {
    const char* name;
    PngKind kind;
  };
  const Case cases[] = {
      {"rgb", {PNG_COLOR_TYPE_RGB, 8}},
      {"rgba", {PNG_COLOR_TYPE_RGB_ALPHA, 8}},
      {"rgb with a clear colour", {PNG_COLOR_TYPE_RGB, 8, false, true}},
      {"rgba 16-bit", {PNG_COLOR_TYPE_RGB_ALPHA, 16}},
      {"palette", {PNG_COLOR_TYPE_PALETTE, 8}},
      {"palette with alpha", {PNG_COLOR_TYPE_PALETTE, 8, false, true}},
      {"palette 2-bit", {PNG_COLOR_TYPE_PALETTE, 2}},
      {"grey", {PNG_COLOR_TYPE_GRAY, 8}},
      {"grey 4-bit", {PNG_COLOR_TYPE_GRAY, 4}},
      {"grey and alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / "case.png";
    ASSERT_TRUE(write_png_of(file, c.kind));
    const Picture want = reference(file);
    // A failed reference is an empty picture; this stops the case before two empty results could
    // pass as equal.
    ASSERT_EQ(want.w, 5);
    Picture got;
    std::string reason;
    ASSERT_EQ(engine::render::read_png(file.string(), 8192, got, reason), PngRead::Done) << reason;
    ASSERT_EQ(got.w, want.w);
    ASSERT_EQ(got.h, want.h);
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(std::vector<int>({got.x0, got.y0, got.x1, got.y1}), std::vector<int>({want.x0, want.y0, want.x1, want.y1}));
    // The boxes and band columns are fields of their own, so equal pixels alone would not prove
    // them right.
    EXPECT_EQ(got.visible_x0, want.visible_x0);
    EXPECT_EQ(got.visible_x1, want.visible_x1);
    EXPECT_EQ(got.band_opaque_x0, want.band_opaque_x0);
    EXPECT_EQ(got.band_opaque_x1, want.band_opaque_x1);
    // Each picture has its own id even when the pixels are equal, so it is the one field that must
    // differ.
    EXPECT_NE(got.id, want.id);
  }

  // Grey with a transparent level (which SDL_image turns into other colours): that level is clear,
  // every other one opaque grey.
  const fs::path file = dir.path() / "grey.png";
  ASSERT_TRUE(write_png_of(file, {PNG_COLOR_TYPE_GRAY, 8, false, true}));
  Picture got;
  std::string reason;
  ASSERT_EQ(engine::render::read_png(file.string(), 8192, got, reason), PngRead::Done) << reason;
  ASSERT_EQ(got.pixels.size(), 15u);
  EXPECT_EQ(got.pixels[0], 0xFF000000u);
  EXPECT_EQ(got.pixels[1], 0xFF3C3C3Cu);  // 60
  EXPECT_EQ(got.pixels[5 + 1], 0u);
  // The clear pixel at x = 1 in row 1 breaks the opaque run there, leaving columns 2 to 4 as the
  // widest run shared by all three rows of the band.
  EXPECT_EQ(got.band_opaque_x1[0] - got.band_opaque_x0[0], 3);  // x = 2 to 4 in every row
}

TEST(PngReader, LeavesOtherFilesToTheGeneralDecoderAndFailsBrokenOnesHarmlessly) {
  engine_test::TempDir dir;
  ASSERT_TRUE(write_png_of(dir.path() / "interlaced.png", {PNG_COLOR_TYPE_RGB, 8, true}));
  ASSERT_TRUE(write_png_of(dir.path() / "whole.png", {PNG_COLOR_TYPE_RGB_ALPHA, 8}));
  std::string bytes;
  {
    std::ifstream in(dir.path() / "whole.png", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The last 30 bytes are the 12-byte end chunk, the 4-byte checksum of the image data and 14
  // bytes of the compressed data, so pixels are really lacking.
  std::ofstream(dir.path() / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() - 30);
  std::string torn = bytes;
  // The signature and header chunk take 33 bytes and the data chunk's length and type 8 more, so
  // bytes 45 to 59 lie in the compressed data. The header stays readable and the failure comes
  // during decoding.
  for (std::size_t i = 45; i < 60 && i < torn.size(); ++i) torn[i] = 'x';
  std::ofstream(dir.path() / "torn.png", std::ios::binary) << torn;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_EQ(IMG_SaveJPG(s, (dir.path() / "photo.jpg").c_str(), 80), 0);
  SDL_FreeSurface(s);

  struct Case {
    const char* file;
    // The 5 x 3 picture breaks a limit of 4 by its width alone.
    int max_side;
    PngRead result;
    const char* reason;  // a part of the reason given
  };
  const Case cases[] = {
      {"interlaced.png", 8192, PngRead::NotHere, ""},
      {"photo.jpg", 8192, PngRead::NotHere, ""},
      {"absent.png", 8192, PngRead::NotHere, ""},
      {"whole.png", 4, PngRead::Failed, "larger than 4 x 4"},
      {"cut.png", 8192, PngRead::Failed, ""},
      {"torn.png", 8192, PngRead::Failed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Picture got;
    std::string reason;
    EXPECT_EQ(engine::render::read_png((dir.path() / c.file).string(), c.max_side, got, reason), c.result);
    if (c.result == PngRead::Failed) {
      EXPECT_FALSE(reason.empty());
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // Holds for failures partway through decoding too: a caller never gets a half-filled picture.
    EXPECT_TRUE(got.pixels.empty());
  }
}

}  // namespace
