// The preload loops: the worked example on the built-in "play" road map, the rules of the loop step
// (cap, retry, same-provider skip, the circle's end), booking a display with its cap group, and
// providers that misbehave.
#include "tests/lib_ads/serving_fixture.hpp"

namespace {

using ads::ad_unit;
using ads_test::answer;
using ads_test::Game;
using ads_test::GameOptions;
using ads_test::scripted_provider;
using ads_test::Served;
using ads_test::entry;

using Names = std::vector<std::string>;

TEST(PreloadLoop, WorkedExampleOnTheBuiltInPlayRoadMap) {
  Served s(GameOptions().release());
  s.net->script["pimvel"] = {answer::success, answer::failure};
  s.net->otherwise = answer::failure;
  EXPECT_EQ(ads_test::unit_timer_seconds(s.game.rt(), ad_unit::interstitial), 17);

  // 17 s after the document was applied the unit opens and a circle starts at hook 1.
  s.game.advance(16700);
  EXPECT_TRUE(s.net->loads.empty());
  s.game.advance(400);
  EXPECT_EQ(s.net->loads, Names{"pimvel 1"});
  EXPECT_EQ(s.map().listen_to, "pimvel");
  EXPECT_EQ(s.map().starting_id, 1);
  s.game.advance(300);  // loaded: the loop rests on hook 1
  EXPECT_EQ(s.map().hooks[0].success, true);
  EXPECT_EQ(s.map().counter, 1);
  EXPECT_FALSE(s.map().starting_id || s.map().listen_to);
  EXPECT_EQ(ads_test::unit_timer_seconds(s.game.rt(), ad_unit::interstitial), -1);

  // Hook 1 is displayed (the first request of the run is refused, one a minute later is served).
  EXPECT_FALSE(s.ads().show_interstitial("home_button"));
  s.game.advance(43000);
  ASSERT_TRUE(s.ads().show_interstitial("home_button"));
  EXPECT_EQ(s.net->shows, Names{"pimvel 1"});
  EXPECT_EQ(s.map().hooks[0].displayed, 1);
  EXPECT_EQ(s.map().counter, 0);
  EXPECT_EQ(s.map().last_provider_shown, "pimvel");

  // It closes; 5 s later hook 1 is at its cap and hook 2 is asked.
  s.net->close();
  s.game.advance(4900);
  EXPECT_EQ(s.net->loads.size(), 1u);
  s.game.advance(200);
  EXPECT_EQ(s.net->loads.back(), "applovin 2");

  // Every load fails: hook 3 ("pimvel", fpe 1) is skipped as the last shown provider, 4 to 8 are tried,
  // the walk wraps to hook 1 and hook 3 is tried in "skipped" mode; then the circle ends with hook 1 at
  // its cap, so the loop rests 5 s.
  s.game.advance(2400);
  EXPECT_EQ(s.net->loads, (Names{"pimvel 1", "applovin 2", "unityads 4", "superawesome 5", "superawesome 6",
                                 "admob 7", "ironsource 8", "pimvel 3"}));
  s.game.advance(300);
  EXPECT_EQ(ads_test::unit_timer_seconds(s.game.rt(), ad_unit::interstitial), 5);
  EXPECT_EQ(s.map().counter, 0);
  EXPECT_FALSE(s.map().mode || s.map().skipped || s.map().starting_id);
  for (const auto& h : s.map().hooks) EXPECT_EQ(h.displayed, 0) << h.p;

  // The next circle: hook 1 loaded before, so it is asked again; it fails, the others failed within
  // 60 s and are passed over, nothing was displayed: the loop sleeps 45 s.
  s.game.advance(5000);
  EXPECT_EQ(s.net->loads.size(), 9u);
  EXPECT_EQ(s.net->loads.back(), "pimvel 1");
  s.game.advance(300);
  EXPECT_EQ(s.net->loads.size(), 9u);
  EXPECT_EQ(ads_test::unit_timer_seconds(s.game.rt(), ad_unit::interstitial), 45);
}

TEST(PreloadLoop, ALoopStepPassesOverHooksByCapRetryAndLastShownProvider) {
  struct Case {
    const char* name;
    bool debug;
    std::string fields;  // of hook 1 ("admob"); hook 2 is a plain "applovin"
    int displayed;
    std::optional<bool> success;
    std::optional<double> failed_ago;  // seconds since hook 1's last result
    std::optional<std::string> last_shown;
    const char* asked;
  };
  const Case cases[] = {
      {"fresh", false, "", 0, {}, {}, {}, "admob 1"},
      {"failed 59 s ago", false, "", 0, false, 59, {}, "applovin 2"},
      {"failed 60 s ago", false, "", 0, false, 60, {}, "admob 1"},
      {"debug: failed 9 s ago", true, "", 0, false, 9, {}, "applovin 2"},
      {"debug: failed 10 s ago", true, "", 0, false, 10, {}, "admob 1"},
      {"loaded 1 s ago, below its cap", false, "", 0, true, 1, {}, "admob 1"},
      {"at the default cap", false, "", 1, true, 1, {}, "applovin 2"},
      {"cap \"2\", shown once", false, R"("cap": "2")", 1, true, 1, {}, "admob 1"},
      {"cap 2, shown twice", false, R"("cap": 2)", 2, true, 1, {}, "applovin 2"},
      {"fpe 1 after its own provider", false, R"("fpe": 1)", 0, {}, {}, "admob", "applovin 2"},
      {"fpe \"1\" never skips", false, R"("fpe": "1")", 0, {}, {}, "admob", "admob 1"},
      {"fpe 1 after another provider", false, R"("fpe": 1)", 0, {}, {}, "applovin", "admob 1"},
  };
  for (const Case& c : cases) {
    Served s(c.debug ? GameOptions() : GameOptions().release());
    s.net->otherwise = answer::never;
    s.apply(entry("admob", 1, c.fields) + "," + entry("applovin", 2));
    ads::hook& h = s.map().hooks[0];
    h.displayed = c.displayed;
    h.success = c.success;
    if (c.failed_ago) h.last_try = s.game.rt().system_time() - *c.failed_ago;
    s.map().last_provider_shown = c.last_shown;
    s.ads().preload_interstitial();
    EXPECT_EQ(s.net->loads, Names{c.asked}) << c.name;
    const bool skipped_by_fpe = std::string(c.name).starts_with("fpe 1 after its own");
    using Skipped = std::optional<std::vector<int>>;
    EXPECT_EQ(s.map().skipped, skipped_by_fpe ? Skipped(std::vector<int>{1}) : Skipped()) << c.name;
  }
}

TEST(PreloadLoop, ACircleEndsWithALongRestOrAShortOneWhenAHookIsAtItsCap) {
  const struct {
    const char* name;
    ad_unit unit;
    const char* ty;
    int displayed;
    double rest;
  } cases[] = {
      {"interstitial, its load failed", ad_unit::interstitial, "interstitial", 0, 45},
      {"interstitial, at its cap", ad_unit::interstitial, "interstitial", 1, 5},
      {"video, its load failed", ad_unit::video, "rewarded_video", 0, 45},
      {"video, at its cap", ad_unit::video, "rewarded_video", 1, 3},
  };
  for (const auto& c : cases) {
    Served s(GameOptions().with_settings([](app::Settings& b) { b.force_show_rewarded = true; }));
    s.net->otherwise = answer::failure;
    s.apply(entry("admob", 1, "", c.ty), c.unit);
    s.map(c.unit).hooks[0].displayed = c.displayed;
    const bool video = c.unit == ad_unit::video;
    std::vector<engine::Value> app_events;
    s.game.rt().events().add("rewarded_video_event", [&](const engine::Value& e) { app_events.push_back(e); });
    if (video) s.ads().preload_video();
    else s.ads().preload_interstitial();
    if (c.displayed == 0) {
      ASSERT_EQ(s.net->loads, Names{"admob 1"}) << c.name;
      s.game.advance(350);  // the failure
      if (video) {
        // A failed rewarded load steps on 3 s later, and the app hears of it.
        ASSERT_EQ(app_events.size(), 1u) << c.name;
        EXPECT_EQ(app_events[0]["action"], engine::Value("preload")) << c.name;
        EXPECT_EQ(app_events[0]["success"], engine::Value(false)) << c.name;
        EXPECT_EQ(ads_test::unit_timer_seconds(s.game.rt(), c.unit), 3) << c.name;
        s.game.advance(3000);
      }
    }
    EXPECT_EQ(s.net->loads.size(), c.displayed == 0 ? 1u : 0u) << c.name;
    EXPECT_EQ(ads_test::unit_timer_seconds(s.game.rt(), c.unit), c.rest) << c.name;
    EXPECT_EQ(s.map(c.unit).counter, 0) << c.name;
    EXPECT_EQ(s.map(c.unit).hooks[0].displayed, 0) << c.name;
  }
}

TEST(PreloadLoop, ASuccessfulLoadRestsTheLoopAndLateOrForeignResultsAreDropped) {
  Served s;
  s.net->otherwise = answer::never;
  s.apply(entry("admob", 1) + "," + entry("applovin", 2));
  auto preload = [&](const char* provider, bool success) {
    engine::Value e(Json::objectValue);
    e["provider"] = provider;
    e["action"] = "preload";
    e["success"] = success;
    s.game.rt().events().dispatch("interstitial_event", e);
  };
  s.ads().preload_interstitial();
  preload("applovin", false);  // not the awaited provider
  EXPECT_EQ(s.map().listen_to, "admob");
  EXPECT_FALSE(s.map().hooks[0].last_try);
  preload("admob", true);
  EXPECT_EQ(s.map().hooks[0].success, true);
  EXPECT_FALSE(s.map().listen_to || s.map().starting_id);
  preload("admob", false);  // a second answer: nobody awaits it
  EXPECT_EQ(s.map().hooks[0].success, true);
  s.ads().record_display(ad_unit::interstitial, s.map().hooks[0]);
  s.map().listen_to = "admob";
  preload("admob", false);  // after a display (counter 0)
  EXPECT_EQ(s.map().hooks[0].success, true);
  EXPECT_TRUE(s.game.logged("interstitial counter not set, exiting listener"));
  EXPECT_TRUE(s.game.logged("interstitial providers dont match, ignoring preload event"));
  EXPECT_EQ(s.net->loads, Names{"admob 1"});
}

TEST(PreloadLoop, AReadyProviderWithoutTheLoadOperationHoldsTheLoopWithoutWaitingForIt) {
  Served s;
  auto mute = std::make_shared<scripted_provider>(s.game.rt(), ads::ad_operation::init | ads::ad_operation::show_video);
  ads_test::provide_all(s.ads(), mute, {"mytarget"});  // before a document loads its module
  s.apply(entry("mytarget", 1) + "," + entry("admob", 2));
  s.ads().preload_interstitial();
  EXPECT_EQ(s.map().counter, 1);
  EXPECT_FALSE(s.map().listen_to);
  EXPECT_TRUE(s.net->loads.empty());
  EXPECT_TRUE(mute->loads.empty());
  s.ads().preload_interstitial();  // the next step moves on
  EXPECT_EQ(s.net->loads, Names{"admob 2"});
}

TEST(RecordDisplay, HooksOfOneCapGroupShareTheCount) {
  const struct {
    const char* mid_a;
    const char* mid_b;
    bool grouped;
  } cases[] = {
      {"7", "7", true},     {"7", "7.0", true},    {"\"7\"", "\"7\"", true}, {"\"0\"", "\"0\"", true},
      {"7", "\"7\"", false}, {"0", "0", false},     {nullptr, nullptr, false}, {"7", "8", false},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.mid_a ? c.mid_a : "absent") + " / " + (c.mid_b ? c.mid_b : "absent");
    Served s;
    auto mid = [](const char* m) { return m ? std::string(R"("mid": )") + m : std::string(); };
    s.apply(entry("admob", 1, mid(c.mid_a)) + "," + entry("applovin", 2, mid(c.mid_b)) + "," + entry("inmobi", 3));
    s.map().counter = 1;
    s.ads().record_display(ad_unit::interstitial, s.map().hooks[0]);
    EXPECT_EQ(s.map().hooks[0].displayed, 1) << name;
    EXPECT_EQ(s.map().hooks[1].displayed, c.grouped ? 1 : 0) << name;
    EXPECT_EQ(s.map().hooks[2].displayed, 0) << name;
    EXPECT_EQ(s.map().counter, 0) << name;
    EXPECT_EQ(s.map().last_provider_shown, "admob") << name;
  }
}

