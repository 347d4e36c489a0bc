// The main menu on the real game, headless: layout by target, the press guard, the hidden play area,
// the privacy link, the music switch and the rate dialog.
#include <gtest/gtest.h>

#include <functional>

#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/toggle.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/events.hpp"
#include "engine/scenes.hpp"
#include "engine/system.hpp"
#include "game/menu.hpp"
#include "tests/game/menu_support.hpp"

namespace {

using menu_test::centre;
using menu_test::plays;
using menu_test::settle;
using testing_support::Harness;
using testing_support::HarnessOptions;
using testing_support::TempDir;

// Each test starts the whole game in a harness, waits with settle until the menu stands, and acts
// through taps on named objects or raw touch events. Results are read from the scene name, the log
// of audio calls, open alerts, opened links and the menu's own state. A press on Play disables
// further presses, runs its bounce and only then changes the scene, which is why tests wait 700 ms
// after it. Pointers into the menu are valid until that change, since the menu is removed when
// hidden. Tests about stored state share a temporary folder between launches.
constexpr const char* kClick = "button.ogg";

// Giving two harnesses the same documents folder makes the second act as a later launch that finds
// the session of the first.
HarnessOptions on_target(const std::string& target, const std::filesystem::path& documents = {}) {
  HarnessOptions o;
  o.target = target;
  o.documents = documents;
  return o;
}

// Null once the menu has been removed, which tests use as proof of removal. Helpers that
// dereference the result, such as music_switch, need the menu to be loaded.
game::Menu* menu(Harness& h) { return dynamic_cast<game::Menu*>(h.rt().scenes().find("menu")); }

app::Toggle& music_switch(Harness& h) {
  return static_cast<app::Toggle&>(*menu(h)->root->item("button_music"));
}

// The picture the music switch shows now.
std::string switch_picture(Harness& h) {
  const app::Toggle& t = music_switch(h);
  // The switch holds two pictures and shows one of them, so a hidden "on" picture is taken to mean
  // that "off" shows.
  const auto& shown = t.on_child->isVisible ? t.on_child : t.off_child;
  return std::static_pointer_cast<engine::ImageRect>(shown)->image();
}

bool music_paused(Harness& h) { return h.rt().audio().is_paused(*h.app().sounds->channels->bgMusic); }

int bg_calls(Harness& h, engine::AudioOp op) {
  const int channel = *h.app().sounds->channels->bgMusic;
  int n = 0;
  // Adds 1 for a call that matches both the operation and the music channel, so pauses on other
  // channels do not count.
  for (const auto& c : h.rt().audio().calls()) n += c.op == op && c.channel == channel;
  return n;
}

// Leaves the menu for the choice and comes back with Home.
void visit_choice_and_return(Harness& h) {
  // The longer wait covers the press sequence that runs before the scene change. A failed ASSERT
  // in this helper leaves the helper alone; the calling test goes on.
  menu_test::tap(h, "button_start");
  settle(h, 700);
  ASSERT_EQ(h.scene(), "choose_menu");
  menu_test::tap(h, "home_button");
  settle(h);
  ASSERT_EQ(h.scene(), "menu");
}

// One row per target. A null crosspromo_txt means that no caption may exist, so absence is tested
// as strictly as presence.
struct LayoutCase {
  const char* target;
  const char* version;
  bool privacy;                // the privacy link is shown
  const char* crosspromo_txt;  // the caption: the older strip's, or the partner edition's instead of a strip
};
// The test framework finds this by argument type and prints the target name instead of the raw
// bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.target; }

class MenuLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(MenuLayout, ItemsByTarget) {
  const LayoutCase& c = GetParam();
  Harness h(on_target(c.target));
  settle(h);
  ASSERT_EQ(h.scene(), "menu");
  game::MenuRoot& root = *menu(h)->root;

