// Start-up, the design area and the back key, on the real game headless.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/console.hpp"
#include "app/lib_overlay.hpp"
#include "app/main.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/particles.hpp"
#include "engine/scenes.hpp"
#include "tests/support/harness.hpp"

namespace {

using testing_support::Harness;
using testing_support::HarnessOptions;

// Only the pixel size is set; the remaining options keep the harness defaults.
HarnessOptions screen(int w, int h) {
  HarnessOptions o;
  o.screenWidth = w;
  o.screenHeight = h;
  return o;
}

// Asks the harness for the bars by name, so the result is how many exist: 0 when the content
// reaches the screen's edges, 2 when one axis has space left over.
int bars(Harness& h) {
  int n = 0;
  for (const char* name : {"bar_left", "bar_right", "bar_top", "bar_bottom"}) n += h.find(name) ? 1 : 0;
  return n;
}

// A block per screen shape, so that one game is torn down before the next is built. The design
// area is 320x480 units, and the origin may move out by at most 20 units sideways and 45 upwards;
// what is visible beyond that is left to the bars.
TEST(DesignArea, OriginIsClampedAndBarsCoverTheRest) {
  {
    Harness h(screen(320, 480));
    EXPECT_EQ(h.rt().screen().screenOriginX, 0);
    EXPECT_EQ(h.rt().screen().screenOriginY, 0);
    EXPECT_EQ(bars(h), 0);
  }
  {
    // 360x570 pixels: the content fills the width; the visible height is less than the design height.
    Harness h(screen(360, 570));
    EXPECT_EQ(h.rt().screen().screenOriginX, 0);
    // The scale is 360 / 320 = 1.125, so 570 pixels show about 506.67 units. Half of the 26.67
    // surplus puts the origin near -13.33, still inside the 45 unit limit, so no bar is needed.
    EXPECT_NEAR(h.rt().screen().screenOriginY, -(570 / 1.125 - 480) / 2, 1e-9);
    EXPECT_EQ(bars(h), 0);
  }
  {
    // Wider: 640x480 content units visible.
    Harness h(screen(1280, 960));
    // The real edge lies at -(640 - 320) / 2 = -160, but the design origin stops at -20. Each side
    // bar therefore covers the 140 units between the two.
    EXPECT_EQ(h.rt().screen().screenOriginX, -20);
    EXPECT_EQ(h.rt().screen().realOriginX, -160);
    // An assertion rather than an expectation, because the lines below dereference the bars that
    // were found.
    ASSERT_EQ(bars(h), 2);
    auto left = h.find("bar_left"), right = h.find("bar_right");
    EXPECT_DOUBLE_EQ(left->width, 140);
    EXPECT_DOUBLE_EQ(left->contentBounds().xMax, -20);
    EXPECT_DOUBLE_EQ(right->contentBounds().xMin, 340);
    EXPECT_DOUBLE_EQ(right->contentBounds().xMax, 480);
  }
  {
    // Taller: 320x800 content units visible.
    Harness h(screen(640, 1600));
    // 800 visible units leave 160 above the design area. The origin stops at -45, so the top bar
    // is 160 - 45 = 115 units high and the bottom one begins at 480 + 45 = 525.
    EXPECT_EQ(h.rt().screen().screenOriginY, -45);
    ASSERT_EQ(bars(h), 2);
    auto top = h.find("bar_top"), bottom = h.find("bar_bottom");
    EXPECT_DOUBLE_EQ(top->contentBounds().yMax, -45);
    EXPECT_DOUBLE_EQ(top->height, 115);
    EXPECT_DOUBLE_EQ(bottom->contentBounds().yMin, 525);
  }
}

TEST(DesignArea, BarsStayAboveTheScenes) {
  Harness h(screen(1280, 960));
  h.frames(30);
  auto& stage = h.rt().stage();
  // A larger stage index is drawn later, so the bar must come after the root that holds the
  // scenes, or scene content reaching past the design area would cover it.
  const int bar = stage.index_of(h.find("bar_left").get());
  const int scenes = stage.index_of(&h.rt().scenes().root());
  EXPECT_GT(bar, scenes);
}

// Keeps error lines only; ordinary console output is dropped, so a test can search for one message
// without sorting the rest.
struct RecordingConsole : app::Console {
  std::vector<std::string> errors;
  void add_text(const std::string& text, bool error) override {
    if (error) errors.push_back(text);
  }
};

TEST(Startup, ErrorsAfterTheHandlerIsInstalledReachIt) {
  // The first reading of the system clock (stamping the session's first run) fails.
  bool broke = false;
  HarnessOptions o;
  o.debug = true;
  // The harness must not start the game itself: the console has to be in place before app::main
  // runs and the clock fails.
  o.start = false;
  o.configure = [&broke](engine::RuntimeConfig& c) {
    c.systemTime = [&broke]() -> double {
      if (!broke) {
        // The flag goes up before the throw, so one reading fails and the later ones return a
        // fixed time. It also proves that the clock was read at all.
        broke = true;
        throw std::runtime_error("clock broke");
      }
      return 1'800'000'000;
    };
  };
  Harness h(o);
  RecordingConsole console;
  h.app().console = &console;  // the handler writes a debug build's errors here
  EXPECT_NO_THROW(app::main(h.app(), app::StartOptions{"play", true}));
  EXPECT_TRUE(broke);
  EXPECT_NE(std::find(console.errors.begin(), console.errors.end(), "clock broke"), console.errors.end());
}

// Pipes without a writer in place of the session record and the analytics log: start-up must go on
// (an ordinary open of either waits for ever), the record counts as missing and is made anew, and the
// log is left alone.
TEST(Startup, PipesInPlaceOfStateFilesNeverHoldItUp) {
  testing_support::TempDir documents;
  for (const char* name : {"session.dat", "analytics.log"})
    ASSERT_EQ(::mkfifo((documents.path() / name).c_str(), 0600), 0);
  HarnessOptions o;
  o.documents = documents.path();
  // The start-up runs in a child process, so the alarm's signal kills only that child and counts
  // as a failed exit. _Exit skips destructors, which leaves the directory for the parent to
  // inspect. Status 3 means the game started but the session did not have its sound on.
  EXPECT_EXIT(
      {
        ::alarm(30);  // a start-up that hangs dies here
        Harness h(o);
        std::_Exit(h.app().session.sound == true ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(documents.path() / "session.dat"));
  // Reading the status does not open the pipe, so this check cannot block.
  EXPECT_EQ(std::filesystem::status(documents.path() / "analytics.log").type(), std::filesystem::file_type::fifo);
}

TEST(Startup, BannerNamesBuildAndTarget) {
  Harness h;
  // The build is taken from the device, so the expected banner follows the harness's build value.
  EXPECT_EQ(app::start_banner(h.app()), "Xxxxxxxxxxxxx Tressimo 1.15.p - " + h.rt().device().build + " xxxxxxxxxxxxxX");
  EXPECT_EQ(h.app().effect_next, engine::SceneEffect::Fade);
  EXPECT_EQ(h.app().effect_time, 300);
  EXPECT_TRUE(h.rt().particles().auto_updating());
  h.frames(30);
  EXPECT_EQ(h.scene(), "menu");
}

struct KeyCase {
  const char* name;
  const char* platform;
  bool simulator;
  const char* scene;  // where the key is pressed
  const char* key;
  bool blocked;
  // True means the key was consumed, false that it was passed on, and nullopt that the handler
  // gave no answer, as while keys are blocked.
  std::optional<bool> result;
  const char* scene_after;
  bool loading = false;  // the loading text is up
};

TEST(BackKey, Rules) {
  // The order of the fields matters: blocked, result, scene afterwards, then the optional loading
  // flag. In the last two rows the key is consumed although the scene stays.
  const KeyCase cases[] = {
      {"menu stays", "Android", false, "menu", "back", false, true, "menu"},
      {"choice goes to menu", "Android", false, "choose_menu", "back", false, true, "menu"},
      {"game goes to menu", "WinPhone", false, "game", "back", false, true, "menu"},
      {"iPhone has no back key", "iPhone OS", false, "game", "back", false, false, "game"},
      {"other keys pass", "Android", false, "game", "a", false, false, "game"},
      {"q is back in the simulator", "iPhone OS", true, "game", "q", false, true, "menu"},
      {"q is nothing on a device", "Android", false, "game", "q", false, false, "game"},
      {"blocked by a creative", "Android", false, "game", "back", true, std::nullopt, "game"},
      {"waits for the loading text", "Android", false, "game", "back", false, true, "game", true},
      {"q waits for it too", "iPhone OS", true, "choose_menu", "q", false, true, "choose_menu", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HarnessOptions o;
    o.platform = c.platform;
    o.simulator = c.simulator;
    Harness h(o);
    h.frames(30);
    // The game reaches the menu by itself within the first 30 frames, so only other scenes need a
    // change. The 400 ms wait outlasts the 300 ms fade.
    if (std::string(c.scene) != "menu") {
      h.rt().scenes().goto_scene(c.scene, engine::SceneEffect::Fade, 300);
      h.advance(400);
    }
    ASSERT_EQ(h.scene(), c.scene);
    h.app().KEY_EVENT_BLOCKED = c.blocked;
    if (c.loading) h.app().utils->show_loading(true);
    const auto down = app::on_key(h.app(), {engine::KeyPhase::Down, c.key});
    EXPECT_EQ(down, c.result);
    // The "up" phase is consumed without action.
    EXPECT_EQ(app::on_key(h.app(), {engine::KeyPhase::Up, c.key}), c.result);
    // Long enough for a 300 ms change of scene to finish, so an unwanted change would show up as
    // well as a missing one.
    h.advance(400);
    EXPECT_EQ(h.scene(), c.scene_after);
  }
}

TEST(LoadingText, ShowsOneCentredTextOnTopAndRemovesIt) {
  Harness h(screen(640, 1200));
  h.frames(30);
  app::Utils& utils = *h.app().utils;
  ASSERT_EQ(utils.loading_img, nullptr);
  utils.show_loading(true);
  // A shared copy keeps the old text object in memory after its removal. It can then still be
  // asked whether it is live, and its address cannot be reused, which makes the later comparison
  // of pointers meaningful.
  const auto first = utils.loading_img;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), "Loading...");
  EXPECT_EQ(first->x, h.rt().screen().contentCenterX);
  EXPECT_EQ(first->y, h.rt().screen().contentCenterY);
  auto& stage = h.rt().stage();
  EXPECT_EQ(first->parent(), &stage);
  // Stage positions count from 1, so the index of the topmost child equals the number of children.
  EXPECT_EQ(stage.index_of(first.get()), stage.numChildren()) << "above everything shown so far";

  utils.show_loading(true);  // again: the old text makes way for the new one
  EXPECT_FALSE(first->is_live());
  ASSERT_NE(utils.loading_img, nullptr);
  EXPECT_NE(utils.loading_img, first);

  const auto second = utils.loading_img;
  utils.show_loading(false);
  EXPECT_EQ(utils.loading_img, nullptr);
  EXPECT_FALSE(second->is_live());
  utils.show_loading(false);  // nothing to remove
  EXPECT_EQ(utils.loading_img, nullptr);
}

// The scene is created by a factory and owned by the scene manager, so it reports presses through
// a counter that belongs to the test.
class BackHandlerScene : public engine::Scene {
 public:
  int* calls;
  explicit BackHandlerScene(int* c) : calls(c) {}
  bool has_back_handler() const override { return true; }
  void onBackButtonPressed() override { ++*calls; }
};

TEST(BackKey, SceneWithItsOwnHandlerDecides) {
  Harness h;
  int calls = 0;
  h.rt().scenes().register_scene("own", [&] { return std::make_unique<BackHandlerScene>(&calls); });
  h.rt().scenes().goto_scene("own", engine::SceneEffect::Fade, 300);
  h.advance(400);
  h.key("back");
  h.advance(400);
  EXPECT_EQ(calls, 1);
  // The scene stays because its handler takes the place of the usual return to the menu.
  EXPECT_EQ(h.scene(), "own");
}

}  // namespace
