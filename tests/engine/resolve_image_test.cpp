// Resolving a picture name to the file the runtime draws, without making a display object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/runtime.hpp"
#include "headless.hpp"
#include "pictures.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Dir;
using engine_test::Headless;

TEST(ResolveImage, GivesTheFileAndRatioThatAPictureWouldTake) {
  struct Case {
    int w, h;
    bool hd;
  };
  // The first screen has scale 2 (640/320 and 960/480) and takes "-hd" files; the second has scale
  // 1 and does not.
  for (const Case& c : {Case{640, 960, true}, Case{320, 480, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Headless rt([&](engine::RuntimeConfig& config) {
      config.screenWidth = c.w;
      config.screenHeight = c.h;
    });
    const fs::path res = rt->config().resourceDir, docs = rt->config().documentsDir;
    ASSERT_TRUE(engine_test::write_png(res / "images/dot.png", 10, 10, {255, 0, 0}));
    // The "-hd" twin has twice the pixels of dot.png in both directions, which fits the ratio of 2
    // expected when it is chosen. The plain.png below gets no twin, so the large screen must fall
    // back to it at ratio 1.
    ASSERT_TRUE(engine_test::write_png(res / "images/dot-hd.png", 20, 20, {0, 0, 255}));
    ASSERT_TRUE(engine_test::write_png(res / "images/plain.png", 10, 10, {0, 255, 0}));
    // Same name in the other directory, again without a twin: a lookup that mixed up the
    // directories would give the wrong path.
    ASSERT_TRUE(engine_test::write_png(docs / "images/dot.png", 10, 10, {255, 0, 0}));

    struct Want {
      const char* image;
      Dir dir;
      fs::path file;
      double ratio;
    };
    const Want wants[] = {
        {"images/dot.png", Dir::Resource, res / (c.hd ? "images/dot-hd.png" : "images/dot.png"), c.hd ? 2.0 : 1.0},
        {"images/plain.png", Dir::Resource, res / "images/plain.png", 1},
        {"images/dot.png", Dir::Documents, docs / "images/dot.png", 1},
    };
    for (const Want& w : wants) {
      SCOPED_TRACE(w.image);
      // The result tests false when nothing was found, so it is asserted before file and ratio are
      // read through it.
      const auto resolved = rt->resolve_image(w.image, w.dir);
      ASSERT_TRUE(resolved);
      EXPECT_EQ(fs::path(resolved->file), w.file);
      EXPECT_EQ(resolved->pixel_ratio, w.ratio);
      // A picture made from the same name takes the same file.
      const auto made = rt->newImageRect(nullptr, w.image, 10, 10, w.dir);
      ASSERT_TRUE(made);
      EXPECT_EQ(made->file(), resolved->file);
      EXPECT_EQ(made->pixel_ratio(), resolved->pixel_ratio);
    }
  }
}

TEST(ResolveImage, MissingOrUnreadablePicturesResolveToNothing) {
  Headless rt;
  const fs::path res = rt->config().resourceDir;
  // The temporary stream is destroyed at the end of this statement, which closes the file before
  // the loop looks it up.
  std::ofstream(res / "broken.png") << "not a picture";
  for (const char* image : {"images/none.png", "broken.png", "../escape.png"}) {
    SCOPED_TRACE(image);
    // Failure comes back as an empty result here and as a null object from newImageRect; neither
    // call throws, so callers have to test what they get.
    EXPECT_FALSE(rt->resolve_image(image));
    EXPECT_FALSE(rt->newImageRect(nullptr, image, 5, 5));
  }
}

}  // namespace
