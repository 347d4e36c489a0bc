/*
 * Drives scene changes and compares the order of handler calls with an expected log. The fixture
 * registers a factory under four names; the scenes they build write their calls to one shared log
 * and then run the hook set for their name. A test sets its hooks, calls start_at to settle on a
 * scene with an empty log, asks for a change and moves the virtual clock through the fade. A 300
 * ms fade has two halves of 150 ms, old view out and then new view in, and the "did" calls follow
 * it.
 */
#include "engine/scenes.hpp"
#include "engine/timers.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "headless.hpp"

namespace {

using engine::Phase;
using engine::phase_name;
using Log = std::vector<std::string>;

// Writes every handler call to the shared log and runs the test's hooks for its name.
class RecordingScene : public engine::Scene {
 public:
  // Keyed by scene name and looked up at each call, so a test may add a hook after the scenes are
  // registered. Names without a hook are only logged.
  struct Hooks {
    std::map<std::string, std::function<void(Phase)>> hide, show;
    std::map<std::string, std::function<void()>> create;
  };
  RecordingScene(Log& log, Hooks& hooks) : log_(log), hooks_(hooks) {}
  void create() override {
    // Logged before the hook runs, so a hook that throws or asks for another change still leaves
    // its entry in the right place.
    log_.push_back(name + ":create");
    if (auto it = hooks_.create.find(name); it != hooks_.create.end()) it->second();
  }
  void show(Phase phase) override {
    log_.push_back(name + ":show " + phase_name(phase));
    if (auto it = hooks_.show.find(name); it != hooks_.show.end()) it->second(phase);
  }
  void hide(Phase phase) override {
    log_.push_back(name + ":hide " + phase_name(phase));
    if (auto it = hooks_.hide.find(name); it != hooks_.hide.end()) it->second(phase);
  }
  void destroy() override { log_.push_back(name + ":destroy"); }

