// What the AdColony and AppLovin adapters add to the contract: AdColony's zone list and its test mode
// around the SDK's start, zones on loads and shows; AppLovin's optional zones and its not-ready show.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads_adcolony.hpp"
#include "lib_ads/lib_ads_applovin.hpp"
#include "tests/lib_ads/network_game.hpp"

namespace {

using adapter_test::network_game;
using adapter_test::zone_hook;
using ads_test::GameOptions;

// Handed to with_settings, so it edits a copy of the build settings, which replaces the game's own
// before the plugins and the ad manager are made.
void live_ads(app::Settings& s) { s.ads_test_mode = false; }

// `sid` is an engine::Value so that a test can pass the zones either as one comma-separated text
// or as a JSON array.
engine::Value start_record(const char* pid, engine::Value sid) {
  engine::Value params(Json::objectValue);
  params["pid"] = pid;
  params["sid"] = std::move(sid);
  return params;
}

TEST(AdcolonyAdapter, StartsWithTheZonesOfATextAndSetsTheTestModeOnAndroid) {
  network_game<ads::lib_ads_adcolony> g(GameOptions().with_settings([](app::Settings& s) { s.ads_test_mode = true; }),
                                        "adcolony");
  // The text has empty pieces at its start, middle and end; only z1 and z2 may reach the plugin's
  // init.
  g.adapter->init(start_record("app1", ",z1,,z2,"));
  // The whole list is compared, so the order counts too: with the default "play" store the test
  // mode follows init at once, without the clock moving.
  EXPECT_EQ(g.plugin_calls(), (std::vector<std::string>{"SetDebugMode(true)", R"(init("app1", ["z1","z2"], false, false))",
                                                         "set_test_mode(true)"}));
  EXPECT_TRUE(g.game.logged("Convert zones to table"));
  EXPECT_EQ(ads::split_zones("a,,b,"), ads::split_zones(",a,b"));
  EXPECT_EQ(ads::split_zones(",,").size(), 0u);
}

TEST(AdcolonyAdapter, OnItunesTheTestModeWaitsForTheSdksStartReport) {
  network_game<ads::lib_ads_adcolony> g(GameOptions().store("itunes").with_settings(live_ads), "adcolony");
  engine::Value zones(Json::arrayValue);
  zones.append("z1");
  g.adapter->init(start_record("app1", zones));
  // Taken before the clock moves: two calls so far, and set_test_mode is not among them.
  const auto started = g.plugin_calls();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1], R"(init("app1", ["z1"], false, false))");
  g.game.advance(400);  // the plugin reports {type "init", status "success"}
  const auto calls = g.plugin_calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], "set_test_mode(false)");
  EXPECT_TRUE(g.take().empty()) << "the start report sends no unit event";
}

TEST(AdcolonyAdapter, LoadsAndShowsNameTheirZone) {
  network_game<ads::lib_ads_adcolony> g(GameOptions(), "adcolony");
  g.adapter->init(start_record("app1", "z1"));
  g.adapter->load_rewarded_video(zone_hook("app1", "z1"));
  g.game.advance(400);
  EXPECT_EQ(g.take(), std::vector<std::string>{"video_event preload true"});
  g.adapter->show_rewarded_video(zone_hook("app1", nullptr));
  g.game.advance(100);
  EXPECT_TRUE(g.take().empty()) << "a show without its zone shows nothing";
  // The mirror of the show above: here the app id is null and the zone is given, which is enough
  // for the ad to be displayed.
  g.adapter->show_rewarded_video(zone_hook(nullptr, "z1"));
  g.game.advance(100);
  EXPECT_EQ(g.take(), std::vector<std::string>{"video_event displayed"});
  const auto calls = g.plugin_calls();
  // The plugin takes the zone first and the app id second, the reverse of zone_hook's arguments.
  EXPECT_NE(std::find(calls.begin(), calls.end(), R"(load_video("z1", "app1"))"), calls.end());
  EXPECT_EQ(calls.back(), R"(show_video("z1"))");
}

TEST(ApplovinAdapter, LoadsNameAZoneOnlyWhenTheHookHasOne) {
  network_game<ads::lib_ads_applovin> g(GameOptions().store("itunes").with_settings(live_ads), "applovin");
  // Neither value turns up in the init call expected below, which carries just two flags.
  g.adapter->init(start_record("pre-set", "ignored"));
  g.adapter->load_interstitial();
  g.adapter->load_rewarded_video(zone_hook(nullptr, "zone-7"));
  const auto calls = g.plugin_calls();
  // The first recorded call is left out of the comparison. From init on the order is fixed, and
  // set_test_mode comes straight after init even on "itunes", where AdColony waits for a report.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()),
            (std::vector<std::string>{"init(false, false)", "set_test_mode(false)", "load_interstitial(null)",
                                      R"(load_video("zone-7"))"}));
  g.game.advance(400);
  EXPECT_EQ(g.take(), (std::vector<std::string>{"interstitial_event preload true", "video_event preload true"}));
}

TEST(ApplovinAdapter, ARewardedShowWithNothingLoadedSaysSo) {
  network_game<ads::lib_ads_applovin> g(GameOptions(), "applovin");
  g.adapter->init();
  g.adapter->show_rewarded_video();
  EXPECT_TRUE(g.game.logged("Rewarded not ready"));
  // The readiness query being the last call proves that no show call followed it.
  EXPECT_EQ(g.plugin_calls().back(), "is_video_loaded()");
}

TEST(ApplovinAdapter, ThePanelStartsAtTheTopOfItsGroup) {
  network_game<ads::lib_ads_applovin> g(GameOptions(), "applovin");
  auto panel = g.adapter->test(5, 6);
  g.game.rt().stage().insert(panel);
  // The y values are relative to the group, so the 5 and 6 given to test() don't appear in them.
  // Spacing is uneven: the fifth row listed is at 250, not 200.
  const struct {
    const char* label;
    double y;
  } layout[] = {{"Init", 0}, {"Load interstitial", 50}, {"is Interstitial Ready", 100},
                {"Load interstitial NO zone", 150}, {"is Rewarded Ready", 250}, {"Load Rewarded NO zone", 300},
                {"Test mode off", 375}};
  for (const auto& b : layout) {
    auto button = g.game.harness().find(b.label);
    // Stops the test on a missing button, before the pointer is read for its y.
    ASSERT_TRUE(button) << b.label;
    EXPECT_EQ(button->y, b.y) << b.label;
  }
  g.tap("Load interstitial NO zone");
  g.tap("Test mode on");
  const auto calls = g.plugin_calls();
  // Compares just the last two calls, those of the two taps, so earlier plugin calls don't matter.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"load_interstitial(null)", "set_test_mode(true)"}));
}

}  // namespace