  auto version = std::static_pointer_cast<engine::Text>(h.find("version"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->text(), c.version);
  // The last child of a group is drawn over the others, so being last is what puts the text in
  // front.
  EXPECT_EQ(root.group->children().back(), version) << "the version text lies in front of every layer";
  EXPECT_DOUBLE_EQ(version->contentBounds().yMax, 480);

  EXPECT_EQ(h.find("privacy") != nullptr, c.privacy);
  EXPECT_EQ(h.find("crosspromo_txt") != nullptr, c.crosspromo_txt != nullptr);
  if (c.crosspromo_txt) {
    EXPECT_EQ(std::static_pointer_cast<engine::ImageRect>(h.find("crosspromo_txt"))->image(), c.crosspromo_txt);
  }
  // The strip fills its layer, except on the partner edition, which has none.
  ASSERT_TRUE(root.layers.contains("crosspromo"));
  // Compares two conditions: the layer must be empty on this one target and filled on the others.
  // The layer itself exists in both cases.
  EXPECT_EQ(root.layers.at("crosspromo")->as_group()->numChildren() == 0, std::string(c.target) == "tarvessa");

  // The position is the same for all targets, so no target may shift the Play button.
  const engine::Point play = centre(h.find("button_start"));
  EXPECT_NEAR(play.x, 265, 1e-9);
  EXPECT_NEAR(play.y, 315, 1e-9);
  EXPECT_TRUE(root.buttons_enabled);
}

// The last argument names each case after its target, as in ItemsByTarget/itunes. Such names must
// be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, MenuLayout,
                         testing::Values(LayoutCase{"play", "1.15.p", true, nullptr},
                                         LayoutCase{"itunes", "1.15.i", true, "menu/firstscreen_download_more.png"},
                                         LayoutCase{"windows", "1.15.w", true, "menu/firstscreen_download_more.png"},
                                         LayoutCase{"tarvessa", "1.15.t", false, "menu/crosspromotion_bg_2.png"}),
                         [](const auto& test_case) { return std::string(test_case.param.target); });

TEST(Menu, PlayBouncesThenOpensTheChoiceAndTheMenuRemovesItself) {
  Harness h;
  settle(h);
  // A plain pointer that is good while the menu exists; after the settle below it must not be
  // used.
  game::MenuRoot* root = menu(h)->root.get();
  auto* start = root->item("button_start");
  EXPECT_TRUE(start->held("bounce")) << "the idle bounce runs from the first show";

  menu_test::tap(h, "button_start");
  EXPECT_FALSE(root->buttons_enabled);
  EXPECT_EQ(plays(h, kClick), 1);
  EXPECT_TRUE(start->held("transition"));
  EXPECT_TRUE(start->held("bounce")) << "the press runs beside the idle cycle";
  // At this point the click has sounded and presses are off, but the scene change has not been
  // requested yet. The bounce needs the menu on screen until it ends.
  EXPECT_FALSE(h.rt().scenes().changing()) << "the change waits for the press sequence";

  settle(h, 700);
  EXPECT_EQ(h.scene(), "choose_menu");
  EXPECT_EQ(menu(h), nullptr) << "hidden, the menu is removed";
}

// Every one of these ends in one press: one click and one trip to the choice.
struct GuardCase {
  const char* name;
  std::function<void(Harness&)> touches;
};
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class MenuPressGuard : public testing::TestWithParam<GuardCase> {};

// Clicks are counted right after the touches and again after the scene change, so a second press
// that acts late is noticed too.
TEST_P(MenuPressGuard, OnePressOnly) {
  Harness h;
  settle(h);
  GetParam().touches(h);
  EXPECT_EQ(plays(h, kClick), 1);
  settle(h, 700);
  EXPECT_EQ(h.scene(), "choose_menu");
  EXPECT_EQ(plays(h, kClick), 1);
}

void tap_logo(Harness& h) { menu_test::tap(h, "button_start_logo"); }
void tap_play(Harness& h) { menu_test::tap(h, "button_start"); }

// In play_twice the second tap comes 100 ms after the first, while the press sequence is still
// running and the button is still on screen.
INSTANTIATE_TEST_SUITE_P(
    Touches, MenuPressGuard,
    testing::Values(GuardCase{"play_twice", [](Harness& h) { tap_play(h); h.advance(100); tap_play(h); }},
                    GuardCase{"play_then_logo", [](Harness& h) { tap_play(h); tap_logo(h); }},
                    GuardCase{"logo_then_play", [](Harness& h) { tap_logo(h); tap_play(h); }},
                    GuardCase{"logo_began_moved_ended",
                              [](Harness& h) {
                                // The finger moves 5 units between down and up, giving three
                                // events on the area; one press may come of them.
                                const engine::Point p = centre(h.find("button_start_logo"));
                                h.down(p.x, p.y);
                                h.move(p.x + 5, p.y);
                                h.up(p.x + 5, p.y);
                              }}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Menu, HiddenPlayAreaActsLikePlay) {
  Harness h;
  settle(h);
  auto* start = menu(h)->root->item("button_start");
  const engine::Point logo = centre(h.find("button_start_logo"));
  // The area acts on the first phase of the touch and still returns false, so objects below it
  // receive the touch as well.
  EXPECT_FALSE(h.rt().input().dispatch_touch(engine::TouchPhase::Began, logo.x, logo.y)) << "the touch goes on below";
  h.rt().input().dispatch_touch(engine::TouchPhase::Ended, logo.x, logo.y);
  EXPECT_FALSE(menu(h)->root->buttons_enabled);
  EXPECT_TRUE(start->held("transition")) << "Play itself bounces";
  // A few frames into the bounce the Play button is larger than normal, although the touch was on
  // the logo area.
  h.frames(6);
  EXPECT_GT(start->display->xScale, 1);
  settle(h, 700);
  EXPECT_EQ(h.scene(), "choose_menu");
}

TEST(Menu, PrivacyLinkAsksThenOpensThePolicyOnYes) {
  // Answers count the buttons from 1: 1 is "No", 2 is "Yes", and 0 stands for closing the dialog
  // without a button. Each answer gets a fresh game, so links opened in one round cannot appear in
  // the next.
  for (int answer : {1, 2, 0}) {
    Harness h;
    settle(h);
    const engine::Point p = centre(h.find("privacy"));
    h.tap(p.x, p.y);
    // The dialog is examined before it is answered, because answering takes it off the list of
    // open alerts.
    const auto& open = h.rt().alerts().open();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].title, "Confirm");
    EXPECT_EQ(open[0].message, "Would you like to visit our Privacy Policy webpage?");
    EXPECT_EQ(open[0].buttons, (std::vector<std::string>{"No", "Yes"}));
    ASSERT_TRUE(h.answer(answer));
    h.frames(2);
    const auto& urls = h.rt().system().opened_urls();
    if (answer == 2) {
      EXPECT_EQ(urls, (std::vector<std::string>{"https://www.pimvel.example/privacy-policy.shtml"}));
    } else {
      EXPECT_TRUE(urls.empty()) << "answer " << answer;
    }
    EXPECT_EQ(h.scene(), "menu");
  }
}

