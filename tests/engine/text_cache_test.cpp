// The pictures of texts are dropped once their texts are gone, also in runs that never draw.
#include "engine/render/text_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/display.hpp"
#include "engine/files.hpp"
#include "headless.hpp"

namespace {

TEST(TextCache, TextsThatAreGoneDoNotPileUpWithoutDrawing) {
  engine_test::TempDir dir;
  const engine::Files files(dir.path(), dir.path(), dir.path());
  engine::render::TextCache cache(files, {});
  // Removed texts that something still holds (a scene's table of its items): their addresses stay
  // taken, so no new text reuses an old one's entry.
  std::vector<std::shared_ptr<engine::Text>> held;
  auto keep = engine::Text::make("kept");
  cache.measure(*keep, 1);
  for (int i = 0; i < 5000; ++i) {
    held.push_back(engine::Text::make("menu " + std::to_string(i)));
    cache.measure(*held.back(), 1);
    held.back()->removeSelf();
  }
  EXPECT_LE(cache.size(), 600u) << "a cache that is never drawn still lets go of texts that are gone";
  cache.evict();
  EXPECT_EQ(cache.size(), 1u) << "the live text stays";
}

}  // namespace
