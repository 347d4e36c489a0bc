#include "engine/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "headless.hpp"
#include "pictures.hpp"
#include "engine/script.hpp"
#include "engine/system.hpp"

namespace {

namespace fs = std::filesystem;
using engine_test::Picture;
using engine_test::Rgba;

const Rgba kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
const fs::path kSystemFonts = "/usr/share/fonts/truetype/dejavu";

::testing::AssertionResult pixel_is(const Picture& p, int x, int y, Rgba want, int tolerance = 3) {
  const Rgba got = p.at(x, y);
  if (engine_test::near(got, want, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << engine_test::describe(got)
                                       << ", expected " << engine_test::describe(want);
}

class RenderTest : public ::testing::Test {
 protected:
  std::unique_ptr<engine_test::Headless> holder;

  engine::Runtime& start(int w = 640, int h = 960) {
    holder = std::make_unique<engine_test::Headless>([&](engine::RuntimeConfig& c) {
      c.screenWidth = w;
      c.screenHeight = h;
    });
    return rt();
  }
  engine::Runtime& rt() { return *holder->rt; }
  engine::Group* stage() { return &rt().stage(); }
  fs::path res() const { return holder->rt->config().resourceDir; }
  fs::path docs() const { return holder->rt->config().documentsDir; }
  Picture shot(const std::string& name = "shot.png") {
    const fs::path file = holder->dir.path() / name;
    EXPECT_TRUE(rt().screenshot(file));
    return Picture(file);
  }
  // The system font copied in as the game's resources would hold it; false when the machine lacks it.
  bool install_font(const std::string& name = "DejaVuSans.ttf") {
    std::error_code ec;
    fs::create_directories(res() / "fonts", ec);
    fs::copy_file(kSystemFonts / name, res() / "fonts" / name, fs::copy_options::overwrite_existing, ec);
    return !ec;
  }
};

// ---------------------------------------------------------------------------------------------
// Shapes, pictures, alpha, clipping (640 x 960: two pixels a content unit)

TEST_F(RenderTest, DrawsShapesWhereTheContentPutsThem) {
  start();
  rt().newRect(stage(), 20, 20, 20, 20)->setFillColor(1, 0, 0);  // pixels 20..60
  rt().newCircle(stage(), 100, 100, 10)->setFillColor(0, 1, 0);  // centre (200, 200), radius 20 px
  auto line = rt().newLine(stage(), 10, 200, 100, 200);
  line->strokeWidth = 4;  // 8 px around y = 400
  line->setStrokeColor(0, 0, 1);
  auto frame = rt().newRect(stage(), 200, 50, 40, 40);  // outline only: pixels x 360..440
  frame->fill.a = 0;
  frame->strokeWidth = 2;
  frame->setStrokeColor(1, 1, 1);
  auto ring = rt().newCircle(stage(), 100, 300, 20);
  ring->fill.a = 0;
  ring->strokeWidth = 4;
  ring->setStrokeColor(1, 1, 1);

  const Picture p = shot();
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.width(), 640);
  EXPECT_EQ(p.height(), 960);
  EXPECT_TRUE(pixel_is(p, 40, 40, kRed));
  EXPECT_TRUE(pixel_is(p, 21, 58, kRed));
  EXPECT_TRUE(pixel_is(p, 62, 40, kBlack));
  EXPECT_TRUE(pixel_is(p, 40, 17, kBlack));
  EXPECT_TRUE(pixel_is(p, 200, 200, kGreen));
  EXPECT_TRUE(pixel_is(p, 217, 200, kGreen));
  EXPECT_TRUE(pixel_is(p, 223, 200, kBlack));
  EXPECT_TRUE(pixel_is(p, 216, 216, kBlack));  // inside the circle's box, outside the circle
  EXPECT_TRUE(pixel_is(p, 100, 400, kBlue));
  EXPECT_TRUE(pixel_is(p, 100, 397, kBlue));
  EXPECT_TRUE(pixel_is(p, 100, 406, kBlack));
  EXPECT_TRUE(pixel_is(p, 360, 100, kWhite));
  EXPECT_TRUE(pixel_is(p, 400, 100, kBlack));
  EXPECT_TRUE(pixel_is(p, 200, 560, kWhite));  // the ring, 40 px above its centre (200, 600)
  EXPECT_TRUE(pixel_is(p, 200, 600, kBlack));
}

TEST_F(RenderTest, PicturesAreTintedRotatedAndFadedDownTheTree) {
  start();
  // Left half red, right half blue.
  ASSERT_TRUE(engine_test::write_png(res() / "images/halves.png", 20, 10,
                                     [](int x, int) { return x < 10 ? kRed : kBlue; }));
  ASSERT_TRUE(engine_test::write_png(res() / "images/white.png", 4, 4, kWhite));
  auto turned = rt().newImageRect(stage(), "images/halves.png", 40, 20);
  ASSERT_TRUE(turned);
  turned->x = 200;
  turned->y = 300;  // pixels x 360..440, y 580..620
  turned->rotation = 180;
  auto tinted = rt().newImageRect(stage(), "images/white.png", 20, 20);
  tinted->x = tinted->y = 50;
  tinted->setFillColor(0, 1, 0);
  auto faded_group = rt().newGroup(stage());
  faded_group->alpha = 0.5;
  auto faded = rt().newImageRect(faded_group.get(), "images/white.png", 20, 20);
  faded->x = 50;
  faded->y = 150;
  faded->alpha = 0.5;
  auto mirrored = rt().newImageRect(stage(), "images/halves.png", 40, 20);
  mirrored->x = 200;
  mirrored->y = 400;
  mirrored->xScale = -1;

  const Picture p = shot();
  EXPECT_TRUE(pixel_is(p, 370, 600, kBlue));
  EXPECT_TRUE(pixel_is(p, 430, 600, kRed));
  EXPECT_TRUE(pixel_is(p, 370, 800, kBlue));
  EXPECT_TRUE(pixel_is(p, 430, 800, kRed));
  EXPECT_TRUE(pixel_is(p, 100, 100, kGreen));
  EXPECT_TRUE(pixel_is(p, 100, 300, {64, 64, 64}, 4));  // 0.5 x 0.5 of white over black
}

TEST_F(RenderTest, ContainersClipAndHiddenObjectsAreNotDrawn) {
  start();
  auto box = rt().newContainer(stage(), 20, 20);  // pixels 480..520
  box->x = 250;
  box->y = 400;
  rt().newRect(box.get(), 0, 0, 100, 100)->setFillColor(1, 1, 1);
  auto hidden = rt().newRect(stage(), 50, 50, 20, 20);
  hidden->isVisible = false;
  auto clear = rt().newRect(stage(), 100, 50, 20, 20);
  clear->alpha = 0;
  auto hidden_group = rt().newGroup(stage());
  hidden_group->isVisible = false;
  rt().newRect(hidden_group.get(), 150, 50, 20, 20);

  const Picture p = shot();
  EXPECT_TRUE(pixel_is(p, 500, 800, kWhite));
  EXPECT_TRUE(pixel_is(p, 518, 818, kWhite));
  EXPECT_TRUE(pixel_is(p, 530, 800, kBlack));
  EXPECT_TRUE(pixel_is(p, 500, 770, kBlack));
  EXPECT_TRUE(pixel_is(p, 100, 100, kBlack));
  EXPECT_TRUE(pixel_is(p, 200, 100, kBlack));
  EXPECT_TRUE(pixel_is(p, 300, 100, kBlack));
  rt().renderer().build_draw_list(rt().stage());
  EXPECT_EQ(rt().renderer().draw_list_size(), 1u);  // only the clipped rectangle
}

TEST_F(RenderTest, BlendModes) {
  start();
  struct Case {
    const char* mode;
    double r, g, b;
    Rgba want;
  };
  // Over mid grey (128).
  const Case cases[] = {
      {"normal", 1, 0, 0, kRed},
      {"add", 0.5, 0.5, 0.5, {255, 255, 255}},
      {"multiply", 1, 0, 0, {128, 0, 0}},
      {"screen", 0.5, 0.5, 0.5, {192, 192, 192}},  // 1 - (1 - 0.5) * (1 - 0.5)
  };
  double x = 20;
  for (const auto& c : cases) {
    rt().newRect(stage(), x, 40, 20, 20)->setFillColor(0.5, 0.5, 0.5);
    auto top = rt().newRect(stage(), x, 40, 20, 20);
    top->setFillColor(c.r, c.g, c.b);
    top->blendMode = engine::blend_from_name(c.mode);
    x += 40;
  }
  const Picture p = shot();
  x = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_TRUE(pixel_is(p, static_cast<int>(x * 2), 80, c.want));
    x += 40;
  }
}

TEST_F(RenderTest, TranslucentPiecesCoverEachPixelOnce) {
  start();
  // A half-transparent square turned 30 degrees is two triangles, a circle a fan of them: where they
  // meet, a pixel drawn twice would come out brighter than the rest.
  auto square = rt().newRect(stage(), 100, 100, 60, 60);
  square->alpha = 0.5;
  square->rotation = 30;
  auto dot = rt().newCircle(stage(), 220, 100, 30);
  dot->alpha = 0.5;
  const Picture p = shot();
  int inside = 0;
  for (int y = 170; y <= 230; y += 3) {
    for (int x = 150; x <= 250; ++x) {
      const Rgba c = p.at(x, y);
      if (c.r == 0) continue;
      ++inside;
      ASSERT_TRUE(pixel_is(p, x, y, {128, 128, 128}, 1));
    }
    for (int x = 400; x <= 480; ++x) {
      if (p.at(x, y).r != 0) {
        ASSERT_TRUE(pixel_is(p, x, y, {128, 128, 128}, 1));
      }
    }
  }
  EXPECT_GT(inside, 1000);
}

TEST_F(RenderTest, TransparentPartsOfPicturesLeaveEveryBlendAlone) {
  start();
  // Left half opaque red, right half fully transparent (with colour in its channels).
  ASSERT_TRUE(engine_test::write_png(res() / "images/half.png", 20, 10, [](int x, int) {
    return x < 10 ? kRed : Rgba{0, 255, 255, 0};
  }));
  double y = 40;
  for (const char* mode : {"normal", "add", "multiply", "screen"}) {
    rt().newRect(stage(), 160, y, 320, 20)->setFillColor(0.5, 0.5, 0.5);
    auto picture = rt().newImageRect(stage(), "images/half.png", 40, 20);
    picture->x = 100;
    picture->y = y;
    picture->blendMode = engine::blend_from_name(mode);
    y += 40;
  }
  const Picture p = shot();
  y = 40;
  for (const char* mode : {"normal", "add", "multiply", "screen"}) {
    SCOPED_TRACE(mode);
    EXPECT_TRUE(pixel_is(p, 230, static_cast<int>(y * 2), {128, 128, 128}));  // the transparent half
    y += 40;
  }
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST_F(RenderTest, TextIsMeasuredWrappedAndDrawn) {
  start();
  if (!install_font()) GTEST_SKIP() << "no DejaVu fonts on this machine";
  auto hello = rt().newText(stage(), "Hello", 100, 100, "DejaVuSans.ttf", 20);
  EXPECT_GT(hello->width, 30);
  EXPECT_LT(hello->width, 80);
  EXPECT_GT(hello->height, 18);
  EXPECT_LT(hello->height, 30);
  const double one_line = hello->height;
  const double short_width = hello->width;
  hello->set_text("Hello, world");
  EXPECT_GT(hello->width, short_width * 1.5);

  auto wrapped = rt().newText(stage(), "one two three four five six", 200, 300, "DejaVuSans", 12, 60,
                              engine::TextAlign::Center);
  EXPECT_EQ(wrapped->width, 60);
  EXPECT_GT(wrapped->height, 2.5 * wrapped->fontSize());

  auto lost = rt().newText(stage(), "nothing", 10, 10, "NoSuchFont.ttf", 9);
  EXPECT_EQ(lost->width, 0);
  EXPECT_EQ(lost->height, 9);

  auto big = rt().newText(stage(), "IIIIII", 160, 400, "DejaVuSans.ttf", 40);
  big->setFillColor(0, 1, 0);
  const Picture p = shot();
  // Somewhere in the box of the big text, green glyph pixels; the box edge stays black.
  bool green = false;
  const int y = static_cast<int>(400 * 2);
  for (int x = static_cast<int>((160 - big->width / 2) * 2); x < (160 + big->width / 2) * 2; ++x)
    green = green || pixel_is(p, x, y, kGreen, 40);
  EXPECT_TRUE(green);
  EXPECT_TRUE(pixel_is(p, static_cast<int>((160 - big->width / 2) * 2) - 2, y, kBlack));
  EXPECT_GT(wrapped->height, 2 * one_line * 12 / 20);
}

TEST_F(RenderTest, BitmapTextFromAGlyphPage) {
  start();
  // Glyph "A" is a solid 8 x 8 square at the page's origin; the page is 16 x 8.
  ASSERT_TRUE(engine_test::write_png(res() / "fonts/blocks.png", 16, 8,
                                     [](int x, int) { return x < 8 ? kWhite : Rgba{0, 0, 0, 0}; }));
  std::ofstream(res() / "fonts/blocks.json")
      << R"({"size":8,"lineHeight":10,"base":8,"page":"blocks.png",)"
      << R"("chars":{"65":{"x":0,"y":0,"w":8,"h":8,"xoffset":0,"yoffset":0,"xadvance":10}}})";
  auto text = rt().newBitmapText(stage(), "AA", "blocks", 16);  // drawn at twice the page's size
  EXPECT_EQ(text->width, 40);
  EXPECT_EQ(text->height, 20);
  text->anchorX = text->anchorY = 0;
  text->x = text->y = 100;
  text->setFillColor(1, 0, 0);
  auto two_lines = rt().newBitmapText(stage(), "A\nA?", "blocks", 8);  // "?" has no glyph
  EXPECT_EQ(two_lines->width, 10);
  EXPECT_EQ(two_lines->height, 20);

  const Picture p = shot();
  EXPECT_TRUE(pixel_is(p, 216, 216, kRed));  // first glyph: content 100..116
  EXPECT_TRUE(pixel_is(p, 236, 216, kBlack));  // the gap: 116..120
  EXPECT_TRUE(pixel_is(p, 256, 216, kRed));  // second glyph: 120..136
  EXPECT_TRUE(pixel_is(p, 216, 236, kBlack));  // below the glyphs
}

// ---------------------------------------------------------------------------------------------
// "-hd" pictures and sheets

TEST_F(RenderTest, HdTwinIsUsedFromScale1_75) {
  struct Case {
    int w, h;
    bool hd;
  };
  const Case cases[] = {{560, 840, true}, {559, 838, false}, {640, 960, true}, {320, 480, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    start(c.w, c.h);
    for (const fs::path& root : {res(), docs()}) {
      ASSERT_TRUE(engine_test::write_png(root / "images/dot.png", 10, 10, kRed));
      ASSERT_TRUE(engine_test::write_png(root / "images/dot-hd.png", 20, 20, kBlue));
    }
    auto dot = rt().newImage(stage(), "images/dot.png");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->width, 10);  // content units, whichever file was taken
    EXPECT_EQ(dot->height, 10);
    EXPECT_EQ(dot->pixel_ratio(), c.hd ? 2 : 1);
    EXPECT_EQ(dot->image(), "images/dot.png");
    EXPECT_EQ(fs::path(dot->file()).filename(), c.hd ? "dot-hd.png" : "dot.png");
    dot->x = dot->y = 100;
    auto from_docs = rt().newImageRect(stage(), "images/dot.png", 10, 10, engine::Dir::Documents);
    ASSERT_TRUE(from_docs);
    EXPECT_EQ(fs::path(from_docs->file()).parent_path().parent_path(), docs());
    EXPECT_EQ(from_docs->pixel_ratio(), c.hd ? 2 : 1);

    const Picture p = shot();
    const double s = rt().screen().scale;
    EXPECT_TRUE(pixel_is(p, static_cast<int>(100 * s), static_cast<int>(100 * s), c.hd ? kBlue : kRed));
  }
}

TEST_F(RenderTest, MissingPicturesGiveNothing) {
  start();
  EXPECT_EQ(rt().newImage(stage(), "images/none.png"), nullptr);
  EXPECT_EQ(rt().newImageRect(stage(), "images/none.png", 5, 5, engine::Dir::Documents), nullptr);
  EXPECT_EQ(rt().newImageRect(stage(), "../escape.png", 5, 5), nullptr);
  std::ofstream(res() / "broken.png") << "not a picture";
  EXPECT_EQ(rt().newImage(stage(), "broken.png"), nullptr);
  EXPECT_EQ(rt().stage().numChildren(), 1);  // only the scene manager's group
}

TEST_F(RenderTest, APictureRewrittenOnDiskIsReadAgain) {
  start();
  const fs::path file = docs() / "banner.png";
  std::ofstream(file) << "half a download";
  EXPECT_EQ(rt().newImage(stage(), "banner.png", engine::Dir::Documents), nullptr);
  ASSERT_TRUE(engine_test::write_png(file, 8, 4, kGreen));
  auto banner = rt().newImage(stage(), "banner.png", engine::Dir::Documents);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->width, 8);  // a plain picture counts 1:1 even where "-hd" ones are preferred
  EXPECT_EQ(banner->pixel_ratio(), 1);
  // A newer banner under the same name replaces the cached one.
  ASSERT_TRUE(engine_test::write_png(file, 16, 4, kRed));
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
  auto newer = rt().newImage(stage(), "banner.png", engine::Dir::Documents);
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->width, 16);
}