TEST(Menu, PrivacyLinkIsInertAndPassesTouchesOnWhilePressesAreDisabled) {
  Harness h;
  settle(h);
  const engine::Point p = centre(h.find("privacy"));
  // The first half shows the normal case for comparison: with presses enabled the link claims the
  // touch and opens one dialog. That dialog is then closed, so that the list is empty before the
  // second half.
  EXPECT_TRUE(h.rt().input().dispatch_touch(engine::TouchPhase::Began, p.x, p.y));
  h.rt().input().dispatch_touch(engine::TouchPhase::Ended, p.x, p.y);
  h.frames(1);
  ASSERT_EQ(h.rt().alerts().open().size(), 1u);
  h.answer(1);
  h.frames(1);

  tap_play(h);
  ASSERT_FALSE(menu(h)->root->buttons_enabled);
  // With presses disabled by the tap on Play, both phases return false and no dialog appears, even
  // though the link is still on screen.
  EXPECT_FALSE(h.rt().input().dispatch_touch(engine::TouchPhase::Began, p.x, p.y));
  EXPECT_FALSE(h.rt().input().dispatch_touch(engine::TouchPhase::Ended, p.x, p.y));
  h.frames(2);
  EXPECT_TRUE(h.rt().alerts().open().empty());
}

TEST(Menu, PrivacyUrlIsHttpsOnTheMakersSite) {
  app::Settings s;
  // The three forms are a complete address, one with http and a closing slash, and one without a
  // scheme. All must give the same link: https in front and a single slash before the page name.
  for (const char* site : {"https://www.pimvel.example", "http://www.pimvel.example/", "www.pimvel.example"}) {
    s.appURL = site;
    EXPECT_EQ(game::privacy_policy_url(s), "https://www.pimvel.example/privacy-policy.shtml") << site;
  }
}

