// What the AdMob adapter adds to the contract: its backend per store, the argument forms of its
// plugin and of the native library, serving through the simulated network, and its test panel.
#include <gtest/gtest.h>

#include "engine/runtime.hpp"
#include "lib_ads/lib_ads_admob.hpp"
#include "lib_ads/lib_pimvel_win.hpp"
#include "native/ad_plugins.hpp"
#include "tests/lib_ads/adapter_contract.hpp"

namespace {

using ads::lib_ads_admob;
using ads_test::Game;
using ads_test::GameOptions;

// Turns recorded calls into text, so that one comparison checks names, arguments, quoting and
// order together.
std::vector<std::string> texts(const std::vector<native::PluginCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.text());
  return out;
}

// A game of `store`, its unit events, and the adapter loaded in it.
struct AdmobGame {
  // The listeners are added before the adapter exists, so nothing it sends from its construction
  // on is missed. They capture `this`, so the object has to stay where it was built.
  explicit AdmobGame(GameOptions options) : game(std::move(options)) {
    for (const char* name : {"interstitial_event", "video_event", "banner_event"})
      game.rt().events().add(name, [this](const engine::Value& e) {
        // Joins unit, action and, where the event carries one, the success flag: a preload reads
        // "interstitial_event preload true", while a display has no flag and reads
        // "interstitial_event displayed".
        sent.push_back(e["name"].asString() + " " + e["action"].asString() +
                       (e.isMember("success") ? e["success"].asBool() ? " true" : " false" : ""));
      });
    // The manager stays unstarted: it would load an adapter of its own, and the test drives this one.
    game.ads().autoinit_timer.cancel();
    // Built on the manager's own utils, so a test can set consent through game.ads().utils and the
    // adapter works with the same object.
    admob = std::make_unique<lib_ads_admob>(game.app(), game.ads().utils);
  }
  // Empties the list as it returns it, so each check sees what was sent since the last one.
  // plugin_calls() and host_calls() do not clear: they return the whole record, and tests compare
  // sizes or a copy taken earlier.
  std::vector<std::string> take() { return std::exchange(sent, {}); }
  std::vector<std::string> plugin_calls() {
    auto* plugin = admob->plugin();
    return plugin ? texts(plugin->calls()) : std::vector<std::string>{};
  }
  // Reads the library through the global pimvelLib, where it may be absent; an empty list then
  // means that no native call was possible.
  std::vector<std::string> host_calls() {
    auto* lib = game.app().pimvelLib.library;
    return lib ? texts(lib->calls()) : std::vector<std::string>{};
  }
  // Taps the centre of the object's bounds on the stage. A failed ASSERT leaves this helper but
  // not the test, so the checks after a missed tap still run and may fail as well.
  void tap(const std::string& name) {
    auto object = game.harness().find(name);
    ASSERT_TRUE(object) << name;
    const auto b = object->contentBounds();
    game.harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }

  // Declared before the adapter and so destroyed after it: the adapter was built from this game's
  // app and utils.
  Game game;
  std::unique_ptr<lib_ads_admob> admob;
  std::vector<std::string> sent;
};

// Without an alignment yAlign stays unset, and the adapter is then expected to send "top" for a
// banner.
ads::hook unit(const char* pid, std::optional<std::string> align = {}) {
  ads::hook h;
  h.pid = pid;
  if (align) h.par["yAlign"] = *align;
  return h;
}

void no_enterprise(app::Settings& s) { s.orvaneEnterprise = false; }

