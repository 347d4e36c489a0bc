// The character choice on the real game, headless: selection states, the dimmed stage, leaving once,
// the choice surviving Home, and the layout with and without the banner room.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/globals.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/scenes.hpp"
#include "game/choose_menu.hpp"
#include "tests/game/menu_support.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using menu_test::centre;
using menu_test::plays;
using menu_test::settle;
using testing_support::Harness;
using testing_support::HarnessOptions;

constexpr const char* kClick = "button.ogg";
constexpr const char* kLight = "light1.ogg";

// The cast of a null scene pointer gives null as well, so a null result is how the tests see that
// the scene has been removed.
game::ChooseMenu* choice(Harness& h) {
  return dynamic_cast<game::ChooseMenu*>(h.rt().scenes().find("choose_menu"));
}

// Walks from the menu to the choice by its start button. A failed ASSERT here returns only from
// this helper, so a test that calls it from its own body still runs on. Clearing the recorded
// audio calls last makes the later sound counts start at zero, without the sounds of getting here.
void open_choice(Harness& h) {
  settle(h);
  menu_test::tap(h, "button_start");
  settle(h, 700);
  ASSERT_EQ(h.scene(), "choose_menu");
  h.rt().audio().clear_calls();
}

// Builds numbered object names: n("lamp_light_", 2) gives "lamp_light_2".
std::string n(const char* name, int i) { return name + std::to_string(i); }

void touch_character(Harness& h, int i) { menu_test::tap(h, n("character_", i)); }

// Needs an object that exists, as the result of find is dereferenced at once. For a part that may
// be absent, test find itself.
bool shown(Harness& h, const std::string& name) { return h.find(name)->isVisible; }

// The layer that holds character i's group now.
std::string layer_of(Harness& h, int i) { return h.find(n("character_group_", i))->parent()->name; }

// Every test of this fixture gets its own game, already on the choice. When the ASSERT in
// open_choice fails inside SetUp, GoogleTest skips the test body.
struct ChoiceFixture : testing::Test {
  Harness h;
  void SetUp() override { open_choice(h); }
};

TEST_F(ChoiceFixture, NothingIsSelectedOnEntry) {
  EXPECT_EQ(choice(h)->selected, 0);
  EXPECT_FALSE(shown(h, "next_button"));
  EXPECT_TRUE(shown(h, "home_button"));
  EXPECT_FALSE(shown(h, "overlay"));
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(shown(h, n("lamp_shadow_", i)));
    EXPECT_FALSE(shown(h, n("lamp_light_", i)));
    EXPECT_EQ(layer_of(h, i), "pics_back");
    EXPECT_DOUBLE_EQ(h.find(n("character_", i))->xScale, 0.9);
  }
  // Next cannot be pressed before a choice: a tap where it would be does nothing.
  const auto next = h.find("next_button");
  h.tap(next->x, next->y);
  settle(h);
  EXPECT_EQ(h.scene(), "choose_menu");
  EXPECT_EQ(plays(h, kClick), 0);
}

TEST_F(ChoiceFixture, SelectionLightsTheCharacterAndDimsTheStageOnce) {
  touch_character(h, 1);
  EXPECT_EQ(choice(h)->selected, 1);
  EXPECT_EQ(h.app().choosen_character_id, 1);
  EXPECT_TRUE(shown(h, "lamp_light_1"));
  EXPECT_FALSE(shown(h, "lamp_shadow_1"));
  EXPECT_EQ(layer_of(h, 1), "pics_front");
  EXPECT_TRUE(shown(h, "next_button"));
  EXPECT_EQ(plays(h, kLight), 1);
  EXPECT_TRUE(shown(h, "overlay"));
  // Straight after the touch the overlay is visible but still fading in; 400 ms later it has
  // reached its final 0.12.
  EXPECT_LT(h.find("overlay")->alpha, 0.12);
  h.advance(400);
  EXPECT_DOUBLE_EQ(h.find("overlay")->alpha, 0.12);

  // A lower-row character takes the light and the front; the overlay stays as it is.
  touch_character(h, 3);
  // Checked before any further advance of the clock: after a wait, a restarted fade could have
  // reached 0.12 again and would go unnoticed.
  EXPECT_DOUBLE_EQ(h.find("overlay")->alpha, 0.12) << "no second fade";
  EXPECT_EQ(choice(h)->selected, 3);
  EXPECT_EQ(h.app().choosen_character_id, 3);
  EXPECT_TRUE(shown(h, "lamp_light_3"));
  EXPECT_FALSE(shown(h, "lamp_light_1"));
  EXPECT_TRUE(shown(h, "lamp_shadow_1"));
  EXPECT_EQ(layer_of(h, 3), "pics_front");
  for (int i : {1, 2, 4}) EXPECT_EQ(layer_of(h, i), "pics_back") << i;
  // Children are drawn in order, so the last one lies on top. Character 1 went to pics_front and
  // must come back as the last child of pics_back.
  auto back = h.find("character_group_1")->parent_ptr();
  EXPECT_EQ(back->children().back(), h.find("character_group_1")) << "back at the front of pics_back";
  EXPECT_EQ(plays(h, kLight), 2);
  EXPECT_EQ(plays(h, kClick), 0);
}

