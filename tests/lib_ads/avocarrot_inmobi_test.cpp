// What the Avocarrot and InMobi adapters add to the contract: their stores, Avocarrot's readiness
// questions before each show and its banner defaults, InMobi's start with the build's SDK id and the
// GDPR request as a number, and a plugin without banner operations.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads_avocarrot.hpp"
#include "lib_ads/lib_ads_inmobi.hpp"
#include "tests/lib_ads/network_game.hpp"

namespace {

using adapter_test::network_game;
using ads_test::GameOptions;

// Leaves par empty, so whatever an adapter fills in for position or size is its own default.
ads::hook placement(const char* pid) {
  ads::hook h;
  h.pid = pid;
  return h;
}

TEST(AvocarrotAdapter, HasAPluginOnTheAndroidStoresOnly) {
  for (const char* store : {"play", "amazon", "itunes", "windows"}) {
    SCOPED_TRACE(store);
    network_game<ads::lib_ads_avocarrot> g(GameOptions().store(store), "avocarrot");
    // Compares both ways: play and amazon must have a plugin, itunes and windows must have none,
    // and the game has to come up in either case.
    EXPECT_EQ(g.adapter->plugin() != nullptr, std::string(store) == "play" || std::string(store) == "amazon");
  }
}

TEST(AvocarrotAdapter, ShowsOnlyWhatThePluginSaysIsReady) {
  network_game<ads::lib_ads_avocarrot> g(GameOptions(), "avocarrot");
  g.adapter->init(engine::Value(Json::objectValue));
  // Nothing has been loaded yet, so both shows must stop after the readiness question.
  g.adapter->show_interstitial(placement("p1"));
  g.adapter->show_rewarded_video(placement("p2"));
  auto calls = g.plugin_calls();
  // Checking the last two calls is enough to rule out a show: one made after either question would
  // push the pair out of this position.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"is_interstitial_ready()", "is_video_ready()"}));
  g.adapter->load_rewarded_video(placement("p2"));
  g.game.advance(400);
  g.adapter->show_rewarded_video(placement("p2"));
  calls = g.plugin_calls();
  // The call list keeps growing through the test, so a count of one also proves that the refused
  // show above never reached the plugin.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "show_video()"), 1);
  EXPECT_EQ(calls.back(), "show_video()");
}

TEST(AvocarrotAdapter, ABannerDefaultsToASmallOneAtTheTop) {
  network_game<ads::lib_ads_avocarrot> g(GameOptions(), "avocarrot");
  g.adapter->init(engine::Value(Json::objectValue));
  // Without a par this becomes top and small; the second hook names both values, and they replace
  // the defaults.
  g.adapter->load_banner(placement("b1"));
  ads::hook bottom = placement("b2");
  bottom.par["yAlign"] = "bottom";
  bottom.par["size"] = "large";
  g.adapter->load_banner(bottom);
  const auto calls = g.plugin_calls();
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{R"(load_banner("b1", "top", "small"))", R"(load_banner("b2", "bottom", "large"))"}));
  g.game.advance(400);
  // Both loads get their own answer, even though the second was made before the first was
  // answered.
  EXPECT_EQ(g.take(), (std::vector<std::string>{"banner_event show true", "banner_event show true"}));
}

TEST(InmobiAdapter, StartsWithTheSdkIdAndTheGdprRequestAsANumber) {
  for (const bool request : {true, false}) {
    network_game<ads::lib_ads_inmobi> g(GameOptions().store("itunes"), "inmobi");
    // Set before init, which turns it into the third argument: true gives 1 and false gives 0, not
    // a JSON boolean.
    g.game.ads().utils.gdpr_request = request;
    g.adapter->init(engine::Value(Json::objectValue));
    const std::string expected = "init(\"" + g.game.app().settings().inmobi_sdk_id + "\", false, " +
                                 (request ? "1" : "0") + ")";
    EXPECT_EQ(g.plugin_calls().back(), expected);
    EXPECT_TRUE(g.game.logged(request ? "gdpr: 1" : "gdpr: 0"));
  }
}

TEST(InmobiAdapter, WithoutAnSdkIdItStillListens) {
  // The id is emptied in the settings before the adapter starts, so init has nothing to pass to
  // the plugin.
  network_game<ads::lib_ads_inmobi> g(GameOptions().with_settings([](app::Settings& s) { s.inmobi_sdk_id.clear(); }),
                                      "inmobi");
  g.adapter->init(engine::Value(Json::objectValue));
  // The full list is compared: the debug mode is still set, but no init call may follow it.
  EXPECT_EQ(g.plugin_calls(), std::vector<std::string>{"SetDebugMode(true)"});
  g.adapter->load_interstitial(placement("i1"));
  g.game.advance(400);
  // The plugin's answer reaches the game, so the listener is registered whether or not there is an
  // SDK id.
  EXPECT_EQ(g.take(), std::vector<std::string>{"interstitial_event preload true"});
}

TEST(InmobiAdapter, APluginWithoutBannersOnlySaysSo) {
  network_game<ads::lib_ads_inmobi> g(GameOptions(), "inmobi");
  native::NetworkConfig lacking;
  lacking.missing = {"load_banner", "show_banner", "hide_banner"};
  // The operations are taken away before init, so the adapter meets the reduced plugin from its
  // start.
  g.game.app().plugins->ad_network().configure("inmobi", lacking);
  g.adapter->init(engine::Value(Json::objectValue));
  // Init has already made calls of its own, so the list is remembered here and must not grow
  // through the three banner requests.
  const auto before = g.plugin_calls();
  g.adapter->load_banner(placement("b1"));
  g.adapter->show_banner();
  g.adapter->hide_banner();
  // Gives a late answer time to arrive; none may come, so the load reports no failed show either
  // and the log lines are the only sign.
  g.game.advance(400);
  EXPECT_EQ(g.plugin_calls(), before);
  EXPECT_TRUE(g.take().empty());
  for (const char* line : {"load_banner not implemented", "show_banner not implemented", "hide_banner not implemented"})
    EXPECT_TRUE(g.game.logged(line)) << line;
}

}  // namespace
