// The draw list on its own: no window, no SDL, pictures made in memory.
#include "engine/render/draw_list.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "engine/render/raster.hpp"

namespace {

using engine::render::Command;
using engine::render::DrawList;
using engine::render::Picture;

// A w x h picture whose texels inside [x0, x1) x [y0, y1) are opaque white, the rest transparent.
Picture picture_with_box(int w, int h, int x0, int y0, int x1, int y1) {
  // Starts out fully transparent, so only the texels of the box are written. An empty box such as
  // 0, 0, 0, 0 leaves nothing visible.
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(w * h), 0);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) argb[static_cast<std::size_t>(y * w + x)] = 0xFFFFFFFFu;
  return engine::render::make_picture(argb.data(), w, h, w);
}

// Stands in for the picture loader. Pictures come from a map that the test fills, a filter hands
// back its source unchanged, and text yields no picture, so what lands in the list depends only on
// the tree and on these pictures.
class Sources final : public engine::render::DrawSources {
 public:
  // A map keeps its entries in place as others are added, so the texture pointers stored in
  // commands stay valid and can be compared by address.
  std::map<std::string, Picture> pictures;
  const Picture* picture(const std::string& file) override {
    const auto it = pictures.find(file);
    return it == pictures.end() ? nullptr : &it->second;
  }
  const Picture* filtered(const Picture& source, const engine::FillFilter&, double) override { return &source; }
  const Picture* text(const engine::Text&) override { return nullptr; }
  const engine::render::BitmapFont& bitmap_font(const std::string&) override { return none; }
  // A member because bitmap_font returns a reference, which must outlive the call.
  engine::render::BitmapFont none;
};

struct Box {
  float x0, y0, x1, y1;
};

// The pixel box of a command's vertices.
Box box_of(const DrawList& list, const Command& c) {
  // Starts inside out so that the first vertex sets all four sides. A command without vertices
  // would come back in this inverted state.
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (int i = 0; i < c.vertex_count; ++i) {
    const auto& v = list.vertices[static_cast<std::size_t>(c.first_vertex + i)];
    b = {std::min(b.x0, v.x), std::min(b.y0, v.y), std::max(b.x1, v.x), std::max(b.y1, v.y)};
  }
  return b;
}

// Holds the tree, the pictures and one list that is reused by repeated builds. The counts expected
// after each build are for that build alone, so a build has to start the list afresh.
class DrawListTest : public ::testing::Test {
 protected:
  Sources sources;
  std::shared_ptr<engine::Group> root = engine::Group::make();
  DrawList list;
  void build(double scale = 1) {
    // The scale goes in twice: as the transform from content units to pixels, and as a plain
    // number beside it.
    engine::render::build_draw_list(list, *root, engine::Affine::scale(scale, scale), 320, 480, scale, sources);
  }
};

TEST_F(DrawListTest, WalksTheTreeByKindWithTransformsAlphaAndClips) {
  auto group = engine::Group::make();
  group->x = 100;
  group->alpha = 0.5;
  root->insert(group);
  auto rect = engine::Rect::make(20, 10);
  rect->setFillColor(1, 0, 0);
  group->insert(rect);  // pixels 90..110 x -5..5 at scale 1, half transparent
  auto hidden = engine::Rect::make(5, 5);
  // This hidden rectangle and the fully transparent circle below must leave no item behind, not
  // even an empty one.
  hidden->isVisible = false;
  root->insert(hidden);
  auto clear = engine::Circle::make(5);
  clear->alpha = 0;
  root->insert(clear);
  auto box = engine::Container::make(10, 10);
  box->x = box->y = 50;
  root->insert(box);
  // Far larger than the container around it, so the command has to carry a clip.
  box->insert(engine::Circle::make(30));

  // Scale 2 doubles the pixel boxes: the rectangle's 90 to 110 becomes 180 to 220, and the
  // container's 45 to 55 becomes a clip that starts at 90 and is 20 wide.
  build(2);
  EXPECT_EQ(list.items, 2u);  // the rectangle and the clipped circle
  ASSERT_EQ(list.commands.size(), 2u);
  const Command& r = list.commands[0];
  EXPECT_FALSE(r.clip.on);
  const Box b = box_of(list, r);
  EXPECT_FLOAT_EQ(b.x0, 180);
  EXPECT_FLOAT_EQ(b.x1, 220);
  EXPECT_FLOAT_EQ(b.y0, -10);
  EXPECT_FLOAT_EQ(b.y1, 10);
  // Premultiplied: red at alpha 0.5.
  const auto& v = list.vertices[static_cast<std::size_t>(r.first_vertex)];
  // The group's alpha reaches the child: 255 * 0.5 is 127.5, rounded up to 128, in both red and
  // alpha.
  EXPECT_EQ(v.r, 128);
  EXPECT_EQ(v.g, 0);
  EXPECT_EQ(v.a, 128);
  const Command& c = list.commands[1];
  ASSERT_TRUE(c.clip.on);
  EXPECT_EQ(c.clip.x, 90);
  EXPECT_EQ(c.clip.y, 90);
  EXPECT_EQ(c.clip.w, 20);
  EXPECT_EQ(c.clip.h, 20);
}

