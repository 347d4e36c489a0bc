// The house-ad creative view, built from templates on a headless game: bands, placement rules, layers
// and groups, the rating element, the touch areas, the back key, the template's allow-listed
// properties and filters, and screenshots of a rich creative.
#include "lib_ads/lib_ads_pimvel_view.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "engine/events.hpp"
#include "engine/render/picture.hpp"
#include "engine/system.hpp"
#include "tests/engine/pictures.hpp"
#include "tests/support/harness.hpp"
#include "tests/support/house_creative.hpp"

namespace {

using ads::creative_band;
using engine::Value;
using testing_support::decoded;

// Templates written as JSON text are decoded and turned into band lists, rating elements or whole
// creative views, and the tests then look at the objects built, the touches and keys they take and
// the closes they report. The fixture keeps a headless game whose stage holds the view, with the
// view's origin at the screen centre, so a 320 x 480 area runs from -160 to 160 and from -240 to
// 240. Closes are gathered in one list for the whole test. Text that does not decode is recorded
// as a failure and the test goes on with a null value.
Value json(const std::string& text) {
  auto v = engine::json_decode(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(Value());
}

TEST(CreativeBands, PortraitAndLandscapeArithmetic) {
  struct Case {
    const char* layout;
    // A band lists its left, right, top and bottom, measured from the centre of the area. A block
    // of height 100 at the top therefore gives -240 to -140, and a rest block after it runs from
    // -140 to 240.
    std::vector<creative_band> bands;  // for a 320 x 480 visible area
  };
  const Case cases[] = {
      // The rest block ends the bands: the third is never made.
      {R"({"blocks": [{"h": 100}, {"h": 0}, {"h": 50}]})", {{-160, 160, -240, -140}, {-160, 160, -140, 240}}},
      // Blocks beyond the screen: the one crossing the bottom is cut there, nothing follows.
      {R"({"type": "portrait", "blocks": [{"h": 300}, {"h": 300}, {"h": 10}]})",
       {{-160, 160, -240, 60}, {-160, 160, 60, 240}}},
      // Not numeric, absent or negative sizes are rest blocks; numeric text counts.
      {R"({"blocks": [{"h": "40"}, {"h": "tall"}]})", {{-160, 160, -240, -200}, {-160, 160, -200, 240}}},
      {R"({"blocks": [{"h": -5}]})", {{-160, 160, -240, 240}}},
      {R"({"blocks": [{}]})", {{-160, 160, -240, 240}}},
      // Bands that do not fill the screen leave the rest uncovered.
      {R"({"blocks": [{"h": 50}, {"h": 60}]})", {{-160, 160, -240, -190}, {-160, 160, -190, -130}}},
      // No blocks: one band over the visible area.
      {R"({})", {{-160, 160, -240, 240}}},
      {R"({"blocks": "none"})", {{-160, 160, -240, 240}}},
      // Landscape: from the left along x, whatever the proportions; the second is the rest.
      {R"({"type": "landscape", "blocks": [{"w": 200}, {"w": 0}, {"w": 30}]})",
       {{-160, 40, -240, 240}, {40, 160, -240, 240}}},
      {R"({"type": "landscape", "blocks": [{"w": 100}, {"h": 50}]})", {{-160, -60, -240, 240}, {-60, 160, -240, 240}}},
      // Any other type makes no bands.
      {R"({"type": "diagonal", "blocks": [{"h": 100}]})", {}},
      {R"({"type": 3})", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ads::creative_bands(json(c.layout), 320, 480), c.bands) << c.layout;
}

// Only the digits before the decimal point are grouped, and a minus sign does not count as a
// digit. A number printed with an exponent, such as 1e15, is left as it is.
TEST(CreativeView, FormatThousands) {
  const std::pair<double, const char*> cases[] = {
      {1234567, "1 234 567"}, {-1234, "-1 234"}, {12345.67, "12 345.67"}, {999, "999"},
      {1000, "1 000"},        {0, "0"},          {-12, "-12"},            {1e15, "1e+15"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(ads::format_thousands(number), text) << number;
}

class CreativeViewTest : public ::testing::Test {
 protected:
  testing_support::Harness h{[] {
    testing_support::HarnessOptions o;
    // The game is not started: the tests need its runtime, stage and input, and SetUp adds the
    // settings and utilities.
    o.start = false;
    return o;
  }()};

  void SetUp() override { h.make_settings_and_utils(); }

  // Builds a view of `items` (JSON members) over `blocks`, shown at the content centre as the house-ad
  // network shows it.
  std::shared_ptr<ads::creative_view> show(const std::string& items, const std::string& blocks = "[]",
                                           Value creative = Value()) {
    // The default creative has an empty assets object because a creative without one yields no
    // view at all.
    if (creative.isNull()) creative = json(R"({"url": "https://example.com/game", "assets": {}})");
    // The items are pasted between braces, so callers pass bare members such as "e": {...} and not
    // a whole object.
    auto view = ads::new_creative_view(
        h.app(), creative, json(R"({"version": 1, "layout": {"blocks": )" + blocks + R"(, "items": {)" + items + "}}}"));
    // A refused template comes back as null, so callers assert the result before they use it.
    if (!view) return nullptr;
    h.rt().stage().insert(view->group);
    // The view's own coordinates are centred on zero. Moving its group to the content centre makes
    // view point (100, -200) screen point (260, 40) on a 320 x 480 screen.
    view->group->x = h.rt().screen().contentCenterX;
    view->group->y = h.rt().screen().contentCenterY;
    // The callback writes into the fixture, so closes from several views in one test add up unless
    // the list is cleared.
    view->on_close = [this](bool clicked) { closes.push_back(clicked); };
    return view;
  }

  // Items are keyed by their place in the build order, written as text from "1", and not by their
  // name in the template. A wrong key throws, which fails the test at once.
  static engine::DisplayObject& item(ads::creative_view& view, const std::string& key) {
    const auto it = view.items.find(key);
    if (it == view.items.end()) throw std::runtime_error("no item " + key);
    return *it->second->display;
  }

  void write_image(const std::string& name, int w = 10, int h_ = 10) {
    // Image assets are looked up in the xpcache folder under documents. A failed write ends only
    // this helper; the calling test carries on.
    ASSERT_TRUE(testing_support::write_png(h.documents() / "xpcache" / name, w, h_, testing_support::Rgba{255, 0, 0}));
  }

  // One entry per close, true when the creative was clicked through and false when it was merely
  // dismissed.
  std::vector<bool> closes;
};

TEST_F(CreativeViewTest, PlacementRules) {
  // One 40 x 20 rectangle per case in a 320 x 480 area, bands: the top 100 units, then the rest.
  struct Case {
    const char* element;
    // The anchor is part of the expected result because aligning to an edge changes it: with left
    // and top set, the anchor becomes 0, 0 and the position is the band's corner itself.
    double x, y, anchor_x, anchor_y;
  };
  // Bands are numbered from 1. With align_x 0.25 the centre goes to -160 + 0.25 * 320 = -80. In
  // "space" mode the element's size is taken off first: align_x 0 gives -160 + 20 = -140, and
  // align_y 1 in the top band gives -140 - 10 = -150. With fix_coords, x 150 would reach 170, so
  // it is pulled back to 140.
  const Case cases[] = {
      {R"("position": "fixed")", 0, 0, 0.5, 0.5},
      {R"("x": 30, "y": -40, "anchor_x": 0, "anchor_y": 1)", 30, -40, 0, 1},
      {R"("position": "relative")", 0, 0, 0.5, 0.5},
      {R"("position": "relative", "block": 1, "left": 1, "top": 1)", -160, -240, 0, 0},
      {R"("position": "relative", "block": 1, "right": 1, "bottom": 1)", 160, -140, 1, 1},
      {R"("position": "relative", "block": 2, "left": 1, "anchor_x": 0.25, "bottom": 1, "anchor_y": 0.5)", -160, 240,
       0.25, 0.5},
      {R"("position": "relative", "block": 2, "top": 1)", 0, -140, 0.5, 0},
      // A band that does not exist (or no band number) means the whole visible area.
      {R"("position": "relative", "block": 7, "top": 1)", 0, -240, 0.5, 0},
      {R"("position": "relative", "block": 1.5, "bottom": 1)", 0, 240, 0.5, 1},
      // Aligned like a group: the centre at the fraction of the band...
      {R"("position": "relative", "block": 1, "block_align": 1, "align_x": 0.25, "align_y": 0)", -80, -240, 0.5, 0.5},
      {R"("position": "relative", "block": 2, "block_align": 1)", 0, 50, 0.5, 0.5},
      // ... or, in "space" mode, the extent through the band's free space.
      {R"("position": "relative", "block": 1, "block_align": 1, "align_mode": "space", "align_x": 0, "align_y": 1)",
       -140, -150, 0.5, 0.5},
      {R"("position": "relative", "block": 1, "block_align": 1, "align_mode": "space", "align_x": 1)", 140, -190, 0.5,
       0.5},
      // Offsets come last; fix_coords pushes the element back inside the visible area.
      {R"("x": 10, "y": 10, "offset_x": 5, "offset_y": -15)", 15, -5, 0.5, 0.5},
      {R"("x": 150, "y": -235, "fix_coords": 1)", 140, -230, 0.5, 0.5},
      {R"("x": -170, "y": 300, "fix_coords": 1)", -140, 230, 0.5, 0.5},
      {R"("x": -170, "y": 300, "fix_coords": false)", -170, 300, 0.5, 0.5},
      // Another mode leaves the element where it was made.
      {R"("position": "floating", "x": 90)", 0, 0, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    auto view = show(std::string(R"("e": {"type": "rect", "w": 40, "h": 20, )") + c.element + "}",
                     R"([{"h": 100}, {"h": 0}])");
    ASSERT_TRUE(view);
    // The rectangle is the template's only element, so its key is "1" in each case.
    const auto& o = item(*view, "1");
    EXPECT_DOUBLE_EQ(o.x, c.x) << c.element;
    EXPECT_DOUBLE_EQ(o.y, c.y) << c.element;
    EXPECT_DOUBLE_EQ(o.anchorX, c.anchor_x) << c.element;
    EXPECT_DOUBLE_EQ(o.anchorY, c.anchor_y) << c.element;
    // Each view is taken down before the next case, so that they do not pile up on the stage.
    view->destroy();
  }
}

TEST_F(CreativeViewTest, GroupsLayersAndControls) {
  write_image("pic.png");
  auto view = show(R"(
    "late": {"type": "rect", "z": 9, "layer": "top"},
    "a": {"type": "rect", "z": 2, "w": 10, "h": 10, "group": "g", "group_x": 5, "position": "relative", "x": 7, "y": 3},
    "b": {"type": "image", "asset": "pic", "z": 3, "w": 30, "h": 30, "group": "g", "group_x": 20, "group_y": 4},
    "c": {"type": "rect", "z": 1, "layer": "back", "layer_x": 3},
    "move": {"type": "control", "z": 4, "object": "groups", "object_id": "g", "position": "relative", "block": 1,
             "align_x": 0, "align_y": 0},
    "again": {"type": "control", "z": 5, "object": "items", "object_id": 4, "offset_x": 1, "position": "none"},
    "nothing": {"type": "control", "z": 6, "object": "items", "object_id": 42},
    "odd": {"type": "circle", "z": 7},
    "missing": {"type": "image", "asset": "absent", "z": 8},
    "z_text": {"type": "rect", "z": "x", "layer": "other"})",
                   R"([{"h": 100}])", json(R"({"assets": {"pic": "http://h/x/pic.png"}})"));
  ASSERT_TRUE(view);
  // In z order: z_text (1, not numeric) and c (1), a, b, move, again, nothing, odd, missing, late.
  std::vector<std::string> names;
  for (const auto& [key, it] : view->items) names.push_back(key + ":" + it->display->name);
  // The keys sort as text, which puts "10" before "2". Controls and elements that could not be
  // built use up a number without leaving an item, so late is 10 although only five items exist.
  EXPECT_EQ(names, (std::vector<std::string>{"1:c", "10:late", "2:z_text", "3:a", "4:b"}));

  // Layers: the three first, then the others in the order first met.
  std::vector<std::string> layers;
  for (const auto& child : view->group->children()) layers.push_back(child->name);
  EXPECT_EQ(layers, (std::vector<std::string>{"back", "main", "front", "other", "top"}));
  // A layer can carry its own offset, given by an element placed in it; c moves the back layer by
  // 3.
  EXPECT_EQ(view->layers.at("back")->display->x, 3);

  // In a group every element is fixed there; the group takes the last position given, then moves as a
  // control: the centre of its content (x and y -15 .. 15 inside it) to the top-left corner of band 1.
  auto g = view->groups.at("g")->as_group();
  // No layer is named by the elements of g, so the group lands in main.
  EXPECT_EQ(g->parent(), view->layers.at("main")->display.get());
  const auto& a = item(*view, "3");
  EXPECT_EQ(a.parent(), g.get());
  // The element asks for a relative position, but inside a group its x and y are taken as they
  // stand.
  EXPECT_EQ(a.x, 7);
  EXPECT_EQ(a.y, 3);
  EXPECT_EQ(item(*view, "4").x, 1) << "the control moved item 4 by its offset and left its place otherwise";
  EXPECT_EQ(item(*view, "4").y, 0);
  // The group first took x 20 and y 4 from b, the last to give a position, and the control then
  // replaced both. Its content was centred on its origin at that moment, so the origin itself sits
  // on the corner of band 1.
  EXPECT_EQ(g->x, -160);
  EXPECT_EQ(g->y, -240);
  const engine::Bounds b = g->contentBounds();  // the view sits at the content centre (160, 240)
  // On the screen the group's origin is at 160 - 160 = 0. Control "again" runs later in z order
  // and shifts b by 1, which moves the content's edges and centre by 1 too.
  EXPECT_DOUBLE_EQ((b.xMin + b.xMax) / 2, 1) << "item 4 moved by 1 after the group was placed";
  EXPECT_DOUBLE_EQ((b.yMin + b.yMax) / 2, 0);
}

TEST_F(CreativeViewTest, NoViewWithoutLayoutOrAssets) {
  const Value creative = json(R"({"assets": {}})");
  // The layout must be present and be an object, and so must the template itself. The creative
  // must bring its assets.
  EXPECT_FALSE(ads::new_creative_view(h.app(), creative, json(R"({"version": 1})")));
  EXPECT_FALSE(ads::new_creative_view(h.app(), creative, json(R"({"layout": 5})")));
  EXPECT_FALSE(ads::new_creative_view(h.app(), json(R"({"url": "https://x"})"), json(R"({"layout": {}})")));
  EXPECT_FALSE(ads::new_creative_view(h.app(), creative, json("[1]")));
  // An empty layout is enough: it makes a view with no elements.
  EXPECT_TRUE(ads::new_creative_view(h.app(), creative, json(R"({"layout": {}})")));
}

TEST_F(CreativeViewTest, AssetsLoadOnlyFromPlainNamesInTheCache) {
  write_image("good.png");
  // The file name is what follows the last slash of the address. Here that gives "..", an empty
  // name, one with a backslash and one with a colon, all refused although good.png is in the
  // cache; a number is refused too.
  const Value creative = json(R"({"assets": {
      "good": "https://cdn/x/good.png", "up": "https://cdn/x/..", "slash": "https://cdn/x/",
      "back": "https://cdn/a\\good.png", "colon": "https://cdn/c:good.png", "number": 5}})");
  auto view = show(R"(
    "g": {"asset": "good", "z": 1}, "u": {"asset": "up", "z": 2}, "s": {"asset": "slash", "z": 3},
    "b": {"asset": "back", "z": 4}, "c": {"asset": "colon", "z": 5}, "n": {"asset": "number", "z": 6},
    "later": {"type": "rect", "z": 7})",
                   "[]", creative);
  ASSERT_TRUE(view);
  // Five of the seven elements drop out one by one, and none of them stops the build.
  ASSERT_EQ(view->items.size(), 2u);
  // The element names no type. One with a usable asset is built as an image, which the cast relies
  // on.
  auto& image = static_cast<engine::ImageRect&>(item(*view, "1"));
  EXPECT_EQ(image.image(), "xpcache/good.png");
  EXPECT_EQ(image.width, 320) << "W by H unless given";
  EXPECT_EQ(image.height, 480);
  EXPECT_TRUE(view->items.contains("7")) << "the rest is built";
}

// Star frames by rating: frame k is (k - 1) tenths filled.
std::vector<int> star_frames(const app::SceneObject& rating) {
  std::vector<int> frames;
  for (int j = 1; j <= 5; ++j) {
    const auto it = rating.items.find("star_" + std::to_string(j));
    // Missing stars are skipped, so a rating that shows no stars gives an empty list.
    if (it == rating.items.end()) continue;
    const auto& star = static_cast<const engine::ImageRect&>(*it->second->display);
    // The frames lie 24 apart starting at y 2, so y 2 is frame 1 (empty), y 74 is frame 4 and y
    // 242 is frame 11 (full).
    frames.push_back((star.frame->y - 2) / 24 + 1);
  }
  return frames;
}

TEST_F(CreativeViewTest, RatingStarsAndUserCount) {
  struct Case {
    const char* params;
    std::vector<int> frames;
    const char* count;  // empty: no count
  };
  // A star's share is rounded to tenths: 4.26 leaves 2.6 tenths for the fifth star, which become 3
  // and so frame 4, and 2.95 fills the third star completely. Values are held between 0 and 5.
  // Numeric text counts, other text hides the part. A show flag of 0 or "yes" still shows it; of
  // the flags tried here only false hides it.
  const Case cases[] = {
      {R"("rating_value": 4.26, "rating_show": true)", {11, 11, 11, 11, 4}, ""},
      {R"("rating_value": 7, "rating_show": 1)", {11, 11, 11, 11, 11}, ""},
      {R"("rating_value": 0, "rating_show": 0)", {1, 1, 1, 1, 1}, ""},
      {R"("rating_value": "4.5", "rating_show": "yes")", {11, 11, 11, 11, 6}, ""},
      {R"("rating_value": 2.95, "rating_show": true)", {11, 11, 11, 1, 1}, ""},
      {R"("rating_value": -3, "rating_show": true)", {1, 1, 1, 1, 1}, ""},
      {R"("rating_value": 4, "rating_show": false)", {}, ""},
      {R"("rating_value": "many", "rating_show": true)", {}, ""},
      {R"("users_value": 1234567, "users_show": 0)", {}, "1 234 567"},
      {R"("users_value": "2500", "users_show": true)", {}, "2 500"},
      {R"("users_value": 99, "users_show": false)", {}, ""},
      {R"("users_value": "lots", "users_show": true)", {}, ""},
  };
  for (const Case& c : cases) {
    auto rating = ads::new_rating_view(h.app(), json(std::string("{") + c.params + "}"));
    EXPECT_EQ(star_frames(*rating), c.frames) << c.params;
    const auto count = rating->items.find("users_count");
    // An absent count is read as empty text, so one comparison covers both a missing count and a
    // wrong one.
    const std::string shown = count == rating->items.end()
                                  ? ""
                                  : static_cast<const engine::BitmapText&>(*count->second->display).text();
    EXPECT_EQ(shown, c.count) << c.params;
    // The icon belongs to the count and appears only with it. The test on the first character asks
    // whether the expected text is not empty.
    EXPECT_EQ(rating->items.contains("person_icon"), *c.count != 0) << c.params;
    rating->destroy();
  }
}

TEST_F(CreativeViewTest, RatingLayoutWithDefaults) {
  auto rating = ads::new_rating_view(
      h.app(), json(R"({"rating_value": 3, "rating_show": true, "users_value": 10, "users_show": true})"));
  // The stars are spaced 13.97 apart around the third at -62, so the first is at -62 - 2 * 13.97 =
  // -89.94.
  const double centres[] = {-89.94, -75.97, -62, -48.03, -34.06};
  for (int j = 1; j <= 5; ++j) {
    const auto& star = *rating->items.at("star_" + std::to_string(j))->display;
    EXPECT_NEAR(star.x, centres[j - 1], 1e-9) << j;
    EXPECT_NEAR(star.y, -5.56, 1e-9);
    EXPECT_NEAR(star.width, 13.9, 1e-9);
  }
  const auto& icon = *rating->items.at("person_icon")->display;
  EXPECT_EQ(icon.x, -102.5 + 81);
  EXPECT_EQ(icon.anchorY, 1);
  const auto& count = *rating->items.at("users_count")->display;
  // The count starts 14 to the right of the icon, at -7.5.
  EXPECT_EQ(count.x, -102.5 + 81 + 14);
  EXPECT_EQ(count.y, 3);
  EXPECT_NEAR(count.fill.r, 191.0 / 255, 1e-9);

  // In a view the rating takes the creative's values and is placed like a group.
  auto view = show(R"("r": {"type": "rating", "font_color": [1, 0, 0], "position": "relative", "align_x": 0})", "[]",
                   json(R"({"assets": {}, "rating_value": 5, "rating_show": true, "users_value": 1, "users_show": 1})"));
  // The item is a scene object of its own with named parts inside. The cast to a reference throws
  // if the element was built as anything else.
  auto& in_view = dynamic_cast<app::SceneObject&>(*view->items.at("1"));
  EXPECT_EQ(star_frames(in_view), (std::vector<int>{11, 11, 11, 11, 11}));
  // The template's font_color replaces the default grey, so no green is left in the text.
  EXPECT_EQ(in_view.items.at("users_count")->display->fill.g, 0);
  const engine::Bounds b = in_view.group->contentBounds();
  // With align_x 0 the centre lies at -160 in the view, which is 160 - 160 = 0 on the screen.
  EXPECT_NEAR((b.xMin + b.xMax) / 2, 0, 1e-9) << "the centre of its content on the band's left edge";
}

TEST_F(CreativeViewTest, BackKeyFromOneSecondOn) {
  auto view = show(R"("r": {"type": "rect"})");
  engine::Input& input = h.rt().input();
  // The first presses come at 950 ms and the next at 1010 ms, one set on each side of the
  // one-second mark.
  h.advance(950);
  EXPECT_TRUE(input.dispatch_key({engine::KeyPhase::Down, "back"})) << "consumed while it is not active";
  // While the back key is not yet active, other keys are swallowed as well.
  EXPECT_TRUE(input.dispatch_key({engine::KeyPhase::Down, "a"}));
  EXPECT_TRUE(closes.empty());
  EXPECT_TRUE(view->group->is_live());
  h.advance(60);
  EXPECT_FALSE(input.dispatch_key({engine::KeyPhase::Down, "a"})) << "other keys pass once it is active";
  EXPECT_FALSE(input.dispatch_key({engine::KeyPhase::Down, "q"})) << "q is the back key only in the simulator";
  // The release is consumed so that it does not reach the game, but it does not close the view.
  EXPECT_TRUE(input.dispatch_key({engine::KeyPhase::Up, "back"}));
  EXPECT_TRUE(closes.empty()) << "only the key's down closes";
  EXPECT_TRUE(input.dispatch_key({engine::KeyPhase::Down, "back"}));
  EXPECT_EQ(closes, std::vector<bool>{false});
  EXPECT_FALSE(view->group->is_live());
  // Closing removes the view's key listener, so the same press now passes through and adds no
  // second close.
  EXPECT_FALSE(input.dispatch_key({engine::KeyPhase::Down, "back"})) << "no longer listening";
  EXPECT_EQ(closes.size(), 1u);
}

TEST_F(CreativeViewTest, DestroyWithoutCloseStopsListeningAndReportsNothing) {
  // The count is taken before the view exists, because the game may have listeners of its own. The
  // view adds exactly one.
  const std::size_t listeners = h.rt().input().listener_count();
  auto view = show(R"("r": {"type": "rect", "touch_id": "close"})");
  EXPECT_EQ(h.rt().input().listener_count(), listeners + 1);
  bool destroyed = false;
  view->on_destroy = [&](app::SceneObject&) { destroyed = true; };
  view->destroy();
  EXPECT_TRUE(destroyed) << "on_destroy is the owner's";
  EXPECT_EQ(h.rt().input().listener_count(), listeners);
  // A close after the destroy must do nothing, since the owner has already let the view go.
  view->close(true);
  // Running past the one-second mark shows that nothing left pending reports a close later.
  h.advance(1500);
  EXPECT_TRUE(closes.empty());
}

TEST_F(CreativeViewTest, CloseTouchEndsWhereverItIsReleased) {
  // On the screen the close area is centred on (260, 40) and the block area on (60, 340), which is
  // where the touches below land.
  auto view = show(R"("c": {"type": "rect", "w": 40, "h": 40, "x": 100, "y": -200, "touch_id": "close"},
                      "b": {"type": "rect", "w": 100, "h": 100, "x": -100, "y": 100, "touch_id": "block", "z": 2})");
  // Begun elsewhere and released on it: nothing.
  h.down(160, 240);
  h.move(260, 40);
  h.up(260, 40);
  EXPECT_TRUE(closes.empty());
  // On the block area: swallowed, nothing happens.
  h.tap(60, 340);
  EXPECT_TRUE(closes.empty());
  // Begun on it, moved off and released elsewhere: closes, not clicked.
  h.down(260, 40);
  // Leaving the area while the finger is down neither closes the view nor cancels the touch; the
  // release decides.
  h.move(200, 200);
  EXPECT_TRUE(closes.empty());
  h.up(150, 300);
  EXPECT_EQ(closes, std::vector<bool>{false});
  EXPECT_FALSE(view->group->is_live());
}

TEST_F(CreativeViewTest, ActionOpensWebAndStoreLinksOnly) {
  struct Case {
    const char* url;
    bool opens;
  };
  // The scheme is compared without regard to case and has to be complete: "marketplace" merely
  // begins like market and is refused.
  const Case cases[] = {
      {"https://example.com/game", true}, {"HTTP://example.com", true},   {"market://details?id=a.b", true},
      {"itms-apps://itunes/app/1", true}, {"amzn://apps/android?p=a", true}, {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},      {"intent://x#Intent;end", false}, {"", false},
      {"marketplace", false},
  };
  for (const Case& c : cases) {
    // The list is shared by all cases, so it is emptied to leave just this view's close.
    closes.clear();
    const std::size_t opened = h.rt().system().opened_urls().size();
    Value creative = json(R"({"assets": {}})");
    creative["url"] = c.url;
    auto view = show(R"("a": {"type": "rect", "w": 60, "h": 60, "touch_id": "action"})", "[]", creative);
    h.tap(160, 240);
    // The view closes whether or not the link may be opened. The flag tells the two apart: true
    // only if it was opened.
    EXPECT_EQ(closes, std::vector<bool>{c.opens}) << c.url;
    ASSERT_EQ(h.rt().system().opened_urls().size(), opened + (c.opens ? 1 : 0)) << c.url;
    if (c.opens) {
      EXPECT_EQ(h.rt().system().opened_urls().back(), c.url);
    }
  }
  // A url that is no text: only closes.
  closes.clear();
  // A rectangle without a size covers the whole visible area, so a tap at the centre hits it.
  auto view = show(R"("a": {"type": "rect", "touch_id": "action"})", "[]", json(R"({"assets": {}, "url": 12})"));
  h.tap(160, 240);
  EXPECT_EQ(closes, std::vector<bool>{false});
}

TEST_F(CreativeViewTest, ActionWaitsForTheParentalGate) {
  app::Settings s = h.app().settings();
  s.parental_gate = true;
  // The app holds its settings as const, so they are copied, changed and put back as a new object.
  // This has to happen before the tap that consults the gate.
  h.app().pimvel_settings = std::make_unique<const app::Settings>(s);
  auto view = show(R"("a": {"type": "rect", "touch_id": "action"})");
  h.tap(160, 240);
  ASSERT_TRUE(h.open_alert("Adult Verification"));
  EXPECT_TRUE(h.answer(3));  // "Cancel"
  // The answer needs frames to be delivered; checking at once could miss a close that arrives
  // late.
  h.frames(2);
  EXPECT_TRUE(closes.empty()) << "a cancelled gate leaves the creative open";
  EXPECT_TRUE(view->group->is_live());
  EXPECT_TRUE(h.rt().system().opened_urls().empty());
}

TEST_F(CreativeViewTest, TemplatePropertiesAndFiltersFollowTheAllowList) {
  write_image("pic.png");
  auto view = show(R"(
    "props": {"type": "rect", "z": 1, "custom_params": {"alpha": 0.5, "rotation": 30, "xScale": 2, "yScale": "3",
              "isVisible": "no", "color": [0, 1, 0], "x": 99, "name": "evil", "blendMode": "add", "width": 5}},
    "hidden": {"type": "rect", "z": 2, "custom_params": {"isVisible": false, "color": [2, "x", 0], "alpha": true}},
    "blur": {"type": "image", "asset": "pic", "z": 3, "blur": "much"},
    "sized": {"type": "image", "asset": "pic", "z": 4, "blur": 12, "effect": {"name": "invert"}},
    "grey": {"type": "image", "asset": "pic", "z": 5, "effect": {"name": "greyscale"}},
    "bright": {"type": "rect", "z": 6, "effect": {"name": "brightness", "params": {"amount": 0.3}}},
    "wrong": {"type": "rect", "z": 7, "effect": {"name": "contrast", "params": {"amount": "high", "extra": 1}}},
    "unknown": {"type": "rect", "z": 8, "effect": {"name": "shader:evil", "params": {"amount": 1}}},
    "blurred": {"type": "rect", "z": 9, "effect": {"name": "blur", "params": {"horizontal": {"size": 20, "sigma": 4},
                "vertical": 7, "size": 99}}},
    "nameless": {"type": "rect", "z": 10, "effect": {"params": {}}},
    "rating": {"type": "rating", "z": 11, "blur": 5, "custom_params": {"alpha": 0.25}})",
                   "[]", json(R"({"assets": {"pic": "http://h/pic.png"}})"));
  ASSERT_TRUE(view);
  // Each property is checked on its own, so a wrong one is dropped and the rest still apply: alpha
  // and rotation are taken while yScale, given as text, is not.
  const auto& props = item(*view, "1");
  EXPECT_EQ(props.alpha, 0.5);
  EXPECT_EQ(props.rotation, 30);
  EXPECT_EQ(props.xScale, 2);
  EXPECT_EQ(props.yScale, 1) << "a scale given as text is ignored";
  // The text "no" is not a boolean, so the rectangle stays visible. The next element passes a real
  // false and is hidden.
  EXPECT_TRUE(props.isVisible);
  EXPECT_EQ(props.fill.g, 1);
  EXPECT_EQ(props.fill.r, 0);
  EXPECT_EQ(props.x, 0) << "position is not among the allowed properties";
  EXPECT_EQ(props.name, "props");
  EXPECT_EQ(props.blendMode, engine::BlendMode::Normal);
  // The width from custom_params is not taken either, so the rectangle keeps the full visible
  // width.
  EXPECT_EQ(props.width, 320);
  const auto& hidden = item(*view, "2");
  EXPECT_FALSE(hidden.isVisible);
  // The colour is taken whole or not at all: the valid members of [2, "x", 0] are not used on
  // their own.
  EXPECT_EQ(hidden.fill.r, 1) << "a colour with a wrong member is ignored";
  EXPECT_EQ(hidden.alpha, 1);

  using engine::FilterKind;
  // A blur that is present but not a number falls back to 64 in both directions.
  EXPECT_EQ(item(*view, "3").fillFilter, (engine::FillFilter{.kind = FilterKind::Blur, .blur_x = 64, .blur_y = 64}));
  EXPECT_EQ(item(*view, "4").fillFilter, (engine::FillFilter{.kind = FilterKind::Blur, .blur_x = 12, .blur_y = 12}))
      << "a blur wins over an effect";
  EXPECT_EQ(item(*view, "5").fillFilter.kind, FilterKind::Greyscale);
  EXPECT_EQ(item(*view, "6").fillFilter, (engine::FillFilter{.kind = FilterKind::Brightness, .amount = 0.3}));
  // An amount that is not a number becomes 1, and the unlisted parameter is dropped.
  EXPECT_EQ(item(*view, "7").fillFilter, (engine::FillFilter{.kind = FilterKind::Contrast, .amount = 1}));
  // An unknown effect name gives no filter at all; it is not passed on to the engine.
  EXPECT_EQ(item(*view, "8").fillFilter.kind, FilterKind::None);
  // Each direction of a blur is read from its own object. The vertical 7 is not an object, so that
  // direction gets the default size 8, and the size 99 beside the two is ignored.
  EXPECT_EQ(item(*view, "9").fillFilter,
            (engine::FillFilter{.kind = FilterKind::Blur, .blur_x = 20, .blur_y = 8, .sigma_x = 4}));
  EXPECT_EQ(item(*view, "10").fillFilter.kind, FilterKind::None);
  const auto& rating = item(*view, "11");
  EXPECT_EQ(rating.fillFilter.kind, FilterKind::None) << "a rating has no fill";
  // The blur is skipped for a rating, but the allowed properties still reach it.
  EXPECT_EQ(rating.alpha, 0.25);
}

// The rich creative at two screens; the pictures are kept for a look under the build's test output.
class RichCreativeShots : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(RichCreativeShots, DrawsEveryPart) {
  const auto [w, hgt] = GetParam();
  testing_support::HarnessOptions o;
  o.start = false;
  o.screenWidth = w;
  o.screenHeight = hgt;
  // The harness is built here and not in a fixture, because the screen size changes with the
  // parameter.
  testing_support::Harness h(o);
  h.make_settings_and_utils();
  testing_support::write_rich_creative_images(h.documents());
  auto view = ads::new_creative_view(h.app(), decoded(testing_support::kRichCreative),
                                     decoded(testing_support::kRichTemplate));
  ASSERT_TRUE(view);
  h.rt().stage().insert(view->group);
  view->group->x = h.rt().screen().contentCenterX;
  view->group->y = h.rt().screen().contentCenterY;
  const std::size_t built = view->items.size();
  // The control still uses up a number, which is why key "13" exists below among only twelve
  // items.
  EXPECT_EQ(built, 12u) << "every element but the control";
  // The visible width includes the margins on both sides of the content area: an origin of -20
  // would turn a content width of 320 into 360.
  const double W = h.rt().screen().contentWidth - 2 * h.rt().screen().screenOriginX;
  const auto& badge = *view->items.at("12")->display;
  // Bounds are in screen coordinates, so the centre is subtracted before comparing with half the
  // visible width.
  EXPECT_LE(badge.contentBounds().xMax - h.rt().screen().contentCenterX, W / 2 + 1e-9) << "fix_coords";

  // The folder is made under the directory the test runs in, and the screen size in the file name
  // keeps the two pictures apart.
  const auto dir = std::filesystem::current_path() / "creative_view_shots";
  std::filesystem::create_directories(dir);
  const auto file = dir / ("rich_" + std::to_string(w) + "x" + std::to_string(hgt) + ".png");
  ASSERT_TRUE(h.screenshot(file));
  const engine_test::Picture shot(file);
  ASSERT_EQ(shot.width(), w);
  // The close button's dark disc near the top-right corner and the green action button near the bottom.
  const double k = h.rt().screen().scale;
  // Turns content coordinates into a pixel of the screenshot: the point is first measured from the
  // real origin of the screen and then multiplied by the scale.
  const auto px = [&](double cx, double cy) {
    return shot.at(static_cast<int>((cx - h.rt().screen().realOriginX) * k),
                   static_cast<int>((cy - h.rt().screen().realOriginY) * k));
  };
  const auto& close = *view->items.at("13")->display;
  // The sample lies 4 units inside the left edge at mid height, so it reads the disc and not what
  // is drawn in its middle.
  const auto c = px(close.contentBounds().xMin + 4, (close.contentBounds().yMin + close.contentBounds().yMax) / 2);
  EXPECT_LT(c.r, 90) << "the close disc";
  const auto& button = *view->items.at("11")->display;
  // Sampled 8 units below the top edge, and judged by green exceeding red by more than 60 rather
  // than by an exact colour.
  const auto bt = px((button.contentBounds().xMin + button.contentBounds().xMax) / 2, button.contentBounds().yMin + 8);
  EXPECT_GT(bt.g, bt.r + 60) << "the action button";
  // Taps take content coordinates, so the centre of the bounds is used directly, without the
  // conversion to pixels.
  h.tap((close.contentBounds().xMin + close.contentBounds().xMax) / 2,
        (close.contentBounds().yMin + close.contentBounds().yMax) / 2);
  EXPECT_FALSE(view->group->is_live()) << "the close area takes the tap";
}

// The first screen has the 2:3 proportions of a 320 x 480 area. The second is wider for its
// height, so edge placement and fix_coords are tried on another shape.
INSTANTIATE_TEST_SUITE_P(Screens, RichCreativeShots, ::testing::Values(std::pair{640, 960}, std::pair{768, 1024}));

}  // namespace