// The enterprise setting decides for the plugin on itunes, play and amazon. Without it play falls
// back to the native library, while itunes has no backend left. Windows gets the bridge even with
// the setting on.
TEST(AdmobAdapter, ChoosesItsBackendByStore) {
  const struct {
    const char* store;
    bool enterprise;
    const char* backend;  // "plugin", "host", "bridge" or "none"
  } cases[] = {
      {"itunes", true, "plugin"}, {"itunes", false, "none"}, {"play", true, "plugin"},
      {"amazon", true, "plugin"}, {"play", false, "host"},   {"windows", true, "bridge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.store) + (c.enterprise ? " enterprise" : ""));
    AdmobGame g(GameOptions().store(c.store).with_settings([&](app::Settings& s) { s.orvaneEnterprise = c.enterprise; }));
    const std::string backend(c.backend);
    EXPECT_EQ(g.admob->plugin() != nullptr, backend == "plugin");
    EXPECT_EQ(g.game.app().pimvelLib.bridge != nullptr, backend == "bridge");
    if (backend == "plugin") {
      // Sent while the adapter is constructed, before any init, so it is the first entry in the
      // plugin's record throughout these tests.
      EXPECT_EQ(g.plugin_calls(), std::vector<std::string>{"SetDebugMode(true)"});
    }
    // Loading without an init must be harmless for each backend. The plugin then has 2 calls,
    // SetDebugMode and the load, the native library has 1, and with the bridge or no backend both
    // records stay empty.
    g.admob->load_interstitial(unit("u/1"));
    const bool host = backend == "host";
    EXPECT_EQ(g.host_calls().size(), host ? 1u : 0u);
    EXPECT_EQ(g.plugin_calls().size(), backend == "plugin" ? 2u : 0u);
  }
}

TEST(AdmobAdapter, ThePluginGetsTheSettingsUnchangedInItsOrder) {
  AdmobGame g(GameOptions().store("itunes").with_settings([](app::Settings& s) {
    s.ads_test_mode = true;
    s.dff = true;
    // With no orientation in the settings the banner calls below must still name one, and
    // "portrait" is expected.
    s.orientation.clear();
  }));
  engine::Value params(Json::objectValue);
  params["sid"] = "app~1";
  // Consent is set before init, so that the start and the loads after it see the same value.
  g.game.ads().utils.gdpr_consent = true;
  g.admob->init(params);
  g.admob->load_interstitial(unit("u/1"));
  g.admob->load_banner(unit("u/2"));
  g.admob->load_banner(unit("u/3", "bottom"));
  g.admob->load_rewarded_video(unit("u/4"));
  g.admob->hide_banner();
  g.admob->show_banner();
  const auto calls = g.plugin_calls();
  // SetDebugMode, init and set_test_devices come first, then the six calls made after init: 9 in
  // all. The exact count is asserted first because the indexing below relies on it.
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[1], "init(\"app~1\", true, false)");
  // A prefix check: that a device list is sent is part of the contract here, its content is not.
  EXPECT_EQ(calls[2].rfind("set_test_devices([", 0), 0u) << calls[2];
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 3, calls.end()),
            (std::vector<std::string>{"load_interstitial(\"u/1\", true, true, true)",
                                      "load_banner(\"u/2\", true, true, true, \"top\", \"portrait\")",
                                      "load_banner(\"u/3\", true, true, true, \"bottom\", \"portrait\")",
                                      "load_video(\"u/4\", true, true, true)", "hide_banner()", "show_banner()"}));
}

// The native library takes one command with positional arguments, so an unset flag has to keep its
// place. Child direction off is null in the interstitial command but "no" in the banner command;
// switched on, both send "child_directed".
TEST(AdmobAdapter, TheNativeLibraryGetsItsCommandTexts) {
  const struct {
    bool test_mode, child, dff;
    const char* interstitial;
    const char* banner;
  } cases[] = {
      {false, false, false, R"(Admob("load_interstitial", "u/1", "production", null, null))",
       R"(Admob("load_banner", "u/2", "production", "no", null, null, "top"))"},
      {true, true, true, R"(Admob("load_interstitial", "u/1", "test", "child_directed", "dff"))",
       R"(Admob("load_banner", "u/2", "test", "child_directed", "dff", null, "top"))"},
  };
  for (const auto& c : cases) {
    AdmobGame g(GameOptions().with_settings([&](app::Settings& s) {
      no_enterprise(s);
      s.ads_test_mode = c.test_mode;
      s.child_directed = c.child;
      s.dff = c.dff;
    }));
    g.admob->init(engine::Value(Json::objectValue));
    EXPECT_TRUE(g.host_calls().empty()) << "the native library gets no start command";
    g.admob->load_interstitial(unit("u/1"));
    g.admob->load_banner(unit("u/2"));
    EXPECT_EQ(g.host_calls(), (std::vector<std::string>{c.interstitial, c.banner}));
  }
}