TEST_F(DrawListTest, PiecesWithTheSamePictureBlendAndClipShareOneCommand) {
  sources.pictures["a.png"] = picture_with_box(4, 4, 0, 0, 4, 4);
  sources.pictures["b.png"] = picture_with_box(4, 4, 0, 0, 4, 4);
  // The last a.png cannot join the first two, because b.png is drawn between them and merging
  // would change what covers what.
  const char* files[] = {"a.png", "a.png", "b.png", "a.png"};
  for (const char* f : files) root->insert(engine::ImageRect::make(f, f, 1, 4, 4));
  auto added = engine::ImageRect::make("a.png", "a.png", 1, 4, 4);
  added->blendMode = engine::BlendMode::Add;
  root->insert(added);
  build();
  EXPECT_EQ(list.items, 5u);
  ASSERT_EQ(list.commands.size(), 4u);  // a a | b | a | a (add)
  // Two quads of six indices each.
  EXPECT_EQ(list.commands[0].index_count, 12);
  EXPECT_EQ(list.commands[0].texture, &sources.pictures["a.png"]);
  EXPECT_EQ(list.commands[1].texture, &sources.pictures["b.png"]);
  EXPECT_EQ(list.commands[3].mode, engine::BlendMode::Add);
}

TEST_F(DrawListTest, PicturesAreCutToTheirVisibleTexels) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;  // the visible texels of a 20 x 10 picture
    bool drawn;
    Box pixels;  // of the quad, the picture drawn over 0..40 x 0..20
  };
  // The 20 x 10 picture covers 40 x 20, so a texel is 2 pixels. For the box inside, texels 5 to 10
  // by 2 to 6 grow by one on each side to 4 to 11 by 1 to 7, which gives pixels 8 to 22 by 2 to
  // 14. At the picture's edge there is no texel to add, so the cut stops there.
  const Case cases[] = {
      {"all visible", 0, 0, 20, 10, true, {0, 0, 40, 20}},
      // One texel kept on each side for the filtering.
      {"a box inside", 5, 2, 10, 6, true, {8, 2, 22, 14}},
      {"touching the edges", 0, 0, 3, 10, true, {0, 0, 8, 20}},
      {"nothing visible", 0, 0, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    root = engine::Group::make();
    sources.pictures["p.png"] = picture_with_box(20, 10, c.x0, c.y0, c.x1, c.y1);
    auto img = engine::ImageRect::make("p.png", "p.png", 1, 40, 20);
    img->anchorX = img->anchorY = 0;
    root->insert(img);
    build();
    // A picture with nothing visible still counts as an item; it just makes no command.
    EXPECT_EQ(list.items, 1u);
    ASSERT_EQ(list.commands.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    const Box b = box_of(list, list.commands[0]);
    EXPECT_FLOAT_EQ(b.x0, c.pixels.x0);
    EXPECT_FLOAT_EQ(b.y0, c.pixels.y0);
    EXPECT_FLOAT_EQ(b.x1, c.pixels.x1);
    EXPECT_FLOAT_EQ(b.y1, c.pixels.y1);
  }
}

// The cut changes nothing to see: the same picture drawn whole and cut gives the same pixels, but for
// the rounding of the texel steps.
TEST_F(DrawListTest, CuttingPicturesChangesNoPixel) {
  sources.pictures["p.png"] = picture_with_box(20, 10, 5, 2, 10, 6);
  // The odd size and the turn of 23 degrees make the samples fall between texels, where a mistake
  // in the cut would show.
  auto img = engine::ImageRect::make("p.png", "p.png", 1, 33, 17);
  img->rotation = 23;
  img->x = 40;
  img->y = 30;
  root->insert(img);
  build();
  ASSERT_EQ(list.commands.size(), 1u);
  // Draws the list's only command over a plain opaque background, so that two lists can be
  // compared pixel by pixel.
  const auto draw = [&](const DrawList& l) {
    std::vector<std::uint32_t> pixels(80 * 60, 0xFF202020u);
    engine::render::raster::Image image{pixels.data(), 80, 60, 80};
    const Command& c = l.commands[0];
    engine::render::raster::draw_triangles(image, {0, 0, 80, 60}, c.texture, c.mode, l.vertices.data() + c.first_vertex,
                                          l.indices.data() + c.first_index, c.index_count);
    return pixels;
  };
  // The whole quad, as it was before the cut.
  DrawList whole = list;
  // The copy keeps the indices, colours and texture, and only its four corners are replaced. They
  // run clockwise from the top left, to match the order of the uv pairs, at half of 33 x 17 from
  // the centre.
  const engine::Affine t = engine::Affine::translate(40, 30) * engine::Affine::rotate_degrees(23);
  const engine::Point corners[4] = {t.apply(-16.5, -8.5), t.apply(16.5, -8.5), t.apply(16.5, 8.5), t.apply(-16.5, 8.5)};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    auto& v = whole.vertices[static_cast<std::size_t>(i)];
    v.x = static_cast<float>(corners[i].x);
    v.y = static_cast<float>(corners[i].y);
    v.u = uv[i][0];
    v.v = uv[i][1];
  }
  const auto cut = draw(list), full = draw(whole);
  int visible = 0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    // Counts the pixels that differ from the background, so that two blank results cannot pass as
    // equal.
    visible += cut[i] != 0xFF202020u;
    // Each 8-bit channel is compared on its own, and a difference of one step is allowed.
    for (const int shift : {0, 8, 16, 24}) {
      const int a = static_cast<int>((cut[i] >> shift) & 0xFF), b = static_cast<int>((full[i] >> shift) & 0xFF);
      ASSERT_LE(std::abs(a - b), 1) << "pixel " << i % 80 << ", " << i / 80;
    }
  }
  EXPECT_GT(visible, 50);
}

}  // namespace
