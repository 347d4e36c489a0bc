// What the SuperAwesome adapter adds to the contract: how it configures its plugin at the start, the
// placement each call names, the records its network words differently, and the built-in "play"
// entries served through the manager.
#include <gtest/gtest.h>

#include <algorithm>

#include "lib_ads/lib_ads_superawesome.hpp"
#include "tests/lib_ads/plugin_adapter_game.hpp"

namespace {

using adapter_test::plugin_adapter_game;
using adapter_test::plugin_case;
using Game = plugin_adapter_game<ads::lib_ads_superawesome>;

Game superawesome(const char* store, std::function<void(app::Settings&)> settings = nullptr) {
  return Game(plugin_case<ads::lib_ads_superawesome>("superawesome", "SuperawesomeEvent", store, std::move(settings)));
}

// Only `pid` is filled in, since it is the one id this adapter passes to its plugin.
ads::hook placement(const char* pid) {
  ads::hook h;
  h.pid = pid;
  return h;
}

TEST(SuperawesomeAdapter, StartsItsPluginInTestAndParentalGateModes) {
  const struct {
    // An unset gate behaves like false: set_parental_gate_mode is left out entirely and not called
    // with false. The test mode, in contrast, is sent to the plugin with either value.
    std::optional<bool> parental_gate;
    bool test_mode;
    std::vector<std::string> calls;
  } cases[] = {
      {true, true, {"init()", "set_test_mode(true)", "set_parental_gate_mode(true)"}},
      {false, false, {"init()", "set_test_mode(false)"}},
      {std::nullopt, false, {"init()", "set_test_mode(false)"}},
  };
  for (const auto& c : cases) {
    Game g = superawesome("itunes", [&](app::Settings& s) {
      s.parental_gate = c.parental_gate;
      s.ads_test_mode = c.test_mode;
    });
    g.take_calls();
    g.adapter().init(engine::Value(Json::objectValue));
    // The second start must add nothing, so the expected calls list each setup call once.
    g.adapter().init(engine::Value(Json::objectValue));
    EXPECT_EQ(g.take_calls(), c.calls);
  }
}

TEST(SuperawesomeAdapter, EachPlacementIsLoadedShownAndAskedForOnItsOwn) {
  Game g = superawesome("play");
  g.adapter().init(engine::Value(Json::objectValue));
  g.take_calls();
  g.g.take_analytics();
  // Each kind of load gets a placement of its own, so a call that named the wrong one would show
  // up in the recorded arguments.
  g.adapter().load_rewarded_video(placement("30001"));
  g.adapter().load_video(placement("30002"));
  g.adapter().load_interstitial(placement("30003"));
  g.advance(1000);
  EXPECT_TRUE(g.adapter().is_rewarded_video_ready(placement("30001")));
  // This placement is loaded, but as a skippable video, and that does not make it ready as a
  // rewarded one.
  EXPECT_FALSE(g.adapter().is_rewarded_video_ready(placement("30002")));
  // The show asks the plugin first, and on a "no" it writes the log line and stops. It still
  // counts as "rewarded_show" in analytics, though no show_video call is made.
  g.adapter().show_rewarded_video(placement("30002"));
  EXPECT_TRUE(g.g.game.logged("Rewarded not ready 30002"));
  // A skippable video is shown without a readiness question. Of the three is_video_loaded calls
  // below, two come from the direct questions and the third from the refused rewarded show.
  g.adapter().show_video(placement("30002"));
  EXPECT_EQ(g.take_calls(), (std::vector<std::string>{
                                R"(load_video("30001"))", R"(load_skippable_video("30002"))",
                                R"(load_interstitial("30003"))", R"(is_video_loaded("30001"))",
                                R"(is_video_loaded("30002"))", R"(is_video_loaded("30002"))",
                                R"(show_skippable_video("30002"))"}));
  // Skippable videos count as interstitials.
  EXPECT_EQ(g.g.take_analytics(),
            (std::vector<std::string>{"rewarded_load", "interstitial_load", "interstitial_load", "rewarded_loaded",
                                      "interstitial_loaded", "interstitial_loaded", "rewarded_show",
                                      "interstitial_show"}));
  // The displayed record arrives only after the clock moves, so the events are read after this
  // short wait.
  g.advance(100);
  EXPECT_EQ(g.take(), (std::vector<std::string>{"video_event preload true", "interstitial_event preload true",
                                                "interstitial_event preload true", "interstitial_event displayed"}));
}

TEST(SuperawesomeAdapter, IgnoresOpenedInterstitialsAndAbortedVideos) {
  Game g = superawesome("play");
  // The adapter has to be started first. Otherwise the empty results below could simply mean that
  // nobody was listening.
  g.adapter().init(engine::Value(Json::objectValue));
  g.g.take_analytics();
  g.g.feed("interstitial", "opened");
  g.g.feed("rewardedVideo", "show_video_aborted");
  // Banner records are passed over too, so a loaded banner gives neither an event nor an analytics
  // entry.
  g.g.feed("banner", "loaded");
  EXPECT_TRUE(g.take().empty());
  EXPECT_TRUE(g.g.take_analytics().empty());
}

TEST(SuperawesomeAdapter, ThePanelStartsAtTheTop) {
  Game g = superawesome("play");
  auto panel = g.adapter().test(0, 40);
  // The children are read by index from 1, so an empty panel must end the test here.
  ASSERT_GT(panel->numChildren(), 0);
  EXPECT_EQ(panel->y, 40);
  // Positions of the buttons are relative to the panel: the offset of 40 moves the panel itself,
  // and its first button stays at 0.
  EXPECT_EQ(panel->child(1)->y, 0);
  EXPECT_EQ(panel->child(2)->y, 50) << "a double step before the next group";
}

// The built-in "play" settings reach this adapter through their "superawesome2" entries: with every
// other network failing, the manager's interstitial loop loads SuperAwesome's interstitial placement.
TEST(SuperawesomeAdapter, ServesTheBuiltInPlayEntriesThroughTheManager) {
  // The networks are configured before the library loads, so that even the manager's first
  // requests meet the failing ones.
  ads_test::Game game(ads_test::GameOptions().store("play").before_load([](testing_support::Harness& h) {
    for (const native::PluginInfo& info : native::ad_plugin_family()) {
      // SuperAwesome's own network keeps its default configuration, while the others get a fill
      // rate of 0.
      if (info.network == "superawesome") continue;
      native::NetworkConfig never_fills;
      never_fills.fill_rate = 0;
      h.app().plugins->ad_network().configure(std::string(info.network), never_fills);
    }
  }));
  game.start();
  // The manager's loop has to work through the failing networks before it gets here, hence the
  // long run of 30 simulated seconds.
  game.advance(30000);
  auto* plugin = dynamic_cast<native::AdPlugin*>(game.app().plugins->require("plugin.pimvel.lib_ads.superawesome"));
  ASSERT_TRUE(plugin);
  std::vector<std::string> calls;
  for (const auto& c : plugin->calls()) calls.push_back(c.text());
  // The calls are searched and not compared as a whole list, since the manager decides what else
  // is called and when.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "init()"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), R"(load_interstitial("36927"))"), calls.end());
}

}  // namespace