TEST_F(RenderTest, SheetFramesAreCutInPlainPicturePixels) {
  for (const int w : {320, 640}) {
    SCOPED_TRACE(w);
    start(w, w * 3 / 2);
    // Top half red, bottom half green; the "-hd" twin at twice the pixels.
    ASSERT_TRUE(engine_test::write_png(res() / "images/sheet.png", 10, 20,
                                       [](int, int y) { return y < 10 ? kRed : kGreen; }));
    ASSERT_TRUE(engine_test::write_png(res() / "images/sheet-hd.png", 20, 40,
                                       [](int, int y) { return y < 20 ? kRed : kGreen; }));
    auto frame = rt().newImageFrame(stage(), "images/sheet.png", {0, 10, 10, 10}, 40, 40);
    ASSERT_TRUE(frame);
    frame->x = frame->y = 100;
    const Picture p = shot();
    const double s = rt().screen().scale;
    for (const double d : {-18.0, 0.0, 18.0}) {
      EXPECT_TRUE(pixel_is(p, static_cast<int>((100 + d) * s), static_cast<int>((100 + d) * s), kGreen));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The letterbox

TEST_F(RenderTest, ContentIsCentredInTheDeviceScreen) {
  struct Case {
    int w, h;
    std::vector<std::pair<int, int>> inside, outside;
  };
  const Case cases[] = {
      {320, 480, {{0, 0}, {319, 479}}, {}},
      // scale 1.125: 360 x 540 pixels of content, 15-pixel bars above and below
      {360, 570, {{0, 17}, {359, 552}}, {{180, 7}, {180, 562}}},
      // wider, scale 1: bars of 240 pixels left and right
      {800, 480, {{250, 240}, {550, 240}}, {{230, 240}, {570, 240}}},
      // taller, scale 1: bars of 160 pixels above and below
      {320, 800, {{160, 170}, {160, 630}}, {{160, 150}, {160, 650}}},
      // scale 2.25: 720 x 1080 pixels of content, 100-pixel bars
      {720, 1280, {{360, 110}, {360, 1170}}, {{360, 90}, {360, 1190}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    start(c.w, c.h);
    rt().newRect(stage(), 160, 240, 320, 480)->setFillColor(1, 0, 0);
    const Picture p = shot();
    EXPECT_EQ(p.width(), c.w);
    EXPECT_EQ(p.height(), c.h);
    for (const auto& [x, y] : c.inside) EXPECT_TRUE(pixel_is(p, x, y, kRed));
    for (const auto& [x, y] : c.outside) EXPECT_TRUE(pixel_is(p, x, y, kBlack));
  }
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(RenderTest, ScreenshotsArePngOrJpegByExtension) {
  start();
  rt().newRect(stage(), 160, 240, 100, 100)->setFillColor(0, 0, 1);
  for (const char* name : {"a.png", "b.jpg", "c.JPEG"}) {
    SCOPED_TRACE(name);
    const fs::path file = holder->dir.path() / name;
    ASSERT_TRUE(rt().screenshot(file));
    std::ifstream in(file, std::ios::binary);
    unsigned char magic[2] = {0, 0};
    in.read(reinterpret_cast<char*>(magic), 2);
    const bool png = std::string(name).ends_with(".png");
    EXPECT_EQ(magic[0], png ? 0x89 : 0xFF);
    EXPECT_EQ(magic[1], png ? 'P' : 0xD8);
    const Picture p(file);
    EXPECT_EQ(p.width(), 640);
    EXPECT_TRUE(pixel_is(p, 320, 480, kBlue, 8));
  }
  EXPECT_FALSE(rt().screenshot(holder->dir.path() / "no/such/folder/x.png"));
  EXPECT_FALSE(fs::exists(holder->dir.path() / "no"));
}

// Headless runs have no message box: a screenshot shows the newest open alert as a dialog over the
// game, drawn for that picture only.
TEST_F(RenderTest, ScreenshotsShowTheNewestOpenAlertAsADialog) {
  start();
  if (!install_font() || !install_font("DejaVuSans-Bold.ttf")) GTEST_SKIP() << "no DejaVu fonts on this machine";
  rt().newRect(stage(), 160, 240, 320, 480)->setFillColor(0, 1, 0);
  const auto dark_pixels = [](const Picture& p) {
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x) n += p.at(x, y).g < 60;
    return n;
  };
  EXPECT_EQ(dark_pixels(shot("plain.png")), 0);

  rt().alerts().show("Older", "Not this one", {"No"}, {});
  rt().alerts().show("Rate the game", "Do you like the salon? Tell us in the store, it helps a lot.",
                     {"Later", "Rate now"}, {});
  const auto before = engine::dump_tree(rt());
  const int children = stage()->numChildren();
  const Picture with = shot("alert.png");
  EXPECT_TRUE(pixel_is(with, 320, 480, {245, 245, 245}, 8));       // the panel
  EXPECT_TRUE(pixel_is(with, 5, 5, {0, 140, 0}, 12));              // the game, dimmed
  EXPECT_GT(dark_pixels(with), 500);                               // title and message
  EXPECT_EQ(engine::dump_tree(rt()), before);
  EXPECT_EQ(stage()->numChildren(), children);

  ASSERT_TRUE(rt().alerts().answer(1));
  ASSERT_TRUE(rt().alerts().answer(1));
  rt().step();
  EXPECT_TRUE(pixel_is(shot("answered.png"), 320, 480, kGreen));
}

TEST_F(RenderTest, CaptureDrawsOnlyTheSubtreeCroppedToItsBounds) {
  start();
  auto photo = rt().newGroup(stage());
  photo->x = 10;
  rt().newRect(photo.get(), 50, 50, 20, 10)->setFillColor(1, 0, 0);  // content 50..70 x 45..55
  auto face = rt().newCircle(photo.get(), 65, 50, 3);                 // content 72..78
  face->setFillColor(0, 0, 1);
  rt().newRect(stage(), 60, 50, 100, 100)->setFillColor(0, 1, 0);  // on top, but not part of the photo

  const fs::path file = holder->dir.path() / "photo.png";
  ASSERT_TRUE(rt().capture_object(*photo, file));
  const Picture p(file);
  EXPECT_EQ(p.width(), 56);  // content 50..78 at two pixels a unit
  EXPECT_EQ(p.height(), 20);
  EXPECT_TRUE(pixel_is(p, 5, 10, kRed));
  EXPECT_TRUE(pixel_is(p, 50, 10, kBlue));
  EXPECT_EQ(p.at(54, 2).a, 0);  // nothing drawn there: transparent
  // The screen is not disturbed by the capture.
  const Picture screen = shot();
  EXPECT_TRUE(pixel_is(screen, 130, 100, kGreen));

  // Only what is on the screen: a subtree reaching past the left and bottom edges is cut there.
  auto wide = rt().newGroup(stage());
  rt().newRect(wide.get(), 0, 470, 200, 40)->setFillColor(1, 0, 0);  // content -100..100 x 450..490
  ASSERT_TRUE(rt().capture_object(*wide, file));
  const Picture cut(file);
  EXPECT_EQ(cut.width(), 200);  // content 0..100
  EXPECT_EQ(cut.height(), 60);  // content 450..480
  EXPECT_TRUE(pixel_is(cut, 2, 58, kRed));
}

// ---------------------------------------------------------------------------------------------
// Windows: a GPU renderer where the video driver has one, our software rasteriser where it has none;
// either way the picture is the one headless runs draw.

void draw_sample(engine::Runtime& rt) {
  rt.newRect(&rt.stage(), 160, 240, 100, 100)->setFillColor(1, 0, 0);
  auto glow = rt.newRect(&rt.stage(), 160, 240, 50, 50);
  glow->setFillColor(0.5, 0.5, 0.5);
  glow->blendMode = engine::BlendMode::Screen;
  auto box = rt.newContainer(&rt.stage(), 20, 20);
  box->x = 60;
  box->y = 60;
  auto turned = rt.newRect(box.get(), 0, 0, 60, 10);
  turned->rotation = 45;
  turned->setFillColor(0, 0, 1);
}

// Windows draw what headless runs draw; their open alerts are message boxes, not part of the picture.
TEST(RenderWindow, WindowsDrawWhatHeadlessRunsDraw) {
  engine_test::Headless headless;
  draw_sample(*headless);
  const fs::path reference = headless.dir.path() / "headless.png";
  ASSERT_TRUE(headless->screenshot(reference));
  const Picture want(reference);

  // The offscreen driver brings a GL renderer, whose driver keeps allocations to the end of the
  // process and runs uninstrumented worker threads that a race checker reports as races; the
  // sanitizer builds try the software window only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const char* const drivers[] = {"dummy"};
#else
  const char* const drivers[] = {"offscreen", "dummy"};
#endif
  int windows = 0;
  for (const char* driver : drivers) {
    SCOPED_TRACE(driver);
    ::setenv("SDL_VIDEODRIVER", driver, 1);
    engine_test::TempDir dir;
    std::unique_ptr<engine::Runtime> rt;
    try {
      auto config = engine_test::headless_config(dir.path());
      config.headless = false;
      rt = std::make_unique<engine::Runtime>(config);
    } catch (const std::exception&) {
      continue;  // no such video driver here
    }
    ++windows;
    EXPECT_TRUE(rt->renderer().has_window());
    draw_sample(*rt);
    rt->step();
    // Shown natively on the next frame, so never drawn into the picture.
    rt->alerts().show("Title", "Message", {"OK"}, {});
    const fs::path file = dir.path() / "window.png";
    ASSERT_TRUE(rt->screenshot(file));
    const Picture got(file);
    ASSERT_EQ(got.width(), 640);
    const std::pair<int, int> points[] = {{320, 480}, {250, 480}, {10, 10}, {120, 120}, {100, 100}, {139, 139}};
    for (const auto& [x, y] : points) EXPECT_TRUE(pixel_is(got, x, y, want.at(x, y), 6));
  }
  ::unsetenv("SDL_VIDEODRIVER");
  if (windows == 0) GTEST_SKIP() << "no video driver can open a window here";
}

// Pictures are written like every other file: through a temporary of their own beside the target,
// so whatever another writer left there cannot stand in the way.
TEST_F(RenderTest, ScreenshotsUseATemporaryOfTheirOwn) {
  start(320, 480);
  const fs::path file = holder->dir.path() / "shot.png";
  fs::create_directories(holder->dir.path() / ".shot.png.tmp");  // the name a fixed temporary would take
  ASSERT_TRUE(rt().screenshot(file));
  EXPECT_TRUE(Picture(file).ok());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(holder->dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".shot.png.tmp", "docs", "res", "shot.png", "tmp"}));
}

// Coordinates far beyond the screen (a huge zoom) still cover it, rather than overflowing on the way to
// whole pixels.
TEST_F(RenderTest, ShapesReachingFarBeyondTheScreenStillCoverIt) {
  struct Case {
    const char* name;
    std::function<void(engine::Runtime&)> build;
    Rgba colour;
  };
  const Case cases[] = {
      {"a scaled rectangle",
       [](engine::Runtime& rt) {
         auto rect = rt.newRect(&rt.stage(), 160, 240, 10, 10);
         rect->setFillColor(0, 0, 1);
         rect->xScale = rect->yScale = 1e12;
       },
       kBlue},
      {"a scaled container",
       [](engine::Runtime& rt) {
         auto box = rt.newContainer(&rt.stage(), 10, 10);
         box->x = 160;
         box->y = 240;
         box->xScale = box->yScale = 1e12;
         rt.newRect(box.get(), 0, 0, 10, 10)->setFillColor(0, 1, 0);
       },
       kGreen},
      {"a huge circle", [](engine::Runtime& rt) { rt.newCircle(&rt.stage(), 160, 240, 1e13)->setFillColor(1, 0, 0); },
       kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.build(start(320, 480));
    const Picture p = shot();
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(pixel_is(p, 0, 0, c.colour));
    EXPECT_TRUE(pixel_is(p, 160, 240, c.colour));
    EXPECT_TRUE(pixel_is(p, 319, 479, c.colour));
  }
}

// Frames after the first draw again only the tiles whose shapes changed, on as many threads as the
// machine has; the picture is the one a full redraw on one thread gives.
TEST_F(RenderTest, DrawingOnlyWhatChangedGivesTheFullPicture) {
  start();
  ASSERT_TRUE(engine_test::write_png(res() / "images/ramp.png", 16, 16, [](int x, int y) {
    return Rgba{x * 16, y * 16, 128, (x + y) % 5 == 0 ? 0 : 200};
  }));
  std::vector<std::shared_ptr<engine::ImageRect>> pictures;
  for (int i = 0; i < 12; ++i) {
    auto p = rt().newImageRect(stage(), "images/ramp.png", 40, 30);
    ASSERT_TRUE(p);
    p->x = 30 + 22 * i;
    p->y = 40 + 30 * i;
    p->rotation = 17 * i;
    p->blendMode = static_cast<engine::BlendMode>(i % 4);
    pictures.push_back(p);
  }
  auto& renderer = rt().renderer();
  const auto draw = [&](const std::string& name) {
    renderer.build_draw_list(rt().stage());
    renderer.rasterize();
    EXPECT_TRUE(renderer.save(holder->dir.path() / name));
    return Picture(holder->dir.path() / name);
  };
  draw("first.png");
  for (int i = 0; i < 12; i += 3) pictures[static_cast<std::size_t>(i)]->rotation += 9;  // some tiles change
  pictures[5]->removeSelf();
  const Picture changed = draw("changed.png");
  renderer.set_threads(1);
  renderer.redraw_all();
  const Picture full = draw("full.png");
  ASSERT_TRUE(changed.ok() && full.ok());
  int differing = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 640; ++x) {
      const Rgba a = changed.at(x, y), b = full.at(x, y);
      differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
    }
  EXPECT_EQ(differing, 0);
}

}  // namespace
