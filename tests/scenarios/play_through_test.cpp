// The whole game as a child plays it, on every store build: the menu, Play, a character, every tool
// on the hair, glasses on, the showcase, a photo, Back, Home and the menu again; then what is on the
// screen and on disk. SALON_KEEP_SHOTS=DIR keeps each build's showcase screen there, to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "app/utils.hpp"
#include "engine/particles.hpp"
#include "engine/scenes.hpp"
#include "engine/system.hpp"
#include "game/game.hpp"
#include "game/glasses.hpp"
#include "game/items.hpp"
#include "game/lib_character.hpp"
#include "tests/engine/pictures.hpp"
#include "tests/scenarios/scenario_support.hpp"

namespace scenario {
namespace {

namespace fs = std::filesystem;
using engine::Point;

// What a tool may change about the hair, strand by strand.
struct StrandState {
  std::string type;
  int color;
  double wet, xScale, yScale, rotation;
  bool operator==(const StrandState&) const = default;
};
struct HairState {
  std::vector<StrandState> strands;
  std::size_t bubbles = 0;
  bool operator==(const HairState&) const = default;
};

struct Build {
  const char* target;
  int character;
};

void PrintTo(const Build& build, std::ostream* os) { *os << build.target << ", character " << build.character; }

class PlayThrough : public testing::TestWithParam<Build> {
 protected:
  void SetUp() override {
    testing_support::HarnessOptions o;
    o.target = GetParam().target;
    h = std::make_unique<Harness>(o);
  }

  void tap(const std::string& name) {
    auto object = h->find(name);
    ASSERT_TRUE(object) << name;
    ASSERT_TRUE(object->isVisible) << name;
    const Point p = centre(object);
    h->tap(p.x, p.y);
  }
  game::Salon& salon() {
    auto* scene = dynamic_cast<game::GameScene*>(h->rt().scenes().find("game"));
    EXPECT_TRUE(scene);
    return scene->salon();
  }
  game::Navigator& shelf() { return *salon().navigator; }
  game::Character& character() { return *salon().character; }

  HairState hair() {
    HairState state;
    for (const auto& s : character().hair_array)
      state.strands.push_back({s->type, s->colorIndex, s->wet_alpha, s->xScale, s->yScale, s->rotation});
    state.bubbles = salon().bubble_list.size();
    return state;
  }

  // Swipes the shelf along its bottom edge until `page` (0 to 4) is in view.
  void to_page(int page) {
    for (int i = 0; i < 8 && shelf().shelf_page != page; ++i) {
      const double dir = shelf().shelf_page < page ? -1 : 1;
      h->drag({{160 - 50 * dir, 478}, {160, 478}, {160 + 50 * dir, 478}});
      h->advance(350);
    }
    ASSERT_EQ(shelf().shelf_page, page);
  }
  // The shelf page (0 to 4) of a slot: four tools, four tools, three tools, eight sprays, four glasses.
  static int page_of(int count) { return count <= 4 ? 0 : count <= 8 ? 1 : count <= 11 ? 2 : count <= 19 ? 3 : 4; }
  Point slot_point(int count) { return shelf().slot(count)->display->localToContent(0, 0); }
  void pick(int count) {
    to_page(page_of(count));
    const Point p = slot_point(count);
    h->tap(p.x, std::max(p.y, salon().shelf_line + 10));
    h->advance(350);
  }
  // Rows of strokes over the hair, left to right and back, the finger down all the way. They keep
  // clear of the corner buttons, which would take the touch.
  void work_the_hair() {
    const engine::Bounds b = character().hair_group->contentBounds();
    const double left = std::max(b.xMin, 70.0), right = std::min(b.xMax, 250.0);
    const double top = std::max(b.yMin + 10, 130.0), bottom = std::min(b.yMax - 10, salon().shelf_line - 20);
    std::vector<Point> path;
    for (int row = 0; row < 5; ++row) {
      const double y = top + (bottom - top) * row / 4;
      for (int i = 0; i <= 20; ++i) {
        const double t = row % 2 ? 1 - i / 20.0 : i / 20.0;
        path.push_back({left + (right - left) * t, y});
      }
    }
    h->drag(path);
    h->advance(300);
  }

  // Style tools come in an order that starts away from the character's own style.
  std::vector<int> tool_order() {
    std::vector<int> order{1, 2, 3, 4, 5, 6, 7, 8};  // washing, drying, shaping and the wand
    const int style = character().data.hair_style;  // 1 curl, 2 loose, 3 iron
    // Slots 9 iron, 10 curl, 11 loose; the cycle curl -> loose -> iron begins after the own style.
    const int cycle[3] = {10, 11, 9};
    for (int k = 1; k <= 3; ++k) order.push_back(cycle[(style - 1 + k) % 3]);
    for (int spray = 12; spray <= 19; ++spray) order.push_back(spray);
    return order;
  }

  std::vector<fs::path> photos() { return h->photos(); }
  const engine::AlertRecord* alert(const std::string& title) { return h->open_alert(title); }

