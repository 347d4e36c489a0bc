// The four hair layouts on real characters: counts, numbering by block, the strands that stand out
// (first strand, crown middle), groups and flags, and how the hair definition shapes the strands.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "app/config.hpp"
#include "app/globals.hpp"
#include "app/main.hpp"
#include "engine/files.hpp"
#include "game/hair_layouts.hpp"
#include "tests/game/character_fixture.hpp"

namespace {

using character_test::CharacterTest;
using game::Character;
using game::hair_strand;

// Block bounds are strand numbers counted from 1, both ends included: {1, 55} holds 55 strands.
// The strand with number k sits at hair_array[k - 1].
struct Range {
  int first, last;
  bool has(int k) const { return k >= first && k <= last; }
};

// One row of expectations per character. The five ranges follow each other without a gap and
// together make up count: for character 1 that is 55 + 19 + 12 + 12 + 66 = 164. Each x is compared
// as it stands, while each y is an offset from the head's y. A change to one block's length
// therefore shifts the numbers of all blocks after it.
struct LayoutCase {
  int id;
  char layout;
  int count;
  Range top, crown, right, left, behind;
  double hy;                  // the head's y
  double first_dx, first_dy;  // first strand: leftmost of the front row
  // A strand number, not an array index. In layout A the crown is 56 to 74 and its middle is 65,
  // so ten strands run from the left temple to the middle and nine follow on the right.
  int crown_middle;
  double crown_middle_dy;
  engine::Point first_right, first_left, first_behind;  // offsets of the first strand of those blocks
  double second_behind_dy;                              // the lower strand of the first column
  // Offsets of the last strand of each block: the end of row 5, the crown's right strand next to the
  // middle, the top of each side, the lower strand of the last column behind.
  engine::Point last_top, last_crown, last_right, last_left, last_behind;
};

// Negative y points up. The first row puts strand 1 at (-36.3, -48 - 122) = (-36.3, -170).
const LayoutCase kLayouts[] = {
    {1, 'A', 164, {1, 55}, {56, 74}, {75, 86}, {87, 98}, {99, 164}, -48, -36.3, -122, 65, -142,
     {49, -80}, {-49, -80}, {-48.35, -94}, -90,
     {16.9, -138}, {5, -142}, {40, -116}, {-40, -116}, {48.8, -70}},
    {2, 'B', 155, {1, 54}, {55, 73}, {74, 84}, {85, 95}, {96, 155}, -50, -36.5, -123, 64, -143.8,
     {47, -83}, {-47, -83}, {-45, -96}, -92,
     {16, -139}, {5, -143.8}, {40, -120}, {-40, -120}, {44.5, -73}},
    {3, 'C', 164, {1, 55}, {56, 74}, {75, 86}, {87, 98}, {99, 164}, -53, -36.5, -118, 65, -138,
     {49, -72}, {-49, -72}, {-48.8, -90}, -85,
     {16.5, -134}, {5, -138}, {40, -114}, {-40, -114}, {48.15, -65}},
    {4, 'D', 165, {1, 54}, {55, 73}, {74, 86}, {87, 99}, {100, 165}, -48, -36.5, -128, 64, -150,
     {47.5, -83}, {-47.5, -83}, {-48, -100}, -95,
     {16.5, -144}, {5, -150}, {38, -125}, {-38, -125}, {47, -75}},
};

class HairLayoutTest : public CharacterTest {};

TEST_F(HairLayoutTest, EachLayoutMakesItsStrandsInBlockOrder) {
  for (const auto& c : kLayouts) {
    SCOPED_TRACE(testing::Message() << "character " << c.id);
    auto character = make_character(c.id);
    ASSERT_TRUE(character);
    EXPECT_EQ(game::layout_for(c.id).name, c.layout);
    EXPECT_EQ(game::layout_for(c.id).strand_count(), c.count);
    const auto& hair = character->hair_array;
    // Stops the test on a wrong count, because the loops below index the array up to count.
    ASSERT_EQ(static_cast<int>(hair.size()), c.count);
    EXPECT_DOUBLE_EQ(character->item_object("head_normal")->y, c.hy);

    for (int k = 1; k <= c.count; ++k) {
      const hair_strand& s = *hair[k - 1];
      SCOPED_TRACE(testing::Message() << "strand " << k);
      EXPECT_EQ(s.index, k);
      // The flag named back marks the crown strands, which still hang in hair_group; the strands
      // of hair_back_group are told apart by behind.
      EXPECT_EQ(s.back, c.crown.has(k));
      if (c.behind.has(k)) {
        // behind is a three-state value: set to true here, and left without a value for the other
        // blocks, so a stored false would fail as well.
        EXPECT_EQ(s.behind, std::optional<bool>(true));
        EXPECT_EQ(s.parent(), character->hair_back_group.get());
      } else {
        EXPECT_FALSE(s.behind.has_value());
        EXPECT_EQ(s.parent(), character->hair_group.get());
      }
    }
    // Takes a strand number and its expected place. For the crown middle of layout A, at(65, 0,
    // -142) reads hair[64] and expects y = -48 - 142 = -190. The small tolerance absorbs rounding
    // from adding up fractional steps.
    const auto at = [&](int k, double dx, double dy) {
      SCOPED_TRACE(testing::Message() << "strand " << k);
      EXPECT_NEAR(hair[k - 1]->x, dx, 1e-9);
      EXPECT_NEAR(hair[k - 1]->y, c.hy + dy, 1e-9);
    };
    at(1, c.first_dx, c.first_dy);
    at(c.crown_middle, 0, c.crown_middle_dy);
    at(c.right.first, c.first_right.x, c.first_right.y);
    at(c.left.first, c.first_left.x, c.first_left.y);
    at(c.behind.first, c.first_behind.x, c.first_behind.y);
    // The strands behind come in columns of two with the same x, upper one first: in layout A
    // strand 99 is at dy -142 and strand 100 at dy -90, both at x -48.35.
    at(c.behind.first + 1, c.first_behind.x, c.second_behind_dy);
    at(c.top.last, c.last_top.x, c.last_top.y);
    at(c.crown.last, c.last_crown.x, c.last_crown.y);
    at(c.right.last, c.last_right.x, c.last_right.y);
    at(c.left.last, c.last_left.x, c.last_left.y);
    at(c.behind.last, c.last_behind.x, c.last_behind.y);

    // The left side mirrors the right one strand by strand.
    ASSERT_EQ(c.left.last - c.left.first, c.right.last - c.right.first);
    // k is the offset inside the block, so equal offsets pair up: in layout A strand 75 on the
    // right goes with 87 on the left, and 86 with 98.
    for (int k = 0; k <= c.right.last - c.right.first; ++k) {
      SCOPED_TRACE(testing::Message() << "side strand " << k + 1);
      const hair_strand& right = *hair[c.right.first - 1 + k];
      const hair_strand& left = *hair[c.left.first - 1 + k];
      EXPECT_GT(right.x, 0);
      EXPECT_DOUBLE_EQ(left.x, -right.x);
      EXPECT_DOUBLE_EQ(left.y, right.y);
    }

    // The crown's middle strand exists once: every other crown strand stands off the centre line.
    int on_centre = 0;
    for (int k = c.crown.first; k <= c.crown.last; ++k) on_centre += hair[k - 1]->x == 0 ? 1 : 0;
    EXPECT_EQ(on_centre, 1);
    // The crown runs from the left temple to the middle and then from the right temple inward.
    EXPECT_LT(hair[c.crown.first - 1]->x, 0);
    // Indexing with the strand number itself gives the strand after the middle. In layout A
    // hair[65] is strand 66, the right temple, whose x must be the negative of that of strand 56,
    // the left temple.
    EXPECT_GT(hair[c.crown_middle]->x, 0);
    EXPECT_DOUBLE_EQ(hair[c.crown_middle]->x, -hair[c.crown.first - 1]->x);
    character->destroy();
  }
}

// The row's 14 strands stand 5.7 apart, from x = -42 + 5.7 = -36.3 to -42 + 79.8 = 37.8. Their
// heights rise from -122 at both ends to -127 in the middle.
TEST_F(HairLayoutTest, FrontRowArchesWithItsWave) {
  auto character = make_character(1);
  ASSERT_TRUE(character);
  const double hy = -48;
  const double dy[] = {-122, -124, -126, -126, -126, -127, -127, -127, -127, -126, -126, -126, -124, -122};
  for (int i = 1; i <= 14; ++i) {
    const hair_strand& s = *character->hair_array[i - 1];
    EXPECT_NEAR(s.x, -42 + 5.7 * i, 1e-9) << i;
    EXPECT_NEAR(s.y, hy + dy[i - 1], 1e-9) << i;
  }
  // Row 2 has no wave.
  EXPECT_NEAR(character->hair_array[14]->y, hy - 127, 1e-9);
  // Index 14 is strand 15, the first of row 2, which starts its own count of steps from -39 and so
  // lands at -33.3.
  EXPECT_NEAR(character->hair_array[14]->x, -39 + 5.7, 1e-9);
}

TEST_F(HairLayoutTest, LayoutBCrownHeightsEndInPointEight) {
  auto character = make_character(2);
  ASSERT_TRUE(character);
  const double hy = -50;
  for (const auto& s : character->hair_array) {
    const double dy = s->y - hy;
    // trunc cuts towards zero, so -118.8 leaves -0.8 and the absolute value gives 0.8; a whole
    // height leaves 0.
    const double fraction = std::abs(dy - std::trunc(dy));
    if (s->back) {
      EXPECT_NEAR(fraction, 0.8, 1e-9) << s->index;
    } else {
      EXPECT_NEAR(fraction, 0, 1e-9) << s->index;
    }
  }
  EXPECT_NEAR(character->hair_array[54]->y, hy - 118.8, 1e-9);  // the temple strand of the crown
}

// Pairs array entries with strands by number: entry 0 shapes strand 1. The size check keeps the
// lookup by index - 1 within the array for all 165 strands. A member absent from an entry stands
// for rotation 0 or scale 1.
TEST_F(HairLayoutTest, ShippedDefinitionShapesStrandAndOverlay) {
  const auto text = rt().files().read("hair_def_4.json", engine::Dir::Resource);
  ASSERT_TRUE(text);
  const auto def = engine::json_decode(*text);
  ASSERT_TRUE(def && def->isArray());
  ASSERT_EQ(def->size(), 165u);
  auto character = make_character(4);
  ASSERT_TRUE(character);
  for (const auto& s : character->hair_array) {
    const engine::Value& e = (*def)[s->index - 1];
    SCOPED_TRACE(testing::Message() << "strand " << s->index);
    EXPECT_DOUBLE_EQ(s->rotation, e.get("rotation", 0).asDouble());
    EXPECT_DOUBLE_EQ(s->xScale, e.get("xScale", 1).asDouble());
    EXPECT_DOUBLE_EQ(s->yScale, e.get("yScale", 1).asDouble());
    ASSERT_TRUE(s->wet_image);
    // The overlay must match its strand exactly, or the wet sheen would not cover the hair it
    // belongs to.
    EXPECT_EQ(s->wet_image->rotation, s->rotation);
    EXPECT_EQ(s->wet_image->xScale, s->xScale);
    EXPECT_EQ(s->wet_image->yScale, s->yScale);
  }
}

// A game whose resources are the real ones except for the hair definitions, which the test writes.
class DefinitionWorld {
 public:
  // Builds a resource directory of links to the real files, adds the given definitions (file name
  // to text), and starts the game on it. A name that is not in the map stays absent, which is how
  // a test gets a missing definition.
  explicit DefinitionWorld(const std::map<std::string, std::string>& definitions) {
    namespace fs = std::filesystem;
    const fs::path res = temp_.path() / "res";
    fs::create_directories(res);
    for (const auto& entry : fs::directory_iterator(SALON_TEST_RESOURCE_DIR)) {
      const std::string name = entry.path().filename().string();
      // Without this skip the real definitions would be found where a test wants none, and the
      // stream below would write through the link into the real file.
      if (name.starts_with("hair_def_")) continue;
      fs::create_symlink(entry.path(), res / name);
    }
    // The temporary stream closes at the end of each statement, so the files are complete before
    // the game starts.
    for (const auto& [name, text] : definitions) std::ofstream(res / name) << text;
    fs::create_directories(temp_.path() / "documents");
    engine::RuntimeConfig c;
    app::config::apply(c);
    // The paths are set after the app's own settings are applied, so that these values are the
    // ones that hold.
    c.resourceDir = res;
    c.documentsDir = temp_.path() / "documents";
    c.temporaryDir = temp_.path();
    c.device = engine::DeviceProfile::for_target("play");
    runtime_ = std::make_unique<engine::Runtime>(c);
    runtime_->set_log_sink([](const std::string&) {});
    app_ = std::make_unique<app::App>(*runtime_);
    app::main(*app_, app::StartOptions{});
  }
  // The app was built on the runtime, so it goes first.
  ~DefinitionWorld() {
    app_.reset();
    runtime_.reset();
  }
  app::App& app() { return *app_; }

