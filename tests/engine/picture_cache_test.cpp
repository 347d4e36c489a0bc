// Pictures decoded once per process, refused when too large, and failures said once.
#include "engine/render/picture_cache.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/renderer.hpp"
#include "engine/scenes.hpp"
#include "headless.hpp"
#include "pictures.hpp"

namespace {

namespace fs = std::filesystem;
using engine::render::PictureCache;

// A real PNG whose header claims w x h pixels.
void write_claiming(const fs::path& file, std::uint32_t w, std::uint32_t h) {
  ASSERT_TRUE(engine_test::write_png(file, 4, 4, engine_test::Rgba{255, 0, 0}));
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  const unsigned char size[8] = {static_cast<unsigned char>(w >> 24), static_cast<unsigned char>(w >> 16),
                                 static_cast<unsigned char>(w >> 8),  static_cast<unsigned char>(w),
                                 static_cast<unsigned char>(h >> 24), static_cast<unsigned char>(h >> 16),
                                 static_cast<unsigned char>(h >> 8),  static_cast<unsigned char>(h)};
  f.seekp(16);
  f.write(reinterpret_cast<const char*>(size), 8);
}

TEST(PictureHeaders, SizesComeFromTheHeaderAndHugeOnesAreRefused) {
  engine_test::TempDir dir;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 20, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_EQ(IMG_SaveJPG(s, (dir.path() / "photo.jpg").c_str(), 80), 0);
  SDL_FreeSurface(s);
  ASSERT_TRUE(engine_test::write_png(dir.path() / "plain.png", 7, 3, engine_test::Rgba{}));
  write_claiming(dir.path() / "edge.png", 8192, 8192);
  write_claiming(dir.path() / "wide.png", 60000, 60000);
  write_claiming(dir.path() / "tall.png", 10, 1000000);
  std::ofstream(dir.path() / "text.png") << "not a picture";
  std::ofstream(dir.path() / "cut.png") << "\x89PNG\r\n";

  struct Case {
    const char* file;
    int w, h;            // 0: refused
    const char* reason;  // a part of the reason given
  };
  const Case cases[] = {
      {"photo.jpg", 30, 20, ""},
      {"plain.png", 7, 3, ""},
      {"edge.png", 8192, 8192, ""},
      {"wide.png", 0, 0, "60000 x 60000 pixels, more than 8192 x 8192"},
      {"tall.png", 0, 0, "more than 8192"},
      {"text.png", 0, 0, "not a PNG or JPEG"},
      {"cut.png", 0, 0, "not a PNG or JPEG"},
      {"none.png", 0, 0, "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string reason;
    const auto size = engine::render::read_picture_size(dir.path() / c.file, reason);
    ASSERT_EQ(size.has_value(), c.w > 0) << reason;
    if (size) {
      EXPECT_EQ(size->w, c.w);
      EXPECT_EQ(size->h, c.h);
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

class PictureFailures : public ::testing::Test {
 protected:
  std::vector<std::string> lines;
  engine_test::Headless headless;
  void SetUp() override {
    headless->set_log_sink([this](const std::string& line) { lines.push_back(line); });
  }
  fs::path res() { return headless->config().resourceDir; }
};

// A failed picture says why once, and is not read again at each lookup; a good one is decoded once for
// every runtime of the process.
TEST_F(PictureFailures, AreSaidOnceAndNotDecodedAgain) {
  write_claiming(res() / "images/huge.png", 60000, 60000);
  std::ofstream(res() / "images/broken.png") << "\x89PNG\r\n\x1A\n" << std::string(40, 'x');
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(headless->newImage(&headless->stage(), "images/huge.png"), nullptr);
    EXPECT_EQ(headless->newImage(&headless->stage(), "images/broken.png"), nullptr);
    EXPECT_EQ(headless->newImage(&headless->stage(), "images/none.png"), nullptr);
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(res().string() + "/images/huge.png"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("more than 8192 x 8192"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("images/broken.png"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("no picture images/none.png"), std::string::npos) << lines[2];

  // A picture whose header is fine but whose data is not fails when decoded (in the background or when
  // first drawn): once; lookups after that find nothing.
  ASSERT_TRUE(engine_test::write_png(res() / "images/dot.png", 4, 4, engine_test::Rgba{0, 0, 255}));
  {
    std::fstream f(res() / "images/dot.png", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(40);
    f.write("garbage-garbage-garbage", 23);
  }
  const std::uint64_t before = PictureCache::shared().decodes();
  for (int i = 0; i < 3; ++i) {
    headless->newImage(&headless->stage(), "images/dot.png");
    headless->renderer().build_draw_list(headless->stage());
  }
  EXPECT_EQ(headless->newImage(&headless->stage(), "images/dot.png"), nullptr);
  EXPECT_EQ(PictureCache::shared().decodes(), before + 1);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[3].find("images/dot.png"), std::string::npos) << lines[3];
}

TEST_F(PictureFailures, FontsAndGlyphPagesThatFailAreSaidOnce) {
  fs::create_directories(res() / "fonts");
  std::ofstream(res() / "fonts/broken.json") << "{not json";
  for (int i = 0; i < 2; ++i) {
    headless->newText(&headless->stage(), "hello", 10, 10, "NoSuchFont.ttf", 12);
    headless->newBitmapText(&headless->stage(), "hello", "broken", 12);
    headless->newBitmapText(&headless->stage(), "hello", "absent", 12);
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("NoSuchFont.ttf"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("fonts/broken.json (not a JSON object)"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("fonts/absent.json (cannot be read)"), std::string::npos) << lines[2];
}

TEST(PictureSharing, EachPictureIsDecodedOncePerProcess) {
  engine_test::TempDir dir;
  const fs::path file = dir.path() / "shared.png";
  ASSERT_TRUE(engine_test::write_png(file, 6, 6, engine_test::Rgba{0, 255, 0}));
  PictureCache& cache = PictureCache::shared();
  const std::uint64_t before = cache.decodes();
  const auto first = cache.get(file.string());
  ASSERT_TRUE(first);
  for (int i = 0; i < 3; ++i) {
    engine_test::Headless other;  // another runtime in the same process
    EXPECT_TRUE(cache.info(file.string()).ok);
    EXPECT_EQ(cache.get(file.string()), first);
  }
  EXPECT_EQ(cache.decodes(), before + 1);
  // Written anew, it is read again.
  ASSERT_TRUE(engine_test::write_png(file, 9, 6, engine_test::Rgba{0, 255, 0}));
  EXPECT_EQ(cache.info(file.string()).w, 9);
  EXPECT_EQ(cache.get(file.string())->w, 9);
}

// The decoder's RGB and RGBA rows (the game's backgrounds and sprites) become premultiplied ARGB, each
// channel in its place.
TEST(PictureDecoding, RgbAndRgbaFilesGiveTheirPremultipliedPixels) {
  engine_test::TempDir dir;
  struct Case {
    const char* file;
    Uint32 format;
    std::uint32_t expected[3];  // premultiplied ARGB of the three pixels
  };
  const Case cases[] = {
      {"rgb.png", SDL_PIXELFORMAT_RGB24, {0xFF102030, 0xFFFF8001, 0xFF000000}},
      {"rgba.png", SDL_PIXELFORMAT_RGBA32, {0xFF102030, 0x80804001, 0x00000000}},
  };
  const Uint8 rgba[3][4] = {{0x10, 0x20, 0x30, 0xFF}, {0xFF, 0x80, 0x01, 0x80}, {0x00, 0x00, 0x00, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = dir.path() / c.file;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 1, 32, c.format);
    ASSERT_TRUE(s);
    auto* row = static_cast<Uint8*>(s->pixels);
    const int bytes = s->format->BytesPerPixel;
    for (int x = 0; x < 3; ++x)
      for (int k = 0; k < bytes; ++k) row[x * bytes + k] = rgba[x][k];
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
    // The file comes back in the format the case is about.
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->format->format, c.format) << SDL_GetPixelFormatName(loaded->format->format);
    SDL_FreeSurface(loaded);

    const auto picture = PictureCache::shared().get(file.string());
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->w, 3);
    ASSERT_EQ(picture->h, 1);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(picture->pixels[x], c.expected[x]) << "pixel " << x;
  }
}

// A picture the budget let go of is decoded again by a prefetch, in the background, and then found.
TEST(PicturePrefetch, DecodesAPictureTheBudgetDroppedAgain) {
  engine_test::TempDir dir;
  const std::string a = (dir.path() / "a.png").string(), b = (dir.path() / "b.png").string();
  ASSERT_TRUE(engine_test::write_png(a, 16, 16, engine_test::Rgba{255, 0, 0}));
  ASSERT_TRUE(engine_test::write_png(b, 16, 16, engine_test::Rgba{0, 0, 255}));
  PictureCache cache(16 * 16 * 4, 1);  // room for one of them
  ASSERT_TRUE(cache.get(a));
  ASSERT_TRUE(cache.get(b));  // a goes
  EXPECT_EQ(cache.bytes(), 16u * 16 * 4);
  cache.prefetch(a);
  for (int i = 0; i < 400 && cache.decodes() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(cache.decodes(), 3u);
  ASSERT_TRUE(cache.get(a));
  EXPECT_EQ(cache.decodes(), 3u);
}

class ScenePrefetch : public PictureFailures {
 protected:
  // A scene showing `picture`, with it as its picture to decode ahead.
  void register_showing(const std::string& scene, const std::string& picture) {
    headless->scenes().register_scene(
        scene,
        [this, picture] {
          struct Showing : engine::Scene {
            engine::Runtime* rt = nullptr;
            std::string picture;
            void create() override { rt->newImage(view.get(), picture); }
          };
          auto s = std::make_unique<Showing>();
          s->rt = &*headless;
          s->picture = picture;
          return s;
        },
        {picture});
  }
  void show(const std::string& scene) {
    headless->scenes().goto_scene(scene, engine::SceneEffect::None, 0);
    headless->renderer().build_draw_list(headless->stage());
  }
};

// Decoded on a helper before the scene is made, once; the scene finds it ready.
TEST_F(ScenePrefetch, DecodesTheNextScenesPicturesOnceAhead) {
  ASSERT_TRUE(engine_test::write_png(res() / "images/wall.png", 64, 48, engine_test::Rgba{9, 99, 199}));
  register_showing("next", "images/wall.png");
  PictureCache& cache = PictureCache::shared();
  const std::uint64_t before = cache.decodes();
  headless->scenes().prefetch("next");
  for (int i = 0; i < 400 && cache.decodes() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(cache.decodes(), before + 1);
  show("next");
  EXPECT_EQ(headless->renderer().draw_list_size(), 1u);
  headless->scenes().prefetch("next");  // made already: nothing to do
  EXPECT_EQ(cache.decodes(), before + 1);
  EXPECT_TRUE(lines.empty());
}

// A prefetch of a missing or broken picture says nothing and changes nothing: the scene that shows it
// fails as it would without it, once.
TEST_F(ScenePrefetch, OfMissingOrBrokenPicturesIsHarmless) {
  ASSERT_TRUE(engine_test::write_png(res() / "images/torn.png", 8, 8, engine_test::Rgba{0, 0, 255}));
  {
    std::fstream f(res() / "images/torn.png", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(40);
    f.write("garbage-garbage-garbage", 23);
  }
  std::ofstream(res() / "images/text.png") << "not a picture";
  register_showing("torn", "images/torn.png");
  register_showing("text", "images/text.png");
  register_showing("absent", "images/absent.png");
  for (const char* scene : {"torn", "text", "absent", "unknown"}) headless->scenes().prefetch(scene);
  EXPECT_TRUE(lines.empty());
  for (const char* scene : {"torn", "text", "absent"}) show(scene);
  EXPECT_EQ(headless->renderer().draw_list_size(), 0u);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("images/torn.png"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("images/text.png (not a PNG or JPEG"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("no picture images/absent.png"), std::string::npos) << lines[2];
}

}  // namespace

// The runtime's start pictures are decoded on helpers from its construction, once, and the first scene
// finds them ready; a missing or broken one is passed over without a word until something shows it.
TEST(StartPictures, AreDecodedOnceFromTheStartAndFoundReady) {
  PictureCache& cache = PictureCache::shared();
  const std::uint64_t before = cache.decodes();
  engine_test::Headless headless([](engine::RuntimeConfig& c) {
    ASSERT_TRUE(engine_test::write_png(c.resourceDir / "images/first.png", 40, 30, engine_test::Rgba{200, 40, 9}));
    std::ofstream(c.resourceDir / "images/torn.png") << "\x89PNG\r\n\x1A\n" << std::string(40, 'x');
    c.startPictures = {"images/first.png", "images/absent.png", "images/torn.png"};
  });
  std::vector<std::string> lines;
  headless->set_log_sink([&lines](const std::string& line) { lines.push_back(line); });
  for (int i = 0; i < 400 && cache.decodes() < before + 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(cache.decodes(), before + 1);  // the torn one fails at its header, never decoded
  ASSERT_TRUE(headless->newImage(&headless->stage(), "images/first.png"));
  headless->renderer().build_draw_list(headless->stage());
  EXPECT_EQ(headless->renderer().draw_list_size(), 1u);
  EXPECT_EQ(cache.decodes(), before + 1);
  EXPECT_TRUE(lines.empty());
}