  std::unique_ptr<Harness> h;
};

TEST_P(PlayThrough, FromTheMenuToTheShowcaseAndBack) {
  const Build build = GetParam();
  const std::string target = build.target;

  // The menu, Play, a character.
  settle(*h);
  ASSERT_EQ(h->scene(), "menu");
  tap("button_start");
  settle(*h, 700);
  ASSERT_EQ(h->scene(), "choose_menu");
  tap("character_" + std::to_string(build.character));
  h->advance(300);
  tap("next_button");
  settle(*h, 700);
  ASSERT_EQ(h->scene(), "game");
  ASSERT_EQ(character().id, build.character);

  // Every tool on the hair: each one changes it.
  for (const int count : tool_order()) {
    SCOPED_TRACE("slot " + std::to_string(count) + " " + shelf().slot(count)->type);
    pick(count);
    ASSERT_TRUE(shelf().slot(count)->glow->isVisible);
    const HairState before = hair();
    work_the_hair();
    EXPECT_FALSE(hair() == before);
  }
  // The last spray's colour is on the hair.
  int coloured = 0;
  for (const auto& s : character().hair_array) coloured += s->colorIndex == 8;
  EXPECT_GT(coloured, 0);

  // Glasses on.
  const int pair = game::items::first_glasses_count + (build.character - 1);
  to_page(4);
  const Point p = slot_point(pair);
  h->down(p.x, p.y);
  h->move(p.x, p.y - 20);
  h->move((p.x + 160) / 2, 300);
  h->move(160, 250);
  h->up(160, 250);
  h->advance(400);
  const game::GlassesPtr glasses = game::decor_glasses(salon());
  ASSERT_TRUE(glasses);
  EXPECT_EQ(glasses->group, "head");
  const HairState styled = hair();

  // The showcase.
  tap("next_button");
  settle(*h, 1100);
  EXPECT_FALSE(salon().navigator_group->isVisible);
  EXPECT_DOUBLE_EQ(salon().character_group->xScale, 1);
  EXPECT_TRUE(h->rt().particles().get_emitter("EndShineEmmiter"));
  EXPECT_TRUE(salon().back_button->isVisible);
  EXPECT_EQ(salon().photo_button->isVisible, target != "play");

  // On screen: the worn glasses show.
  const fs::path shots = h->documents() / "shots";
  fs::create_directories(shots);
  ASSERT_TRUE(h->screenshot(shots / "with.png"));
  if (const char* keep = std::getenv("SALON_KEEP_SHOTS"))
    fs::copy_file(shots / "with.png", fs::path(keep) / (target + "_showcase.png"),
                  fs::copy_options::overwrite_existing);
  glasses->display->isVisible = false;
  ASSERT_TRUE(h->screenshot(shots / "without.png"));
  glasses->display->isVisible = true;
  {
    const engine_test::Picture with(shots / "with.png"), without(shots / "without.png");
    const engine::Bounds g = glasses->display->contentBounds();
    int differing = 0;
    for (double y = g.yMin; y < g.yMax; y += 1)
      for (double x = g.xMin; x < g.xMax; x += 1)
        differing += !engine_test::near(with.at(int(x * 2), int(y * 2)), without.at(int(x * 2), int(y * 2)), 10);
    EXPECT_GT(differing, 40);  // most strands lie over them, yet they show
  }

  // A photo where the build has one.
  if (target != "play") {
    tap("photo_button");
    h->advance(100);
    if (target == "amazon") {  // Android asks for the storage first
      ASSERT_TRUE(alert("Permission"));
      h->answer(2);
    }
    h->advance(1500);
    if (target == "windows") {
      EXPECT_TRUE(photos().empty());
      EXPECT_FALSE(alert("Success"));
    } else {
      ASSERT_EQ(photos().size(), 1u);
      const engine_test::Picture photo(photos()[0]);
      EXPECT_TRUE(photo.ok());
      EXPECT_EQ(photo.width(), 640);
      EXPECT_EQ(photo.height(), 960);
      ASSERT_TRUE(alert("Success"));
      h->answer(1);
    }
    h->frames(2);
    EXPECT_TRUE(salon().back_button->enabled());
  } else {
    EXPECT_TRUE(photos().empty());
  }

  // Back: styling as it was.
  tap("back_button");
  settle(*h, 1100);
  EXPECT_TRUE(salon().navigator_group->isVisible);
  EXPECT_TRUE(salon().next_button->isVisible);
  EXPECT_DOUBLE_EQ(salon().character_group->xScale, 0.85);
  EXPECT_TRUE(hair() == styled);
  EXPECT_EQ(glasses->group, "head");

  // Home, and the menu again.
  tap("home_button");
  settle(*h, 700);
  EXPECT_EQ(h->scene(), "menu");
  EXPECT_FALSE(h->rt().scenes().find("game"));
  EXPECT_FALSE(glasses->display->is_live());
  EXPECT_TRUE(h->find("button_start"));
  h->advance(2000);
  EXPECT_EQ(h->scene(), "menu");

  expect_session_decodes(*h);
  expect_options_decode(*h);
}

INSTANTIATE_TEST_SUITE_P(EveryStore, PlayThrough,
                         testing::Values(Build{"play", 1}, Build{"itunes", 2}, Build{"amazon", 3},
                                         Build{"windows", 4}),
                         [](const testing::TestParamInfo<Build>& test_case) {
                           return std::string(test_case.param.target);
                         });

}  // namespace
}  // namespace scenario
