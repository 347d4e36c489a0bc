// What the Kidoz adapter adds to the contract: a start that needs both ids and is never retried,
// records taken whatever provider they name, rewarded views that end with "closed" after or without
// a reward, and its test panel's closer groups.
#include <gtest/gtest.h>

#include "engine/display.hpp"
#include "lib_ads/lib_ads_kidoz.hpp"
#include "tests/lib_ads/plugin_adapter_fixture.hpp"

namespace {

using adapter_test::ids;
using strings = std::vector<std::string>;

struct Kidoz : adapter_test::plugin_adapter<ads::lib_ads_kidoz> {
  Kidoz() : plugin_adapter("kidoz", "KidozEvent", "itunes") {}
};

TEST(Kidoz, StartNeedsBothIdsAndIsNeverRetried) {
  Kidoz t;
  // A start with one id missing still marks the adapter initialized, so the complete ids passed
  // next come too late. That is why only the debug-mode call is recorded, and no "init" reaches
  // analytics from either attempt.
  t.adapter().init(ids("publisher", std::nullopt));
  EXPECT_TRUE(t.run.take_analytics().empty());
  EXPECT_EQ(t.adapter().initialized, true);
  t.adapter().init(ids("publisher", "token"));
  EXPECT_EQ(t.take_calls(), strings{"SetDebugMode(true)"}) << "the plugin is never started";
  EXPECT_TRUE(t.run.take_analytics().empty());
  t.run.feed("interstitial", "loaded");
  EXPECT_EQ(t.take_events(), strings{"interstitial_event preload true"}) << "the listener is there all the same";

  // The complete start needs a fresh adapter, because the one above has already used up its single
  // attempt.
  Kidoz started;
  started.adapter().init(ids("publisher", "token"));
  EXPECT_EQ(started.take_calls(), (strings{"SetDebugMode(true)", "init(\"publisher\", \"token\")"}));
  EXPECT_EQ(started.run.take_analytics(), strings{"init"});
}

TEST(Kidoz, TakesEveryRecordOfItsEventWhateverItsProvider) {
  Kidoz t;
  t.adapter().init(ids("publisher", "token"));
  t.run.feed("rewardedVideo", "loaded", {}, "vungle");
  // This record is built by hand and dispatched directly so that it has no provider field at all,
  // whereas the fed one names a foreign provider.
  engine::Value unnamed(Json::objectValue);
  unnamed["type"] = "panelView";
  unnamed["status"] = "displayed";
  t.run.game.rt().events().dispatch("KidozEvent", unnamed);
  EXPECT_EQ(t.take_events(), (strings{"video_event preload true", "panel_event displayed"}));
}

TEST(Kidoz, RewardedViewsEndWithClosedAfterOrWithoutAReward) {
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched);
    Kidoz t;
    t.adapter().init(ids("publisher", "token"));
    // One empty hook serves the load, the readiness check and the show, as this network needs no
    // placement id.
    const ads::hook h;
    t.adapter().load_rewarded_video(h);
    t.run.game.advance(1000);
    EXPECT_TRUE(t.adapter().is_rewarded_video_ready(h));
    t.adapter().show_rewarded_video(h);
    // Six seconds let the simulated view reach its end and earn the reward. One second closes it
    // early, and then "playback_ended" must be absent.
    t.run.game.advance(watched ? 6000 : 1000);
    t.tap("test_ad_close");
    t.run.game.advance(100);
    const strings ending = watched ? strings{"video_event playback_ended true", "video_event closed"}
                                   : strings{"video_event closed"};
    strings expected{"video_event preload true", "video_event displayed"};
    expected.insert(expected.end(), ending.begin(), ending.end());
    EXPECT_EQ(t.take_events(), expected);
  }
}

TEST(Kidoz, TestPanelGroupsAreAStepAndAHalfApart) {
  Kidoz t;
  auto panel = t.adapter().test(0, 0);
  const auto y_of = [&](const std::string& name) {
    // Children are numbered from 1, so the loop includes numChildren() itself.
    for (int i = 1; i <= panel->numChildren(); ++i)
      if (panel->child(i)->name == name) return panel->child(i)->y;
    // A missing button is reported by name and the test goes on with 0.0, which matches none of
    // the positions expected below.
    ADD_FAILURE() << name;
    return 0.0;
  };
  // One step is 25. Groups lie 37.5 apart, as in 15 to 52.5 and 102.5 to 140, while the two steps
  // inside the interstitial group take 52.5 to 102.5. These values are exact in binary, so plain
  // equality holds.
  EXPECT_EQ(y_of("Kidoz Init"), 15);
  EXPECT_EQ(y_of("Load interstitial"), 52.5);
  EXPECT_EQ(y_of("Interstitial ready"), 102.5);
  EXPECT_EQ(y_of("Load Rewarded"), 140);
}

}  // namespace
