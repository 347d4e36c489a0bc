// Interstitial serving: what a request needs, the pacing decision, the provider's reports, the
// availability question and the scene counter's forced show.
#include "tests/lib_ads/serving_fixture.hpp"

namespace {

using ads::ad_unit;
using ads_test::answer;
using ads_test::entry;
using ads_test::Game;
using ads_test::GameOptions;
using ads_test::Served;

using Names = std::vector<std::string>;

// These refusals come before the pacing decision, so a call turned away here must not use up the
// run's first decision or move the last-shown stamp. If it did, a mistyped placement could hold
// back the next valid request.
TEST(ShowInterstitial, RefusalsBeforeThePacingLeaveItUntouched) {
  const struct {
    const char* name;
    std::function<void(Served&)> set_up;
    // An empty optional is a call without a placement. It is refused with the same log line as an
    // unlisted name, with nothing after the colon.
    std::optional<std::string> placement;
    const char* logged;
  } cases[] = {
      {"interstitials disabled", [](Served& s) { s.apply(entry("admob", 1, "", "rewarded_video"), ad_unit::video, R"("h": "",)"); },
       "home_button", "show_interstitial - interstitials disabled"},
      {"no placement", [](Served& s) { s.loaded(); }, std::nullopt, "show_interstitial() - bad hook name: "},
      {"a placement the document does not list", [](Served& s) { s.loaded(); }, "play_button",
       "show_interstitial() - bad hook name: play_button"},
      {"the unit not open yet", [](Served& s) { (*s.ads().can_serve_ads)[ad_unit::interstitial] = false; s.loaded(); },
       "home_button", "interstitial not ready yet - cant serve ads!"},
  };
  for (const auto& c : cases) {
    Served s;
    // The one-hook document is in place before set_up runs, so the first case replaces it with one
    // that has rewarded video alone, while the others keep it and break a single condition.
    s.apply(entry("admob", 1));
    c.set_up(s);
    // Read after set_up, so that a difference found below can come from the show call alone.
    const auto before = s.ads().global_last_ad_shown;
    EXPECT_FALSE(s.ads().show_interstitial(c.placement)) << c.name;
    EXPECT_TRUE(s.game.logged(c.logged)) << c.name;
    EXPECT_FALSE(s.ads().was_tried_before) << c.name;
    EXPECT_EQ(s.ads().global_last_ad_shown, before) << c.name;
    // A refusal here also leaves the provider alone: it asks for no load. The next test shows the
    // contrast, where a hook that has not loaded makes the show call request another one.
    EXPECT_TRUE(s.net->loads.empty() && s.net->shows.empty()) << c.name;
  }
}

TEST(ShowInterstitial, AHookNotLoadedYetStepsTheLoopOnInstead) {
  Served s;
  // Without an answer hook 1 stays in the loading state, neither loaded nor failed, which is the
  // state this test needs.
  s.net->otherwise = answer::never;
  s.apply(entry("admob", 1) + "," + entry("applovin", 2));
  s.ads().preload_interstitial();  // hook 1 is asked and never answers
  EXPECT_FALSE(s.ads().show_interstitial("home_button"));
  // The second load comes from the show call itself: it returns false, but moves the loop from
  // hook 1 to hook 2 and listens to applovin from then on. The pacing is not reached, so
  // was_tried_before stays false.
  EXPECT_EQ(s.net->loads, (Names{"admob 1", "applovin 2"}));
  EXPECT_EQ(s.map().listen_to, "applovin");
  EXPECT_FALSE(s.ads().was_tried_before);
}

// The first decision looks at the hook's `s` and ignores the elapsed time: 500 s with `s` 0 is
// refused, 0 s with `s` 1 is allowed. Later decisions ignore `s` and compare the elapsed time with
// `tba`, the limit included: 59 s is refused and 60 s allowed.
TEST(ShowInterstitial, PacingAllowsTheFirstShowOnlyByTheInitialFlagAndThenByTheMinimumTime) {
  const struct {
    const char* name;
    // Pasted unquoted into the JSON, so 1 arrives as a number and "\"1\"" as a string; both must
    // count as set. The `tba` texts work the same way.
    const char* s_flag;  // the hook's `s`
    const char* tba;     // the document's, nullptr: absent
    bool tried_before;
    // A negative value puts the stamp in the future, as after the clock was set back. With -60 the
    // stamp is 60 s ahead and the show is allowed, so such a stamp cannot block ads until the
    // clock catches up.
    double since;  // seconds since the last stamp
    bool allowed;
  } cases[] = {
      {"first, s 0", "0", "60", false, 500, false},
      {"first, s 1", "1", "60", false, 0, true},
      {"first, s \"1\"", "\"1\"", "60", false, 0, true},
      {"later, s 1 within the minimum", "1", "60", true, 30, false},
      {"later, 59 s", "0", "60", true, 59, false},
      {"later, 60 s", "0", "60", true, 60, true},
      {"later, a stamp 60 s ahead", "0", "60", true, -60, true},
      {"tba 120, 119 s", "0", "\"120\"", true, 119, false},
      {"tba 120, 120 s", "0", "\"120\"", true, 120, true},
      {"tba 0 is 60", "0", "\"0\"", true, 59, false},
      {"tba not numeric is 60", "0", "\"soon\"", true, 59, false},
      {"tba absent is 60", "0", nullptr, true, 59, false},
      {"tba absent, 60 s", "0", nullptr, true, 60, true},
  };
  for (const auto& c : cases) {
    Served s(GameOptions().release());
    s.apply(entry("admob", 1, std::string(R"("s": )") + c.s_flag), ad_unit::interstitial,
            c.tba ? std::string(R"("tba": )") + c.tba + "," : "");
    s.loaded();
    if (c.tried_before) s.ads().was_tried_before = true;
    const double stamp = s.now() - c.since;
    s.ads().global_last_ad_shown = stamp;
    EXPECT_EQ(s.ads().show_interstitial("home_button"), c.allowed) << c.name;
    EXPECT_EQ(s.net->shows.size(), c.allowed ? 1u : 0u) << c.name;
    // Holds for refused rows too: a first decision that says no still counts as the first, so the
    // next request is judged by time and no longer by `s`.
    EXPECT_EQ(s.ads().was_tried_before, true) << c.name;
    // A refusal keeps the old stamp. Were it moved, a player who asks often would restart the wait
    // with each request and might not reach the minimum time.
    EXPECT_EQ(*s.ads().global_last_ad_shown, c.allowed ? s.now() : stamp) << c.name;
    // Taken before the clock is advanced for the save, because the file must hold the moment of
    // the decision and not that of the writing.
    const double decided = s.now();
    s.game.advance(20);  // the data file is saved at the end of the frame
    const auto file = s.game.document("lib_ads_data.json");
    ASSERT_TRUE(file) << c.name;
    const engine::Value& last_suspend = (*file)["last_suspend"];
    // Compared with a tolerance because the time has been through the file's text form. After a
    // refusal the key has no value, so a refused request leaves no trace on disk.
    if (c.allowed) EXPECT_NEAR(last_suspend.asDouble(), decided, 1e-3) << c.name;
    else EXPECT_TRUE(last_suspend.isNull()) << c.name;
  }
}

TEST(ShowInterstitial, TheDecisionsStampReachesTheDataFileAlsoWhenTheManagerEndsAtOnce) {
  Served s;
  s.loaded();
  s.ads().was_tried_before = true;
  s.ads().global_last_ad_shown = s.now() - 100;
  // Asks for the decision directly, without a show, so the stamp expected in the file below can
  // come from the decision alone.
  ASSERT_TRUE(s.ads().should_show_interstitial(s.map().hooks[0]));
  EXPECT_FALSE((*s.game.document("lib_ads_data.json"))["last_suspend"].isNumeric());  // not yet
  // Destroys the manager before the frame ends, when the normal save has not yet run, so its
  // teardown has to write the stamp. From here on the test reads the game and not s.ads().
  s.game.app().lib_ads.reset();
  const auto file = s.game.document("lib_ads_data.json");
  EXPECT_NEAR((*file)["last_suspend"].asDouble(), s.now(), 1e-3);
  // A library timer left running would fire into a manager that no longer exists.
  EXPECT_EQ(ads_test::live_library_timers(s.game.rt()), 0);
}

TEST(ShowInterstitial, AShownHookIsBookedAndTheBannerAndPanelFlagsSet) {
  Served s;
  s.apply(entry("admob", 1, R"("mid": 3)") + "," + entry("applovin", 2, R"("mid": 3)"));
  s.loaded();
  // Forced, the first request of the run is shown without a pacing decision.
  ASSERT_TRUE(s.ads().show_interstitial("home_button", true, true));
  EXPECT_EQ(s.net->shows, Names{"admob 1"});
  EXPECT_FALSE(s.ads().was_tried_before);
  // The third argument is kept for this show. The second show below omits it and the flag returns
  // to false, so it does not carry over from one show to the next.
  EXPECT_EQ(s.ads().panel_disabled_on_next_show, true);
  EXPECT_EQ(s.map().counter, 0);
  EXPECT_EQ(s.map().hooks[1].displayed, 1);
  EXPECT_TRUE(s.game.logged("trying to force show interstitial"));
  // A hook that loaded earlier keeps its success: a request right after, forced, serves it again.
  s.loaded(2);
  EXPECT_TRUE(s.ads().show_interstitial("home_button", true));
  EXPECT_FALSE(s.ads().panel_disabled_on_next_show);
}

// The pacing counts allowed decisions, not ads seen: the stamp moves although no provider could
// show anything, and a request 30 s later is refused with 30 of 60 s gone.
TEST(ShowInterstitial, AnAllowedDecisionWithoutAReadyProviderStampsTheTimeAndRefuses) {
  Served s;
  s.ads().provide_module("lib_ads.lib_ads_inmobi", [] { return nullptr; });  // no module in this build
  s.apply(entry("inmobi", 1));
  s.loaded();
  s.ads().was_tried_before = true;
  s.ads().global_last_ad_shown = s.now() - 100;
  EXPECT_FALSE(s.ads().show_interstitial("home_button"));
  EXPECT_EQ(*s.ads().global_last_ad_shown, s.now());
  s.game.advance(30000);
  EXPECT_FALSE(s.ads().show_interstitial("home_button"));
  EXPECT_TRUE(s.game.logged("Not displaying: too small GLOBAL time difference: 30 / 60"));
  EXPECT_EQ(s.map().counter, 1);  // nothing was booked
}

TEST(ShowInterstitial, AProviderWithoutTheShowOperationForTheTypeShowsNothing) {
  Served s;
  // The mask offers showing a plain interstitial but not a video one, while the hook's type is
  // interstitial_video. The operation must be looked up by the hook's type, not by the unit it is
  // served in.
  auto loads_only = std::make_shared<ads_test::scripted_provider>(
      s.game.rt(), ads::ad_operation::init | ads::ad_operation::load_interstitial | ads::ad_operation::show_interstitial);
  ads_test::provide_all(s.ads(), loads_only, {"mytarget"});
  s.apply(entry("mytarget", 1, "", "interstitial_video"));
  s.loaded();
  // Forced, so the false result cannot come from the pacing. The hook then stays current and its
  // display count stays 0.
  EXPECT_FALSE(s.ads().show_interstitial("home_button", true));
  EXPECT_TRUE(loads_only->shows.empty());
  EXPECT_EQ(s.map().counter, 1);
  EXPECT_EQ(s.map().hooks[0].displayed, 0);
}

TEST(InterstitialEvents, ClosedStampsTheTimeAndReschedulesTheUnits) {
  for (const std::string store : {"play", "itunes"}) {
    Served s(GameOptions().store(store));
    // The opening timers have run out by now, so the timers measured after the close were started
    // by the close.
    s.game.advance(20000);  // every unit open
    int closes = 0;
    s.game.rt().events().add("interstitialClose", [&](const engine::Value&) { ++closes; });
    // Set far in the past to make the new stamp visible. The close is stamped even though its
    // provider is unknown to the document, so the minimum time runs from the end of the ad.
    s.ads().global_last_ad_shown = 0;
    s.net->close("nobody");  // a provider the document does not name
    EXPECT_EQ(*s.ads().global_last_ad_shown, s.now()) << store;
    EXPECT_EQ(closes, 1) << store;
    EXPECT_EQ(ads_test::unit_timer_seconds(s.game.rt(), ad_unit::interstitial), 5) << store;
    EXPECT_EQ(ads_test::unit_timer_seconds(s.game.rt(), ad_unit::banner), store == "itunes" ? 1 : -1) << store;
    EXPECT_TRUE(s.game.logged("-- INTERSTITIAL EVENT")) << store;
  }
}

TEST(InterstitialAvailable, OnlyWhileTheCurrentHookHasLoaded) {
  Served s;
  s.net->otherwise = answer::never;
  EXPECT_FALSE(s.ads().is_interstitial_available());  // the unit is not open yet
  s.apply(entry("admob", 1));
  s.ads().preload_interstitial();
  EXPECT_FALSE(s.ads().is_interstitial_available());  // loading
  s.loaded();
  EXPECT_TRUE(s.ads().is_interstitial_available());
  ASSERT_TRUE(s.ads().show_interstitial("home_button", true));
  EXPECT_FALSE(s.ads().is_interstitial_available());  // shown: counter 0
  s.apply(entry("admob", 1, "", "rewarded_video"), ad_unit::video, R"("h": "",)");
  EXPECT_FALSE(s.ads().is_interstitial_available());
  EXPECT_TRUE(s.game.logged("is_interstitial_available - interstitials disabled"));
}

// The count returns to 0 when a show succeeds, not when the threshold is reached. The seventh
// change, refused for its placement, therefore leaves the eighth free to show at once instead of
// starting another seven.
TEST(ChangeScene, EverySeventhCountedChangeForcesAShowThatThePacingAllows) {
  Served s;
  s.apply(entry("admob", 1));
  s.loaded();
  s.ads().was_tried_before = true;
  s.ads().global_last_ad_shown = s.now() - 100;
  for (int i = 1; i < 7; ++i) EXPECT_FALSE(s.ads().change_scene("home_button")) << i;
  EXPECT_TRUE(s.game.logged("Change scene 6 / 7"));
  EXPECT_TRUE(s.game.logged("change scene() - interstitals not ready"));
  EXPECT_FALSE(s.ads().change_scene("play_button"));  // the seventh, with a placement not allowed
  EXPECT_TRUE(s.game.logged("change scene() - bad hook name: play_button"));
  EXPECT_TRUE(s.net->shows.empty());
  EXPECT_TRUE(s.ads().change_scene("home_button"));
  EXPECT_EQ(s.net->shows, Names{"admob 1"});
  EXPECT_EQ(s.ads().change_scene_counter, 0);
  EXPECT_EQ(*s.ads().global_last_ad_shown, s.now());
  // Counted again from 0; within the minimum time the seventh is refused by the pacing.
  s.loaded();
  // No time passes between the show above and this loop, so the stamp is 0 s old at the seventh
  // change. The force of the scene counter does not bypass the pacing, unlike the force argument
  // of show_interstitial.
  for (int i = 1; i <= 7; ++i) EXPECT_FALSE(s.ads().change_scene("home_button")) << i;
  EXPECT_EQ(s.ads().change_scene_counter, 7);
  EXPECT_EQ(s.net->shows.size(), 1u);
  // A closed unit counts nothing.
  (*s.ads().can_serve_ads)[ad_unit::interstitial] = false;
  EXPECT_FALSE(s.ads().change_scene("home_button"));
  EXPECT_EQ(s.ads().change_scene_counter, 7);
}

}  // namespace
