// What the Android-only adapters (OneMobile, Smaato, StartApp) add to the contract: their argument
// forms, OneMobile's and Smaato's start that waits for a `pid`, Smaato's skippable videos, StartApp's
// id-less loads, and no backend at all on the other stores.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads_onemobile.hpp"
#include "lib_ads/lib_ads_smaato.hpp"
#include "lib_ads/lib_ads_startapp.hpp"
#include "tests/lib_ads/plugin_adapter_game.hpp"

namespace {

using adapter_test::plugin_adapter_game;
using adapter_test::plugin_case;

ads::hook ids(const char* pid, const char* sid) {
  ads::hook h;
  h.pid = pid;
  h.sid = sid;
  return h;
}

// Start parameters are a JSON object, unlike the hooks above that name what to load or show.
engine::Value app_id(const char* pid) {
  engine::Value params(Json::objectValue);
  params["pid"] = pid;
  return params;
}

TEST(OnemobileAdapter, StartsOnlyOnceItIsGivenAPid) {
  plugin_adapter_game<ads::lib_ads_onemobile> g(plugin_case<ads::lib_ads_onemobile>("onemobile", "OnemobileEvent", "play"));
  g.take_calls();
  // Without a `pid` the call logs its analytics but neither starts the plugin nor registers the
  // listener, so the record fed next is lost.
  g.adapter().init(engine::Value(Json::objectValue));
  g.g.feed("interstitial", "loaded");
  EXPECT_TRUE(g.take().empty()) << "not listening yet";
  // Unlike a start that is spent on its first attempt, this one can still succeed once a `pid`
  // arrives. Three init calls give two analytics entries, one without the id and one that starts;
  // the repeat does nothing.
  g.adapter().init(app_id("om-app"));
  g.adapter().init(app_id("om-app"));
  EXPECT_EQ(g.g.take_analytics(), (std::vector<std::string>{"init", "init"}));
  EXPECT_EQ(g.take_calls(), std::vector<std::string>{R"(init("om-app"))"});
  g.g.feed("interstitial", "loaded");
  // The listener is active by now, so the absence of a video event below comes from the adapter
  // passing over rewarded records.
  g.g.feed("rewardedVideo", "loaded");
  EXPECT_EQ(g.take(), std::vector<std::string>{"interstitial_event preload true"}) << "no rewarded videos here";
}

TEST(OnemobileAdapter, LoadsNameBothIdsAndBannersDefaultToTopAndSmall) {
  // The adapter driven here is Smaato's, whose banner, interstitial and video loads all pass `pid`
  // and `sid` in that order.
  plugin_adapter_game<ads::lib_ads_smaato> g(plugin_case<ads::lib_ads_smaato>("smaato", "SmaatoEvent", "play"));
  g.adapter().init(app_id("sm-app"));
  g.take_calls();
  ads::hook banner = ids("pub", "space");
  g.adapter().load_banner(banner);
  // The same hook is loaded again with both options set. The first load left them out and so shows
  // the defaults, "top" and "small".
  banner.par["yAlign"] = "bottom";
  banner.par["size"] = "large";
  g.adapter().load_banner(banner);
  g.adapter().load_interstitial(ids("pub", "space-i"));
  // The plugin's method names are shifted against the adapter's: load_video becomes
  // load_skippable_video, and load_rewarded_video becomes the plugin's load_video. Analytics keep
  // the adapter's view, "video_load" and "rewarded_load".
  g.adapter().load_video(ids("pub", "space-v"));
  g.adapter().load_rewarded_video(ids("pub", "space-r"));
  EXPECT_EQ(g.take_calls(), (std::vector<std::string>{
                                R"(load_banner("pub", "space", "top", "small"))",
                                R"(load_banner("pub", "space", "bottom", "large"))",
                                R"(load_interstitial("pub", "space-i"))", R"(load_skippable_video("pub", "space-v"))",
                                R"(load_video("pub", "space-r"))"}));
  EXPECT_EQ(g.g.take_analytics(), (std::vector<std::string>{"init", "banner_load", "banner_load", "interstitial_load",
                                                            "video_load", "rewarded_load"}));
  // A skippable video reaches the manager only as the plugin's interstitial records.
  g.advance(1000);
  g.adapter().show_video(ids("pub", "space-v"));
  EXPECT_EQ(g.take_calls(), std::vector<std::string>{"show_skippable_video()"});
  g.advance(100);
  // Five loads give five answers: two banners, an interstitial preload each for the real
  // interstitial and the skippable video, and one video preload for the rewarded load. The show
  // then also reports as an interstitial.
  EXPECT_EQ(g.take(), (std::vector<std::string>{"banner_event show true", "banner_event show true",
                                                "interstitial_event preload true", "interstitial_event preload true",
                                                "video_event preload true", "interstitial_event displayed"}));
}

TEST(StartappAdapter, LoadsNameNoIdsAndReadinessIsThePluginsAnswer) {
  plugin_adapter_game<ads::lib_ads_startapp> g(plugin_case<ads::lib_ads_startapp>("startapp", "StartAppEvent", "play"));
  g.adapter().init(app_id("210000001"));
  // A different id makes it plain that the second start is dropped: only the first id appears in
  // the calls, and analytics hold a single "init".
  g.adapter().init(app_id("210000002"));
  g.adapter().load_interstitial(ads::hook{});
  g.adapter().load_banner();
  g.adapter().load_rewarded_video(ads::hook{});
  EXPECT_EQ(g.take_calls(), (std::vector<std::string>{"SetDebugMode(true)", R"(init("210000001"))",
                                                      "load_interstitial()", R"(load_banner("top"))", "load_video()"}));
  EXPECT_EQ(g.g.take_analytics(), (std::vector<std::string>{"init", "interstitial_load", "banner_load", "rewarded_load"}));
  g.advance(1000);
  EXPECT_TRUE(g.adapter().is_rewarded_video_ready());
  g.adapter().show_rewarded_video();
  // The first check comes from the test's own readiness question, the second from the show, which
  // asks the plugin again before it plays.
  EXPECT_EQ(g.take_calls(), (std::vector<std::string>{"is_video_loaded()", "is_video_loaded()", "show_video()"}));
}

// Without a plugin every operation only writes its debug line and logs its analytics.
TEST(AndroidOnlyAdapters, HaveNoBackendElsewhere) {
  // Without the enterprise plugins analytics go to the web client.
  const auto no_enterprise = [](app::Settings& s) {
    // These settings go to the last case only. The three "itunes" cases leave the settings alone
    // and lack a plugin because of the store.
    s.orvaneEnterprise = false;
    s.google_analytics = true;
    s.gaId = "UA-00000000-1";
  };
  const struct {
    const char* label;
    adapter_test::adapter_case c;
  } cases[] = {
      {"onemobile itunes", plugin_case<ads::lib_ads_onemobile>("onemobile", "OnemobileEvent", "itunes")},
      {"smaato itunes", plugin_case<ads::lib_ads_smaato>("smaato", "SmaatoEvent", "itunes")},
      {"startapp itunes", plugin_case<ads::lib_ads_startapp>("startapp", "StartAppEvent", "itunes")},
      {"startapp play without enterprise",
       plugin_case<ads::lib_ads_startapp>("startapp", "StartAppEvent", "play", no_enterprise)},
  };
  for (const auto& [label, c] : cases) {
    SCOPED_TRACE(label);
    adapter_test::adapter_game g(c);
    // The cases hold different adapter types, so each one is driven through the common base class.
    ads::ad_adapter& a = *g.adapter;
    a.init(app_id("app"));
    const ads::hook h = ids("pub", "space");
    a.load_interstitial(h);
    a.show_interstitial(h);
    a.load_banner(h);
    std::vector<std::string> expected = {"init", "interstitial_load", "interstitial_show", "banner_load"};
    // Not all of these adapters have rewarded videos, so each is asked first, and the expected
    // analytics grow only for those that do.
    if (a.offers(ads::ad_operation::load_rewarded_video)) {
      a.load_rewarded_video(h);
      expected.push_back("rewarded_load");
    }
    // Two seconds exceed the one second in which the simulated plugins answered above, so an event
    // from a backend would have shown up by now.
    g.game.advance(2000);
    if (a.offers(ads::ad_operation::is_rewarded_video_ready)) {
      EXPECT_FALSE(a.is_rewarded_video_ready(h));
    }
    EXPECT_EQ(g.take_analytics(), expected);
    EXPECT_TRUE(g.events.empty());
    EXPECT_TRUE(g.backend_calls().empty());
  }
}

}  // namespace