TEST(AdmobAdapter, ServesAnInterstitialThroughThePluginUntilThePlayerClosesIt) {
  AdmobGame g(GameOptions().store("itunes"));
  g.admob->init(engine::Value(Json::objectValue));
  g.admob->load_interstitial(unit("u/1"));
  g.game.advance(400);
  EXPECT_EQ(g.take(), std::vector<std::string>{"interstitial_event preload true"});
  // One load pays for one show. The second show at the end, made without a new load, must produce
  // no event, so a caller has to load again after a close.
  g.admob->show_interstitial(unit("u/1"));
  g.game.advance(100);
  EXPECT_EQ(g.take(), std::vector<std::string>{"interstitial_event displayed"});
  EXPECT_TRUE(g.game.harness().find("test_ad_creative"));
  g.game.advance(2100);
  g.tap("test_ad_close");
  EXPECT_EQ(g.take(), std::vector<std::string>{"interstitial_event closed"});
  g.admob->show_interstitial(unit("u/1"));
  g.game.advance(100);
  EXPECT_TRUE(g.take().empty()) << "shown once per load";
}

TEST(AdmobAdapter, ServesARewardedVideoThroughTheNativeLibrary) {
  AdmobGame g(GameOptions().with_settings(no_enterprise));
  g.admob->init(engine::Value(Json::objectValue));
  // Set to true beforehand, so the false read after the load proves that the load clears it. An
  // old answer would otherwise pass for the new video's readiness.
  g.admob->rewarded_video_preloaded = true;
  g.admob->load_rewarded_video(unit("u/4"));
  EXPECT_FALSE(g.admob->is_rewarded_video_ready()) << "cleared before the load";
  g.game.advance(400);
  EXPECT_EQ(g.take(), std::vector<std::string>{"video_event preload true"});
  EXPECT_TRUE(g.admob->is_rewarded_video_ready());
  g.admob->show_rewarded_video(unit("u/4"));
  // Lets the video run before it is closed, so the end is reported with success true. Both events
  // are read together, which checks their order as well.
  g.game.advance(5100);
  g.tap("test_ad_close");
  EXPECT_EQ(g.take(), (std::vector<std::string>{"video_event displayed", "video_event playback_ended true"}));
}

TEST(AdmobAdapter, ResumeRefreshesReadinessFromTheBackend) {
  AdmobGame g(GameOptions().store("itunes"));
  g.admob->init(engine::Value(Json::objectValue));
  g.admob->load_rewarded_video(unit("u/4"));
  g.game.advance(400);
  // Forgets the known answer while the backend still holds the loaded video. The resume has to ask
  // the backend again, and readiness stays false until the reply arrives in a later frame.
  g.admob->rewarded_video_preloaded.reset();
  g.admob->onSystemEvent("applicationResume");
  EXPECT_FALSE(g.admob->is_rewarded_video_ready()) << "the answer comes later";
  g.game.advance(20);
  EXPECT_TRUE(g.admob->is_rewarded_video_ready());
}

TEST(AdmobAdapter, WithoutAHookItDoesNothingButPrint) {
  AdmobGame g(GameOptions().store("itunes"));
  g.admob->init(engine::Value(Json::objectValue));
  // Init has already left calls in the record, so the test compares with this copy instead of
  // expecting an empty list.
  const auto before = g.plugin_calls();
  g.game.log.clear();
  g.admob->load_interstitial(nullptr);
  g.admob->load_banner(nullptr);
  g.admob->load_rewarded_video(nullptr);
  EXPECT_EQ(g.plugin_calls(), before);
  // Checked in two pieces because the text between the parentheses is not part of what is tested.
  EXPECT_TRUE(g.game.logged("LIB_ADS_ADMOB ("));
  EXPECT_TRUE(g.game.logged("): load_banner"));
  EXPECT_FALSE(g.game.logged("banner_load"));
}