TEST_F(ChoiceFixture, SecondTouchOnTheChosenCharacterOpensTheSalon) {
  touch_character(h, 2);
  touch_character(h, 2);
  EXPECT_EQ(plays(h, kClick), 1);
  EXPECT_EQ(plays(h, kLight), 1) << "the second touch clicks instead of lighting";
  // The listeners go as soon as the choice is confirmed, which is why the third touch below adds
  // no click.
  EXPECT_FALSE(h.find("character_2")->has_touch_listeners());
  touch_character(h, 2);  // during the fade: nothing
  EXPECT_EQ(plays(h, kClick), 1);
  settle(h);
  EXPECT_EQ(h.scene(), "game");
  EXPECT_EQ(choice(h), nullptr) << "hidden, the choice is removed";
  EXPECT_EQ(h.app().choosen_character_id, 2);
}

// One pair of presses. The first button alone decides the final scene: next_then_home ends in the
// salon, home_then_next in the menu.
struct LeaveCase {
  const char* name;
  const char* first;   // the button pressed
  const char* second;  // pressed again during the fade
  const char* scene;   // where the game ends up
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LeaveCase. Failures then print the case's name instead of the struct's raw bytes.
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class ChoiceLeavesOnce : public testing::TestWithParam<LeaveCase> {};

TEST_P(ChoiceLeavesOnce, ASecondPressDuringTheFadeChangesNothing) {
  const LeaveCase& c = GetParam();
  Harness h;
  open_choice(h);
  // The next button is hidden until a character is selected, so the cases that press it need this
  // touch first.
  touch_character(h, 4);
  menu_test::tap(h, c.first);
  menu_test::tap(h, c.second);
  settle(h, 1000);
  EXPECT_EQ(h.scene(), c.scene);
  EXPECT_EQ(plays(h, kClick), 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ChoiceLeavesOnce,
                         testing::Values(LeaveCase{"next_twice", "next_button", "next_button", "game"},
                                         LeaveCase{"next_then_home", "next_button", "home_button", "game"},
                                         LeaveCase{"home_then_next", "home_button", "next_button", "menu"},
                                         LeaveCase{"home_twice", "home_button", "home_button", "menu"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Two states are compared: the id kept in the app, which outlives the scene, and the scene's own
// selected, which is 0 again on each visit. Character 2 is chosen because it differs from the
// default 4, so a reset to the default would show.
TEST(Choice, ChoiceSurvivesHomeAndTheNextVisitStartsAfresh) {
  Harness h;
  EXPECT_EQ(h.app().choosen_character_id, 4) << "the salon's default before any choice";
  open_choice(h);
  touch_character(h, 2);
  menu_test::tap(h, "home_button");
  settle(h);
  ASSERT_EQ(h.scene(), "menu");
  EXPECT_EQ(h.app().choosen_character_id, 2);

  menu_test::tap(h, "button_start");
  settle(h, 700);
  ASSERT_EQ(h.scene(), "choose_menu");
  EXPECT_EQ(choice(h)->selected, 0);
  EXPECT_FALSE(shown(h, "next_button"));
  EXPECT_FALSE(shown(h, "lamp_light_2"));
  EXPECT_EQ(h.app().choosen_character_id, 2);
}

TEST(Choice, BackKeyReturnsToTheMenu) {
  Harness h;
  open_choice(h);
  h.key("back");
  settle(h);
  EXPECT_EQ(h.scene(), "menu");
  EXPECT_EQ(choice(h), nullptr);
}

TEST(Choice, MissingPicturesLeaveTheirPartsOut) {
  // The built resources linked file by file, without character 2's picture and the lamps' light and
  // shadow (both sizes of each).
  namespace fs = std::filesystem;
  // Declared before the harness and so destroyed after it: the linked files exist for as long as
  // the game runs.
  testing_support::TempDir dir;
  const fs::path from = SALON_TEST_RESOURCE_DIR, res = dir.path() / "res";
  // Paths relative to the resource root, to compare with the relative names in the walk below.
  // Three stems with two suffixes give six entries, such as images/izbira/c2_selection-hd.png.
  std::set<fs::path> missing;
  for (const char* stem : {"c2_selection", "lamp_light", "lamp_shadow"})
    for (const char* suffix : {".png", "-hd.png"})
      missing.insert(fs::path("images/izbira") / (stem + std::string(suffix)));
  // The iterator visits a directory before its contents, so a subdirectory is there by the time
  // links are put into it.
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path name = fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(res / name);
    } else if (!missing.contains(name)) {
      // A symlink stores its target as written, and a relative one would be resolved from the
      // link's own folder, so the resource directory has to be an absolute path.
      fs::create_symlink(entry.path(), res / name);
    }
  }
  HarnessOptions o;
  o.resources = res;
  Harness h(o);
  open_choice(h);
  EXPECT_FALSE(h.find("character_2"));
  EXPECT_FALSE(h.find("lamp_light_1"));
  EXPECT_TRUE(h.find("lamp_2"));

  // Selecting 1 and then 3 runs both lighting and unlighting with no light or shadow pictures to
  // switch; the selection must still move.
  touch_character(h, 1);
  EXPECT_EQ(choice(h)->selected, 1);
  EXPECT_TRUE(shown(h, "next_button"));
  touch_character(h, 3);
  EXPECT_EQ(choice(h)->selected, 3);
  touch_character(h, 3);
  settle(h);
  EXPECT_EQ(h.scene(), "game");
  EXPECT_EQ(h.app().choosen_character_id, 3);
}

struct LayoutCase {
  const char* name;
  const char* target;
  int width, height;  // device pixels
  double mid_line;
  // With the 50 of banner room the buttons move by all of it, the middle line by half: 262.5 + 25
  // = 287.5.
  double banner;  // the banner room added to the buttons' y
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ChoiceLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ChoiceLayout, MidLineAndButtons) {
  const LayoutCase& c = GetParam();
  HarnessOptions o;
  o.target = c.target;
  o.screenWidth = c.width;
  o.screenHeight = c.height;
  Harness h(o);
  open_choice(h);
  const auto& screen = h.rt().screen();
  // With a screen origin of 0 this is 45, or 95 with the banner room.
  const double button_y = 45 + screen.screenOriginY + c.banner;
  EXPECT_DOUBLE_EQ(h.find("home_button")->y, button_y);
  EXPECT_DOUBLE_EQ(h.find("next_button")->y, button_y);
  EXPECT_DOUBLE_EQ(h.find("home_button")->x, screen.screenOriginX + 35);
  // Mirrors the home button: 35 in from the right edge, as that one is 35 in from the left.
  EXPECT_DOUBLE_EQ(h.find("next_button")->x, 320 - screen.screenOriginX - 35);
  // The rows hang on the middle line: at 262.5 the upper characters sit at 177.5 and the lower
  // ones at 362.5; at 287.5 they sit at 202.5 and 387.5.
  EXPECT_DOUBLE_EQ(h.find("character_1")->y, c.mid_line - 85);
  EXPECT_DOUBLE_EQ(h.find("character_2")->y, c.mid_line - 85);
  EXPECT_DOUBLE_EQ(h.find("character_3")->y, c.mid_line + 100);
  EXPECT_DOUBLE_EQ(h.find("character_4")->x, 160 + 72);
  EXPECT_DOUBLE_EQ(h.find("lamp_1")->y, c.mid_line - 95);
}

// The tall and wide screens keep the middle line of the phone with the same target, so only the
// buttons follow the screen's origin. The play case expects the same numbers as the targets
// without ads.
INSTANTIATE_TEST_SUITE_P(
    Screens, ChoiceLayout,
    testing::Values(LayoutCase{"no_ads_phone", "amazon", 640, 960, 262.5, 0},
                    LayoutCase{"no_ads_tall", "amazon", 640, 1600, 262.5, 0},
                    LayoutCase{"no_ads_wide", "windows", 1280, 960, 262.5, 0},
                    LayoutCase{"ads_without_banner_room", "play", 640, 1600, 262.5, 0},
                    LayoutCase{"ads_with_banner_room", "itunes", 640, 960, 287.5, 50},
                    LayoutCase{"ads_with_banner_room_tall", "itunes", 640, 1600, 287.5, 50}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