 private:
  Log& log_;
  Hooks& hooks_;
};

struct ScenesTest : ::testing::Test {
  engine_test::Headless rt;
  Log log;
  RecordingScene::Hooks hooks;
  // Bound to the runtime's own manager, so rt has to stay declared above it: members are
  // initialized in declaration order.
  engine::SceneManager& scenes = rt->scenes();
  ScenesTest() {
    // Registering stores a factory and makes no scene. The scene is built on its first visit, so
    // find gives null for a name not yet visited.
    for (const char* name : {"menu", "choose_menu", "game", "extra"})
      scenes.register_scene(name, [this] { return std::make_unique<RecordingScene>(log, hooks); });
  }
  // Shows `name` with an immediate change and forgets the log so far.
  void start_at(const std::string& name) {
    // A change without effect or duration finishes inside this call, "did" handlers included, so
    // clearing the log loses nothing that would arrive later.
    scenes.goto_scene(name, engine::SceneEffect::None, 0);
    log.clear();
  }
  double alpha_of(const std::string& name) { return scenes.find(name)->view->alpha; }
};

TEST_F(ScenesTest, ChangeRunsHideWillCreateShowWillFadeHideDidShowDid) {
  start_at("menu");
  scenes.goto_scene("choose_menu", engine::SceneEffect::Fade, 300);
  // These three handlers run inside goto_scene itself. Current already names the new scene from
  // here on, although the change is still under way.
  EXPECT_EQ(log, (Log{"menu:hide will", "choose_menu:create", "choose_menu:show will"}));
  EXPECT_EQ(scenes.current_name(), "choose_menu");
  EXPECT_TRUE(scenes.changing());
  // 250 ms is 15 frames, short of the 300 ms fade; the 100 ms below carry it past the end.
  rt->advance(250);
  EXPECT_EQ(log.size(), 3u);  // the fade is still running
  rt->advance(100);
  EXPECT_EQ(log, (Log{"menu:hide will", "choose_menu:create", "choose_menu:show will", "menu:hide did",
                      "choose_menu:show did"}));
  EXPECT_FALSE(scenes.changing());
  EXPECT_EQ(scenes.current()->name, "choose_menu");
}

TEST_F(ScenesTest, FadeTakesTheOldViewOutThenTheNewOneIn) {
  start_at("menu");
  const auto old_view = scenes.find("menu")->view;
  scenes.goto_scene("game", engine::SceneEffect::Fade, 300);
  const auto new_view = scenes.find("game")->view;
  // Both views live in the manager's root, the new one on top.
  EXPECT_EQ(scenes.root().index_of(old_view.get()), 1);
  // Child indexes count from 1 at the bottom.
  EXPECT_EQ(scenes.root().index_of(new_view.get()), 2);
  EXPECT_EQ(new_view->alpha, 0);
  // Whole frames make this 83.3 ms, so a linear fade would stand at 1 - 83.3/150 = 0.44. The wide
  // limits leave room for that rounding.
  rt->advance(75);  // half-way through the first half
  EXPECT_GT(old_view->alpha, 0.3);
  EXPECT_LT(old_view->alpha, 0.6);
  EXPECT_EQ(new_view->alpha, 0);
  // Six more frames reach 183.3 ms, 33.3 ms into the second half: about 0.22 for a linear fade.
  rt->advance(100);  // into the second half
  EXPECT_EQ(old_view->alpha, 0);
  EXPECT_GT(new_view->alpha, 0);
  EXPECT_LT(new_view->alpha, 0.5);
  rt->advance(150);
  EXPECT_EQ(new_view->alpha, 1);
  EXPECT_FALSE(old_view->isVisible);  // hidden, and ready for the next visit
  EXPECT_EQ(old_view->alpha, 1);
}

TEST_F(ScenesTest, SceneRemovingItselfOnHideDidIsDestroyedAndMadeAgainNextVisit) {
  hooks.hide["menu"] = [this](Phase phase) {
    // Only the "did" phase removes it; at "will" the view is still needed for the fade.
    if (phase == Phase::Did) scenes.remove_scene("menu");
  };
  start_at("menu");
  // A weak pointer, because a shared one held here would keep the view alive and defeat the check
  // further down.
  const std::weak_ptr<engine::Group> old_view = scenes.find("menu")->view;
  scenes.goto_scene("game", engine::SceneEffect::Fade, 300);
  rt->advance(400);
  // The removal takes effect as soon as the hook's handler is done, so destroy comes before the
  // new scene's "did".
  EXPECT_EQ(log, (Log{"menu:hide will", "game:create", "game:show will", "menu:hide did", "menu:destroy",
                      "game:show did"}));
  EXPECT_EQ(scenes.find("menu"), nullptr);
  EXPECT_TRUE(old_view.expired());  // released once the frame that removed it ended
  EXPECT_EQ(scenes.root().numChildren(), 1);

  log.clear();
  scenes.goto_scene("menu", engine::SceneEffect::Fade, 300);
  rt->advance(400);
  // The factory outlives the scene it made, so a later visit builds a new one and runs create
  // again.
  EXPECT_EQ(log, (Log{"game:hide will", "menu:create", "menu:show will", "game:hide did", "menu:show did"}));
}

TEST_F(ScenesTest, SceneKeptWhenNotRemovedIsShownAgainWithoutCreate) {
  start_at("menu");
  scenes.goto_scene("game", engine::SceneEffect::None, 0);
  log.clear();
  scenes.goto_scene("menu", engine::SceneEffect::Fade, 300);
  rt->advance(400);
  // No create entry: the hidden scene object and its view are used again, along with any state
  // they hold.
  EXPECT_EQ(log, (Log{"game:hide will", "menu:show will", "game:hide did", "menu:show did"}));
  EXPECT_TRUE(scenes.find("menu")->view->isVisible);
  EXPECT_EQ(scenes.root().index_of(scenes.find("menu")->view.get()), 2);  // back on top
}

TEST_F(ScenesTest, ChangeAskedForDuringAChangeWaitsAndOnlyTheNewestIsKept) {
  start_at("menu");
  scenes.goto_scene("choose_menu", engine::SceneEffect::Fade, 300);
  rt->advance(100);
  scenes.goto_scene("extra", engine::SceneEffect::Fade, 300);  // replaced by the next request
  // There is one waiting place, not a queue, so this request overwrites "extra", which is then
  // neither created nor shown.
  scenes.goto_scene("game", engine::SceneEffect::Fade, 300);
  EXPECT_EQ(scenes.current_name(), "choose_menu");
  // 350 ms in total: the first fade ends at 300 and the waiting change starts by itself, without a
  // further call.
  rt->advance(250);
  EXPECT_EQ(log, (Log{"menu:hide will", "choose_menu:create", "choose_menu:show will", "menu:hide did",
                      "choose_menu:show did", "choose_menu:hide will", "game:create", "game:show will"}));
  rt->advance(400);
  EXPECT_EQ(log.back(), "game:show did");
  EXPECT_EQ(scenes.current_name(), "game");
  EXPECT_EQ(scenes.find("extra"), nullptr);
}

TEST_F(ScenesTest, ChangeAskedForFromAHandlerWaitsForTheChangeToEnd) {
  hooks.show["choose_menu"] = [this](Phase phase) {
    // Asked for while the outer goto_scene is still on the stack. Starting at once would hide this
    // scene before its own "show did".
    if (phase == Phase::Will) scenes.goto_scene("game", engine::SceneEffect::None, 0);
  };
  start_at("menu");
  scenes.goto_scene("choose_menu", engine::SceneEffect::None, 0);
  // Both changes are immediate, so the whole chain has run by the time the outer call returns,
  // with no frame in between.
  EXPECT_EQ(log, (Log{"menu:hide will", "choose_menu:create", "choose_menu:show will", "menu:hide did",
                      "choose_menu:show did", "choose_menu:hide will", "game:create", "game:show will",
                      "choose_menu:hide did", "game:show did"}));
}

TEST_F(ScenesTest, RemovingTheFadingSceneWaitsUntilItsHideDid) {
  start_at("menu");
  scenes.goto_scene("game", engine::SceneEffect::Fade, 300);
  rt->advance(50);
  scenes.remove_scene("menu");  // from elsewhere, mid-fade
  // The request is noted but the scene stays, since the fade still uses its view and its "hide
  // did" is still owed.
  EXPECT_NE(scenes.find("menu"), nullptr);
  rt->advance(400);
  EXPECT_EQ(log, (Log{"menu:hide will", "game:create", "game:show will", "menu:hide did", "menu:destroy",
                      "game:show did"}));
  EXPECT_EQ(scenes.find("menu"), nullptr);
}

TEST_F(ScenesTest, TheShownSceneCannotBeRemovedAndUnknownScenesAreRefused) {
  start_at("menu");
  scenes.remove_scene("menu");
  // Removing the shown scene or a name never made is ignored without an error, unlike going to an
  // unknown name, which throws.
  scenes.remove_scene("never-made");
  EXPECT_NE(scenes.find("menu"), nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_THROW(scenes.goto_scene("nowhere"), std::invalid_argument);
  // The name is refused before the change begins, so the manager keeps its scene and can take the
  // next request.
  EXPECT_EQ(scenes.current_name(), "menu");
  EXPECT_FALSE(scenes.changing());
}

TEST_F(ScenesTest, OutsideHideListenersRunAfterTheScenesOwnHandler) {
  start_at("menu");
  // These listeners belong to the scene object, so they can be added only once it exists; start_at
  // has made it.
  scenes.find("menu")->hide_listeners.push_back([this](Phase phase) { log.push_back(std::string("listener ") + phase_name(phase)); });
  scenes.goto_scene("game", engine::SceneEffect::None, 0);
  EXPECT_EQ(log, (Log{"menu:hide will", "listener will", "game:create", "game:show will", "menu:hide did",
                      "listener did", "game:show did"}));
}

TEST_F(ScenesTest, FailingHandlerIsReportedAndTheChangeStillCompletes) {
  std::vector<std::string> errors;
  rt->set_error_handler([&](const std::string& message, const std::string&) {
    errors.push_back(message);
    return true;
  });
  // The error is caught around the one handler, so the "show" handlers still run on a scene whose
  // create stopped half-way.
  hooks.create["game"] = [] { throw std::runtime_error("create failed"); };
  start_at("menu");
  scenes.goto_scene("game", engine::SceneEffect::Fade, 300);
  rt->advance(400);
  EXPECT_EQ(errors, (std::vector<std::string>{"create failed"}));
  EXPECT_EQ(log.back(), "game:show did");
  EXPECT_FALSE(scenes.changing());
}

// The end of a change must not depend on the views' transitions completing. If it did, a removed
// view or a cancelled fade would leave changing() true and block later requests.
TEST_F(ScenesTest, ChangeEndsWhateverHappensToTheViewsDuringTheFade) {
  struct Case {
    const char* what;
    double at_ms;  // into the 300 ms fade: the first half ends at 150
    const char* view;
    bool remove;   // remove the view; otherwise cancel its transitions
  };
  const Case cases[] = {
      {"old view removed in the first half", 50, "menu", true},
      {"old view's transitions cancelled in the first half", 50, "menu", false},
      {"new view removed in the first half", 50, "game", true},
      {"new view's transitions cancelled in the first half", 50, "game", false},
      {"old view removed in the second half", 220, "menu", true},
      {"old view's transitions cancelled in the second half", 220, "menu", false},
      {"new view removed in the second half", 220, "game", true},
      {"new view's transitions cancelled in the second half", 220, "game", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_at("menu");
    scenes.goto_scene("game", engine::SceneEffect::Fade, 300);
    rt->advance(c.at_ms);
    ASSERT_TRUE(scenes.changing());
    // Holding the pointer keeps the view alive after removeSelf has taken it out of the root.
    const auto view = scenes.find(c.view)->view;
    if (c.remove)
      view->removeSelf();
    else
      rt->transitions().cancel_all_of(view.get());
    // Brings the total to 320 ms or slightly more: for 50 ms this is 270, one frame or so past the
    // fade's normal end.
    rt->advance(300 - c.at_ms + 20);
    EXPECT_FALSE(scenes.changing());
    EXPECT_EQ(log, (Log{"menu:hide will", "game:create", "game:show will", "menu:hide did", "game:show did"}));
    // A cancelled fade must still leave the new scene fully visible and not stuck at a partial
    // alpha. Removed views are left out of this check.
    if (!c.remove) {
      EXPECT_EQ(alpha_of("game"), 1);
    }
    // Later changes are not held up.
    scenes.goto_scene("extra", engine::SceneEffect::Fade, 300);
    rt->advance(320);
    EXPECT_EQ(scenes.current_name(), "extra");
    EXPECT_FALSE(scenes.changing());
    // Possible now that "extra" is shown. It makes the next round build both scenes again, with
    // views in the root and the "game:create" entry its log expects.
    scenes.remove_scene("menu");
    scenes.remove_scene("game");
  }
}

}  // namespace