// The global `pimvelLib` on the host-library path: absent, without "Admob", and with it.
TEST(AdmobAdapter, AsksTheGlobalLibraryOnlyWhenItOffersAdmob) {
  const struct {
    const char* label;
    bool present;
    bool offers_admob;
  } cases[] = {{"absent", false, false}, {"without Admob", true, false}, {"present", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    native::PluginConfig config = native::PluginConfig::defaults();
    if (!c.offers_admob) config.pimvel_lib.missing = {"Admob"};
    AdmobGame g(GameOptions().with_settings(no_enterprise).before_load([&](testing_support::Harness& h) {
      // The plugins are replaced before the game loads, so the adapter is constructed with this
      // configuration. The global is then emptied and filled again just for the rows where the
      // library is present.
      h.app().plugins = std::make_unique<native::Plugins>(h.rt(), "play", h.rt().device(), config);
      h.app().pimvelLib = {};
      if (c.present) h.app().pimvelLib.library = h.app().plugins->pimvelLib();
    }));
    g.admob->init(engine::Value(Json::objectValue));
    g.admob->load_interstitial(unit("u/1"));
    g.admob->show_interstitial(unit("u/1"));
    g.game.advance(400);
    // Taken from the plugins and not from the global, so the "absent" row can also prove that the
    // library got no call.
    auto* lib = g.game.app().plugins->pimvelLib();
    ASSERT_TRUE(lib);
    // The load and the show both reach the library, since there is no start command. The show
    // comes before the load has answered, so the preload is reported but no display.
    EXPECT_EQ(lib->calls().size(), c.offers_admob ? 2u : 0u);
    EXPECT_EQ(g.take(), c.offers_admob ? std::vector<std::string>{"interstitial_event preload true"}
                                       : std::vector<std::string>{});
  }
}

TEST(AdmobAdapter, TheTestPanelLaysOutItsButtonsAndDrivesTheAdapter) {
  AdmobGame g(GameOptions().store("itunes"));
  auto panel = g.admob->test(10, 20);
  ASSERT_TRUE(panel);
  // The panel has to be on the stage before its buttons can be found by label and tapped.
  g.game.rt().stage().insert(panel);
  EXPECT_EQ(panel->x, 10);
  EXPECT_EQ(panel->y, 20);
  // Positions are relative to the panel, so its place at (10, 20) does not enter them. Buttons of
  // a group are 25 apart and groups 50: 65 to 90 is within the banner group, 90 to 140 leads to
  // the interstitials.
  const struct {
    const char* label;
    double y;
  } layout[] = {{"Init", 15},           {"Show banner", 65},      {"Hide banner", 90},
                {"Load interstitial", 140}, {"Show interstitial", 165}, {"Load Rewarded", 215},
                {"Show Rewarded", 240},  {"Rewarded Ready", 265},   {"Set Test Devices", 315},
                {"List Test Devices", 340}, {"Clear Test Devices", 365}};
  ASSERT_EQ(panel->numChildren(), static_cast<int>(std::size(layout)));
  for (const auto& b : layout) {
    auto button = g.game.harness().find(b.label);
    ASSERT_TRUE(button) << b.label;
    EXPECT_EQ(button->x, 75) << b.label;
    EXPECT_EQ(button->y, b.y) << b.label;
  }
  g.tap("Init");
  g.tap("Load interstitial");
  g.tap("Clear Test Devices");
  // The last two taps are the last two calls, so they are read from the end. Init is searched for
  // instead, because a start sends more than one call.
  const auto calls = g.plugin_calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 2], "load_interstitial(\"ca-app-pub-0000000000000001/3000000001\", true, true, false)");
  EXPECT_EQ(calls.back(), "set_test_devices([])");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "init(\"ca-app-pub-0000000000000001~1000000002\", false, false)"),
            calls.end());
}

// Amazon does have a plugin, so the silence comes from the panel: without ids for this store its
// buttons must send nothing, not even a request with an empty id.
TEST(AdmobAdapter, ThePanelOfAStoreWithoutParametersLoadsNothing) {
  AdmobGame g(GameOptions().store("amazon"));
  auto panel = g.admob->test();
  g.game.rt().stage().insert(panel);
  const auto before = g.plugin_calls();
  g.tap("Load interstitial");
  g.tap("Show banner");
  EXPECT_EQ(g.plugin_calls(), before);
}

}  // namespace