 private:
  // Declared first and so destroyed last: the directory outlives the runtime and the app that were
  // started on it.
  testing_support::TempDir temp_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<app::App> app_;
};

struct Shape {
  double rotation, xScale, yScale;
};

// Checks a strand and its overlay against one shape. A missing overlay ends only this helper, and
// the caller's loop goes on with the next strand.
void expect_shape(const hair_strand& s, Shape want) {
  SCOPED_TRACE(testing::Message() << "strand " << s.index);
  EXPECT_DOUBLE_EQ(s.rotation, want.rotation);
  EXPECT_DOUBLE_EQ(s.xScale, want.xScale);
  EXPECT_DOUBLE_EQ(s.yScale, want.yScale);
  ASSERT_TRUE(s.wet_image);
  EXPECT_DOUBLE_EQ(s.wet_image->rotation, want.rotation);
  EXPECT_DOUBLE_EQ(s.wet_image->xScale, want.xScale);
  EXPECT_DOUBLE_EQ(s.wet_image->yScale, want.yScale);
}

TEST(HairDefinitionTest, ShortDefinitionLeavesTheRestUprightAtFullLength) {
  // Entry 2 lacks members and has one of the wrong kind; entry 3 is no object; the file ends at 4.
  DefinitionWorld world(std::map<std::string, std::string>{{"hair_def_2.json",
                          R"([{"rotation": 30, "xScale": -1, "yScale": 0.5, "other": 7},
                              {"yScale": 0.25, "rotation": "12"}, 5, {"xScale": -0.5},])"}});
  // Four entries meet 155 strands. Entry 1 is taken whole and its unknown member is ignored. Entry
  // 2 keeps yScale 0.25, but the text "12" counts as no rotation. Entry 3 gives the defaults, and
  // entry 4 changes xScale alone. The comma before the closing bracket does not stop the decoding.
  auto c = game::lib_character::new_character(world.app(), {2, nullptr});
  ASSERT_TRUE(c);
  ASSERT_EQ(c->hair_array.size(), 155u);
  expect_shape(*c->hair_array[0], {30, -1, 0.5});
  expect_shape(*c->hair_array[1], {0, 1, 0.25});
  expect_shape(*c->hair_array[2], {0, 1, 1});
  expect_shape(*c->hair_array[3], {0, -0.5, 1});
  for (std::size_t k = 4; k < c->hair_array.size(); ++k) expect_shape(*c->hair_array[k], {0, 1, 1});
  c->destroy();
}

TEST(HairDefinitionTest, MissingOrUndecodableDefinitionGivesDefaultStrands) {
  // Character 1 has no file, 3 a broken one, 4 a document that is no array.
  DefinitionWorld world(std::map<std::string, std::string>{{"hair_def_3.json", "[{\"rotation\": 10"}, {"hair_def_4.json", R"({"rotation": 10})"}});
  // The values in the unusable files differ from the defaults, so a rotation of 10 on any strand
  // would show that part of such a file had been applied.
  for (int id : {1, 3, 4}) {
    SCOPED_TRACE(testing::Message() << "character " << id);
    auto c = game::lib_character::new_character(world.app(), {id, nullptr});
    ASSERT_TRUE(c);
    EXPECT_EQ(static_cast<int>(c->hair_array.size()), game::layout_for(id).strand_count());
    for (const auto& s : c->hair_array) expect_shape(*s, {0, 1, 1});
    c->destroy();
  }
}

// On this platform wet_image stays null, so code that handles strands has to test it before use.
// With overlays the two groups would hold 328 children instead of 164.
TEST(HairWindowsTest, StrandsHaveNoWetOverlayOnWindows) {
  testing_support::Harness h(character_test::game_options("windows"));
  auto c = game::lib_character::new_character(h.app(), {3, nullptr});
  ASSERT_TRUE(c);
  ASSERT_EQ(c->hair_array.size(), 164u);
  for (const auto& s : c->hair_array) EXPECT_FALSE(s->wet_image);
  // The groups hold strands only.
  EXPECT_EQ(c->hair_group->numChildren() + c->hair_back_group->numChildren(), 164);
  c->destroy();
}

}  // namespace