TEST(RecordDisplay, ADisplayWhileSkippedHooksAreTriedKeepsThemSoTheCircleEnds) {
  Served s;
  s.net->otherwise = answer::never;
  s.apply(entry("admob", 1) + "," + entry("applovin", 2, R"("fpe": 1)") + "," + entry("inmobi", 3));
  for (const bool skipped_mode : {false, true}) {
    s.map().skipped = std::vector<int>{2};
    if (skipped_mode) s.map().mode = "skipped";
    else s.map().mode.reset();
    s.ads().record_display(ad_unit::interstitial, s.map().hooks[1]);
    EXPECT_EQ(bool(s.map().skipped), skipped_mode);
    EXPECT_EQ(bool(s.map().mode), skipped_mode);
  }
  // In "skipped" mode with nothing left to try, the next step ends the circle: hook 2 is at its cap.
  s.map().skipped->clear();
  s.ads().preload_interstitial();
  EXPECT_TRUE(s.net->loads.empty());
  EXPECT_EQ(ads_test::unit_timer_seconds(s.game.rt(), ad_unit::interstitial), 5);
}

TEST(PreloadLoop, ProvidersThatMisbehaveNeitherStopTheLoopNorLeakTimers) {
  const struct {
    const char* name;
    answer mode;
    bool shows;
  } cases[] = {
      {"never answers", answer::never, false},
      {"answers twice", answer::twice, false},
      {"answers from inside its load call", answer::inside_call, true},
      {"answers for another provider", answer::as_other, false},
  };
  for (const auto& c : cases) {
    Served s(GameOptions().release());
    s.net->otherwise = c.mode;
    s.game.advance(17500);
    const std::size_t timers = s.game.rt().timers().list().size();
    std::size_t loads_after_first = 0;
    for (int round = 0; round < 8; ++round) {
      const std::size_t shown = s.net->shows.size();
      s.ads().show_interstitial("home_button");
      if (s.net->shows.size() > shown) s.net->close();
      if (round == 0) loads_after_first = s.net->loads.size();
      s.game.advance(61000);
      EXPECT_LE(ads_test::live_library_timers(s.game.rt()), 4) << c.name;
      EXPECT_LE(s.game.rt().timers().list().size(), timers + 1) << c.name << ", round " << round;
    }
    EXPECT_GT(s.net->loads.size(), loads_after_first) << c.name << ": the loop went on";
    EXPECT_EQ(!s.net->shows.empty(), c.shows) << c.name;
    s.game.app().lib_ads.reset();
    EXPECT_EQ(ads_test::live_library_timers(s.game.rt()), 0) << c.name;
  }
}

}  // namespace
