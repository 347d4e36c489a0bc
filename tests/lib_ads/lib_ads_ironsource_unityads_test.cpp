// What the ironSource and Unity Ads adapters add to the contract: ironSource's rewarded load answered
// from within the call and its start retried until it has an app key and a plugin; Unity Ads'
// placements on every call, its skippable video served in the interstitial unit, and its start.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads_ironsource.hpp"
#include "lib_ads/lib_ads_unityads.hpp"
#include "tests/lib_ads/plugin_adapter_fixture.hpp"

namespace {

using adapter_test::hook_with_ids;
using adapter_test::ids;
using strings = std::vector<std::string>;

// Runs the adapter in a play game and watches "IronsourceEvent", the runtime event its plugin
// answers through. The Unity Ads struct below does the same for itunes.
struct Ironsource : adapter_test::plugin_adapter<ads::lib_ads_ironsource> {
  explicit Ironsource(std::function<void(app::Settings&)> settings = nullptr)
      : plugin_adapter("ironsource", "IronsourceEvent", "play", std::move(settings)) {}
};
struct Unityads : adapter_test::plugin_adapter<ads::lib_ads_unityads> {
  explicit Unityads(std::function<void(app::Settings&)> settings = nullptr)
      : plugin_adapter("unityads", "UnityAdsEvent", "itunes", std::move(settings)) {}
};

// There is no load request for a rewarded video here: the adapter asks for the plugin's readiness
// and reports it at once. A caller must expect the event before load_rewarded_video returns.
TEST(Ironsource, RewardedLoadAnswersFromWithinTheCallWithThePluginsReadiness) {
  Ironsource t;
  t.adapter().init(ids("app-key"));
  t.run.take_analytics();
  const ads::hook h = hook_with_ids("rewarded_video");

  t.adapter().load_rewarded_video(h);
  EXPECT_EQ(t.run.take_analytics(), (strings{"rewarded_load", "rewarded_noads"}));
  ASSERT_EQ(t.run.events.size(), 1u) << "dispatched before the load returned";
  EXPECT_FALSE(t.run.events[0].isMember("_event"));
  EXPECT_FALSE(t.run.events[0].isMember("info"));
  // Nothing is cached right after the start, so the first load answers false. One second later the
  // same call answers true, without any other request in between.
  EXPECT_EQ(t.take_events(), strings{"video_event preload false"});

  t.run.game.advance(1000);  // the plugin caches a video by itself once started
  t.adapter().load_rewarded_video(h);
  EXPECT_EQ(t.run.take_analytics(), (strings{"rewarded_load", "rewarded_loaded"}));
  EXPECT_EQ(t.take_events(), strings{"video_event preload true"});
}

TEST(Ironsource, ShowsByPlacementOnlyWhatIsLoaded) {
  Ironsource t;
  t.adapter().init(ids("app-key"));
  const ads::hook h = hook_with_ids("interstitial");
  t.take_calls();
  t.adapter().show_interstitial(h);
  // The show asks first and stops at a negative answer, so the readiness question is the whole
  // record.
  EXPECT_EQ(t.take_calls(), strings{"is_interstitial_loaded()"}) << "nothing loaded, nothing shown";

  t.adapter().load_interstitial(h);
  t.run.game.advance(1000);
  t.adapter().show_interstitial(h);
  t.run.game.advance(100);
  t.adapter().show_rewarded_video(h);
  // The interstitial is loaded without a placement and shown with one. The rewarded show finds a
  // video although this test requested none, because the plugin caches it by itself.
  EXPECT_EQ(t.take_calls(), (strings{"load_interstitial()", "is_interstitial_loaded()",
                                     "show_interstitial(\"placement-1\")", "is_video_loaded()",
                                     "show_video(\"placement-1\")"}));
  EXPECT_EQ(t.take_events(), (strings{"interstitial_event preload true", "interstitial_event displayed"}));
}

// An attempt without a key is counted in the analytics but leaves `initialized` empty and adds no
// listener. Marking it as started would make the later init with a key do nothing.
TEST(Ironsource, StartIsRetriedUntilItHasAnAppKey) {
  Ironsource t;
  t.adapter().init(ids(std::nullopt));
  t.adapter().init(ids(std::nullopt));
  EXPECT_EQ(t.run.take_analytics(), (strings{"init", "init"}));
  EXPECT_FALSE(t.adapter().initialized.has_value());
  EXPECT_EQ(t.run.game.rt().events().count("IronsourceEvent"), 0u);
  t.adapter().init(ids("app-key"));
  // The record covers the two keyless attempts as well, so its single init shows that they did not
  // reach the plugin.
  EXPECT_EQ(t.take_calls(), (strings{"SetDebugMode(true)", "init(\"app-key\", false, false)"}));
  EXPECT_EQ(t.adapter().initialized, true);
}

// Init and load are still counted, but no "rewarded_noads" follows and no event is sent. Whoever
// waits for a preload answer gets none in such a build.
TEST(Ironsource, WithoutAPluginNothingAnswers) {
  Ironsource t(adapter_test::without_enterprise);
  EXPECT_EQ(t.adapter().plugin(), nullptr);
  t.adapter().init(ids("app-key"));
  const ads::hook h = hook_with_ids("rewarded_video");
  t.adapter().load_rewarded_video(h);
  EXPECT_TRUE(t.run.events.empty());
  EXPECT_FALSE(t.adapter().is_rewarded_video_ready(h));
  EXPECT_EQ(t.run.take_analytics(), (strings{"init", "rewarded_load"}));
}

TEST(Ironsource, TestPanelChecksTheIntegrationAndReportsReadiness) {
  Ironsource t;
  // The test panel is built without an init, so its buttons must work on an adapter that was not
  // started.
  auto panel = t.adapter().test(40, 60);
  t.run.game.rt().stage().insert(panel);
  t.take_calls();
  t.tap("Check integration");
  t.tap("Interstitial Ready");
  EXPECT_EQ(t.take_calls(), (strings{"check_integration()", "is_interstitial_loaded()"}));
  EXPECT_TRUE(t.run.game.logged("interstitial ready: false"));
}

// The game id is checked first and the plugin after it. Without an id nothing is counted, unlike
// ironSource, which counts each attempt; with an id the adapter becomes initialized even where no
// plugin exists.
TEST(Unityads, StartWaitsForAGameIdEvenWithoutAPlugin) {
  for (bool with_plugin : {true, false}) {
    SCOPED_TRACE(with_plugin);
    Unityads t(with_plugin ? nullptr : adapter_test::without_enterprise);
    t.adapter().init(ids(std::nullopt));
    EXPECT_TRUE(t.run.take_analytics().empty());
    EXPECT_FALSE(t.adapter().initialized.has_value());
    t.adapter().init(ids("game-1"));
    EXPECT_EQ(t.run.take_analytics(), strings{"init"});
    EXPECT_EQ(t.adapter().initialized, true);
    // The listener is added just when there is a plugin to send the event.
    EXPECT_EQ(t.run.game.rt().events().count("UnityAdsEvent"), with_plugin ? 1u : 0u);
    if (with_plugin) {
      // The test mode is the build's ads_test_mode, on in test builds.
      EXPECT_EQ(t.take_calls(), (strings{"SetDebugMode(true)", "init(\"game-1\", true, false, false)"}));
    }
  }
}

// The request is counted before the placement is checked, so the analytics show three entries
// while the plugin gets no call. The readiness question returns false without asking the plugin
// and adds no entry.
TEST(Unityads, AHookWithoutPlacementIsCountedButNotSent) {
  Unityads t;
  t.adapter().init(ids("game-1"));
  t.run.take_analytics();
  t.take_calls();
  const ads::hook none = adapter_test::hook_of("interstitial_video");
  t.adapter().load_video(none);
  t.adapter().load_rewarded_video(none);
  t.adapter().show_video(none);
  EXPECT_FALSE(t.adapter().is_rewarded_video_ready(none));
  EXPECT_EQ(t.run.take_analytics(), (strings{"interstitial_load", "rewarded_load", "interstitial_show"}));
  EXPECT_TRUE(t.take_calls().empty());
}

// The video has its own plugin calls, but its events go out as interstitial_event, so the manager
// handles it like any other interstitial. The placement goes with the load, the readiness check
// and the show alike.
TEST(Unityads, SkippableVideoPlaysThroughTheInterstitialUnit) {
  Unityads t;
  t.adapter().init(ids("game-1"));
  t.take_calls();
  const ads::hook h = hook_with_ids("interstitial_video");
  t.adapter().load_video(h);
  t.run.game.advance(1000);
  t.adapter().show_video(h);
  // Lets the video play for a while before it is closed, so that the close button is there to be
  // tapped.
  t.run.game.advance(3000);
  t.tap("test_ad_close");
  t.run.game.advance(100);
  EXPECT_EQ(t.take_calls(), (strings{"load_skippable_video(\"placement-1\")",
                                     "is_skippable_video_loaded(\"placement-1\")",
                                     "show_skippable_video(\"placement-1\")"}));
  EXPECT_EQ(t.take_events(), (strings{"interstitial_event preload true", "interstitial_event displayed",
                                      "interstitial_event closed"}));
}

}  // namespace
