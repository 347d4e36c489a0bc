// What the Chartboost and Fyber adapters add to the contract: Chartboost's start with both ids, its
// answered-at-once rewarded failure where nothing can load one, its show answer and its panel's SDK
// logging; Fyber's backend per store, its start on both paths, its banner and a failed show that
// counts as closed.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads_chartboost.hpp"
#include "lib_ads/lib_ads_fyber.hpp"
#include "tests/lib_ads/network_game.hpp"

namespace {

using adapter_test::network_game;
using ads_test::GameOptions;

// The adapters run here against a fake game: each test builds a network_game around one adapter,
// calls the adapter directly and compares what came out. Calls that reached the native side are
// read through plugin_calls or host_calls, and events that reached the game through take, which
// hands back just those since the last take. Most outcomes arrive only once the game's clock is
// advanced, so init, load, advance and take have to come in that order. The options pick the store
// and the enterprise setting, which decide the path an adapter uses. A null id leaves its key out
// of the start parameters altogether.
engine::Value app_ids(const char* pid, const char* sid) {
  engine::Value params(Json::objectValue);
  if (pid) params["pid"] = pid;
  if (sid) params["sid"] = sid;
  return params;
}

void no_enterprise(app::Settings& s) { s.orvaneEnterprise = false; }

// With the signature missing the adapter still marks itself initialized, yet the plugin sees no
// init call, only the debug switch. With both ids, init is the last call the plugin records.
TEST(ChartboostAdapter, StartsOnlyWithTheAppIdAndSignature) {
  network_game<ads::lib_ads_chartboost> g(GameOptions(), "chartboost");
  g.adapter->init(app_ids("app", nullptr));
  EXPECT_EQ(g.plugin_calls(), std::vector<std::string>{"SetDebugMode(true)"});
  EXPECT_TRUE(g.adapter->initialized.value_or(false));
  network_game<ads::lib_ads_chartboost> both(GameOptions(), "chartboost");
  both.adapter->init(app_ids("app", "signature"));
  EXPECT_EQ(both.plugin_calls().back(), R"(init("app", "signature"))");
}

TEST(ChartboostAdapter, WithoutARewardedLoadTheFailureComesBeforeTheLoadReturns) {
  const struct {
    const char* label;
    // An empty function doubles as the mark of the plugin case, which the loop tests to decide
    // whether to take load_video away.
    std::function<void(app::Settings&)> settings;
  } cases[] = {{"native library", no_enterprise}, {"plugin without load_video", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    network_game<ads::lib_ads_chartboost> g(GameOptions().with_settings(c.settings), "chartboost");
    if (!c.settings) {
      native::NetworkConfig lacking;
      lacking.missing = {"load_video"};
      // The plugin has to lose load_video before init, so that the adapter starts and loads
      // against a plugin that already lacks it.
      g.game.app().plugins->ad_network().configure("chartboost", lacking);
    }
    g.adapter->init(app_ids(nullptr, nullptr));
    g.adapter->load_rewarded_video();
    // The clock is not advanced between the load and this take, so the event can only have been
    // sent from within load_rewarded_video itself.
    EXPECT_EQ(g.take(), std::vector<std::string>{"video_event preload false"});
  }
}

TEST(ChartboostAdapter, AnInterstitialShowSaysWhetherItAskedForOne) {
  network_game<ads::lib_ads_chartboost> g(GameOptions().with_settings(no_enterprise), "chartboost");
  g.adapter->init(app_ids(nullptr, nullptr));
  // Nothing has been loaded yet, so the show is refused: it returns false and leaves a log line
  // for it.
  EXPECT_FALSE(g.adapter->show_interstitial());
  EXPECT_TRUE(g.game.logged("show_interstitial false"));
  g.adapter->load_interstitial();
  // The load is answered after a delay; without this step the preload event would not be there to
  // take and the show below would come too early.
  g.game.advance(400);
  EXPECT_EQ(g.take(), std::vector<std::string>{"interstitial_event preload true"});
  EXPECT_TRUE(g.adapter->show_interstitial());
  EXPECT_EQ(g.host_calls().back(), R"(Chartboost("show"))");
  // The show's return value says only that one was asked for. The displayed event follows once
  // time has passed.
  g.game.advance(100);
  EXPECT_EQ(g.take(), std::vector<std::string>{"interstitial_event displayed"});
}

TEST(ChartboostAdapter, ThePanelFlipsSdkLoggingOnThePluginOnly) {
  network_game<ads::lib_ads_chartboost> g(GameOptions().store("itunes"), "chartboost");
  // The panel has to be on the stage before its buttons can be tapped by their label.
  g.game.rt().stage().insert(g.adapter->test());
  g.tap("SDK logging");
  g.tap("SDK logging");
  const auto calls = g.plugin_calls();
  // Only the last two calls are compared, because the plugin also records calls from before the
  // taps. The first tap turns logging on and the second turns it off.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"SetSDKLogging(true)", "SetSDKLogging(false)"}));
  network_game<ads::lib_ads_chartboost> host(GameOptions().with_settings(no_enterprise), "chartboost");
  host.game.rt().stage().insert(host.adapter->test());
  host.tap("SDK logging");
  // Without the plugin the tap does not even set the flag: it stays unset, which is different from
  // false.
  EXPECT_FALSE(host.adapter->sdk_logging.has_value());
}

TEST(FyberAdapter, ChoosesItsBackendByStore) {
  const struct {
    const char* store;
    bool enterprise;
    // Each check in the loop holds in both directions, so "none" also proves that no plugin,
    // library or bridge is present.
    const char* backend;  // "plugin", "library", "bridge" or "none"
  } cases[] = {{"play", true, "plugin"}, {"itunes", true, "library"}, {"windows", true, "bridge"},
               {"itunes", false, "none"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    network_game<ads::lib_ads_fyber> g(
        GameOptions().store(c.store).with_settings([&](app::Settings& s) { s.orvaneEnterprise = c.enterprise; }),
        "fyber");
    const std::string backend(c.backend);
    EXPECT_EQ(g.adapter->plugin() != nullptr, backend == "plugin");
    // Android's native side provides the library at start; iOS gets it only by Fyber's loading it.
    EXPECT_EQ(g.game.app().pimvelLib.offering("Fyber") != nullptr, backend == "library" || c.store == std::string("play"));
    EXPECT_EQ(g.game.app().pimvelLib.bridge != nullptr, backend == "bridge");
  }
}

TEST(FyberAdapter, StartsAndPlacesItsBannerOnEitherPath) {
  network_game<ads::lib_ads_fyber> plugin(GameOptions(), "fyber");
  network_game<ads::lib_ads_fyber> library(GameOptions().store("itunes"), "fyber");
  for (auto* g : {&plugin, &library}) {
    g->adapter->init(app_ids("10731", "key"));
    // Without a hook the banner goes to the top. The second load passes yAlign and goes to the
    // bottom.
    g->adapter->load_banner();
    ads::hook bottom;
    bottom.par["yAlign"] = "bottom";
    g->adapter->load_banner(bottom);
    g->adapter->destroy_banner(ads::hook{});
    g->game.advance(400);
  }
  const auto calls = plugin.plugin_calls();
  // The first recorded call is skipped, since it comes before the init that this list starts with.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()),
            (std::vector<std::string>{R"(init("10731", "key"))", R"(load_banner("top", "portrait"))",
                                      R"(load_banner("bottom", "portrait"))", "destroy_banner()"}));
  EXPECT_EQ(library.host_calls(),
            (std::vector<std::string>{R"(Fyber("init", "10731", "key"))", R"(Fyber("create_banner", "top", "portrait"))",
                                      R"(Fyber("create_banner", "bottom", "portrait"))", R"(Fyber("destroy_banner"))"}));
  // Both loads still report a shown banner, although destroy_banner was called before the clock
  // moved.
  EXPECT_EQ(library.take(), (std::vector<std::string>{"banner_event show true", "banner_event show true"}));
}

TEST(FyberAdapter, AFailedInterstitialShowCountsAsClosed) {
  network_game<ads::lib_ads_fyber> g(GameOptions(), "fyber");
  g.adapter->init(app_ids(nullptr, nullptr));
  // No load comes first, so this show has nothing to present. The game hears closed, the event
  // that ends an interstitial, rather than a failure.
  g.adapter->show_interstitial();
  g.game.advance(100);
  EXPECT_EQ(g.take(), std::vector<std::string>{"interstitial_event closed"});
}

TEST(FyberAdapter, ARewardedShowClearsReadinessWhetherOrNotOneWasLoaded) {
  network_game<ads::lib_ads_fyber> g(GameOptions(), "fyber");
  g.adapter->init(app_ids(nullptr, nullptr));
  g.adapter->load_rewarded_video();
  g.game.advance(400);
  EXPECT_TRUE(g.adapter->is_rewarded_video_ready());
  g.adapter->show_rewarded_video();
  // Readiness drops as soon as the show is called, before the video reports anything, so a second
  // show can't be offered meanwhile.
  EXPECT_FALSE(g.adapter->is_rewarded_video_ready());
  g.game.advance(5100);
  // The reward comes from closing the test ad after it has played: playback_ended is true here,
  // and false below where no ad was loaded.
  g.tap("test_ad_close");
  EXPECT_EQ(g.take(), (std::vector<std::string>{"video_event preload true", "video_event displayed",
                                                "video_event playback_ended true"}));
  g.adapter->rewarded_video_preloaded = true;  // a stale flag: the next show still goes out and clears it
  g.adapter->show_rewarded_video();
  EXPECT_FALSE(g.adapter->is_rewarded_video_ready());
  g.game.advance(100);
  EXPECT_EQ(g.take(), std::vector<std::string>{"video_event playback_ended false"});
}

}  // namespace