struct SwitchCase {
  const char* name;
  const char* session;  // the stored record; empty: none
  const char* picture;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class MenuMusicSwitch : public testing::TestWithParam<SwitchCase> {};

// The record has to be written before the harness is created, since the game reads the session
// while starting. The picture ending in 11 means music on, the one ending in 12 music off.
TEST_P(MenuMusicSwitch, FirstPictureFollowsTheSession) {
  TempDir dir;
  if (*GetParam().session) menu_test::write_file(dir.path() / "session.dat", GetParam().session);
  Harness h(on_target("play", dir.path()));
  settle(h);
  EXPECT_EQ(switch_picture(h), GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(
    Session, MenuMusicSwitch,
    testing::Values(SwitchCase{"music_on", R"({"music":true,"sound":true})", "menu/button_sound_11.png"},
                    SwitchCase{"music_off", R"({"music":false,"sound":true})", "menu/button_sound_12.png"},
                    SwitchCase{"first_launch", "", "menu/button_sound_11.png"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Menu, QuickTapsOnTheMusicSwitchToggleTheMusicOnceWithTheFinalState) {
  // The folder outlives the inner block, whose end closes the first game before the second one
  // starts on the same session.
  TempDir dir;
  {
    Harness h(on_target("play", dir.path()));
    settle(h);
    const engine::Point p = centre(music_switch(h).group);
    for (int i = 0; i < 3; ++i) h.tap(p.x, p.y);  // on -> off -> on -> off, well inside one bounce
    EXPECT_EQ(switch_picture(h), "menu/button_sound_12.png") << "the picture flips at once";
    EXPECT_EQ(plays(h, kClick), 0) << "the music waits for the bounce";
    h.advance(500);
    // Three taps flip the picture three times but lead to one action with the last state, off: one
    // click, one pause and no resume. The "on" in the middle never reaches the audio.
    EXPECT_EQ(plays(h, kClick), 1);
    EXPECT_EQ(bg_calls(h, engine::AudioOp::Pause), 1);
    EXPECT_EQ(bg_calls(h, engine::AudioOp::Resume), 0);
    EXPECT_TRUE(music_paused(h));
    EXPECT_EQ(h.app().session.music, false);
    // Unlike Play, the switch leaves presses enabled, so the rest of the menu can be used during
    // its bounce.
    EXPECT_TRUE(menu(h)->root->buttons_enabled) << "the switch is not a press";
  }
  // The next launch remembers.
  Harness again(on_target("play", dir.path()));
  settle(again);
  EXPECT_EQ(switch_picture(again), "menu/button_sound_12.png");
  EXPECT_TRUE(music_paused(again));

  const engine::Point p = centre(music_switch(again).group);
  // A single tap on the restored switch turns the music on again, in the audio and in the session,
  // so the stored "off" is a starting state and not a lock.
  again.tap(p.x, p.y);
  again.advance(500);
  EXPECT_FALSE(music_paused(again));
  EXPECT_EQ(again.app().session.music, true);
}

TEST(Menu, RateDialogNeverOnTheFirstMenuOfARunAndOfferedOnAReturn) {
  TempDir dir;
  // Installed long ago: the rate dialog is due as soon as the menu may offer it.
  menu_test::write_file(dir.path() / "session.dat", R"({"music":true,"sound":true,"first_run":1700000000})");
  Harness h(on_target("play", dir.path()));
  settle(h);
  EXPECT_TRUE(h.rt().alerts().open().empty());
  // Both the alert list and the flag are checked: on the first menu the dialog is neither open nor
  // marked to be shown.
  EXPECT_FALSE(h.app().utils->showRateDialog);

  // The dialog is offered when the menu is shown again within the same run, so the test has to
  // leave it and come back.
  visit_choice_and_return(h);
  const auto& open = h.rt().alerts().open();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].title, h.app().settings().rate_dialog_title);
}

TEST(Menu, IsRebuiltOnEveryVisit) {
  Harness h;
  settle(h);
  tap_play(h);
  settle(h, 700);
  // The first menu must be gone before Home is tapped; the menu found afterwards is then a new one
  // and not the old one shown again.
  EXPECT_EQ(menu(h), nullptr);
  menu_test::tap(h, "home_button");
  settle(h);
  ASSERT_NE(menu(h), nullptr);
  // The first menu ended with presses disabled. Enabled presses and a running idle bounce show
  // that the new one starts from its initial state.
  EXPECT_TRUE(menu(h)->root->buttons_enabled);
  EXPECT_TRUE(menu(h)->root->item("button_start")->held("bounce"));
  // And Play works again.
  tap_play(h);
  settle(h, 700);
  EXPECT_EQ(h.scene(), "choose_menu");
}

}  // namespace
