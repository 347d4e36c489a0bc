// Rewarded videos: when is_video_ready answers false and schedules a reload, the per-tag day and hour
// limits kept in "lib_ads_data.json", the show, and what the provider's reports make of the outcome.
#include "tests/lib_ads/units_fixture.hpp"

namespace {

using ads::ad_unit;
using ads_test::unit_entry;
using ads_test::unit_provider;
using ads_test::Units;

// A rewarded hook with limits for the tag "coins": shows_per_day and shows_per_hour as given (JSON),
// carried in its "par" text.
std::string rewarded(const std::string& per_day, const std::string& per_hour) {
  // The arguments are pasted in as raw JSON, so a limit meant as text brings its own quotes
  // ("\"3\""). The finished object is not nested in the entry: it is encoded once more, so that
  // "par" holds it as a JSON string with its inner quotes escaped.
  const std::string limits = R"({"coins": {"shows_per_day": )" + per_day + R"(, "shows_per_hour": )" + per_hour + "}}";
  return unit_entry("admob", 1, "rewarded_video", "\"par\": " + engine::json_encode(engine::Value(limits)));
}

// The current rewarded hook, loaded.
void load_current(Units& u) {
  // Sets the road map's fields by hand instead of going through a load, so net->calls stays empty
  // and no timer is armed. The counter is 1-based: 1 stands for hooks[0], and 0 means no hook. A
  // document with a video entry must have been applied first, or hooks[0] does not exist.
  ads::road_map& map = u.map(ad_unit::video);
  map.counter = 1;
  map.hooks[0].success = true;
  map.hooks[0].last_try = u.now();
}

// Each table case starts from a hook that is ready to show and breaks one condition, so the logged
// text tells which check gave the false answer.
TEST(RewardedVideo, NotReadyAnswersFalseAndSchedulesAReloadUnlessOnlyChecking) {
  const struct {
    const char* name;
    std::function<void(Units&)> arrange;
    const char* log;
  } cases[] = {
      {"unit closed", [](Units& u) { (*u.ads().can_serve_ads)[ad_unit::video] = false; }, "is_video_ready - cant serve video"},
      {"no hook at counter", [](Units& u) { u.map(ad_unit::video).counter = 0; }, "is_video_ready - bad hook_settings"},
      {"provider not started", [](Units& u) { u.ads().providers_data.at("admob").initialized = false; },
       "is_video_ready - bad provider"},
      {"provider not ready", [](Units& u) { u.net->video_ready = false; }, "is_video_ready: false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Units u;
    u.apply(rewarded("5", "5"), {ad_unit::video});
    load_current(u);
    c.arrange(u);
    // The order matters: the plain check goes first, while no timer has been armed, so the -1
    // after it proves that it scheduled nothing. is_video_ready then gives the same answer but
    // arms the 1 s reload.
    EXPECT_FALSE(u.ads().check_is_video_ready("coins"));
    EXPECT_TRUE(u.game.logged(c.log));
    EXPECT_EQ(u.timer_seconds(ad_unit::video), -1) << "check_is_video_ready arms no timer";
    EXPECT_FALSE(u.ads().is_video_ready("coins"));
    EXPECT_TRUE(u.game.logged("is_video_ready - no video, preload new one"));
    EXPECT_EQ(u.timer_seconds(ad_unit::video), 1);
    // Clears the reload armed by the call above; otherwise timer_seconds would still find it and
    // return 1 instead of -1 in the auto_load_video check.
    u.ads().set_preload_timer(ad_unit::video, std::nullopt);
    u.ads().auto_load_video = false;
    EXPECT_FALSE(u.ads().is_video_ready("coins"));
    EXPECT_EQ(u.timer_seconds(ad_unit::video), -1) << "without auto_load_video";
  }
  // The wrong type or a provider without the check.
  Units u;
  // The mask removes a single bit, so this provider still loads and shows videos but does not list
  // the readiness check among its operations. It is registered for vungle, which the fixture
  // leaves without a module, and before apply puts that network in the document.
  auto no_check = std::make_shared<unit_provider>(u.game.rt(), unit_provider::kAllOps & ~static_cast<std::uint32_t>(
                                                                                              ads::ad_operation::is_rewarded_video_ready));
  u.ads().provide_module("lib_ads.lib_ads_vungle", [no_check] { return no_check; });
  u.apply(unit_entry("vungle", 1, "rewarded_video"), {ad_unit::video});
  load_current(u);
  EXPECT_FALSE(u.ads().check_is_video_ready(std::nullopt));
  EXPECT_TRUE(u.game.logged("is_video_ready - missing check function"));
  // The hook still belongs to the provider without the check, so the "bad type" message shows that
  // the type is examined before the absence of the check function can end the call.
  u.map(ad_unit::video).hooks[0].ty = "banner";
  EXPECT_FALSE(u.ads().check_is_video_ready(std::nullopt));
  EXPECT_TRUE(u.game.logged("is_video_ready - bad type"));
}

// A limit refuses once the number of views reaches it. With 1 a day and views 1500 and 70 minutes
// old, the first falls out of the 24 hours and the remaining one already meets the limit. With 2
// an hour, views 70 and 61 minutes old stay in the list but count for nothing in the hour.
TEST(RewardedVideo, TheTagsLimitsCountTheViewsOfTheLastDayAndHour) {
  constexpr double kMin = 60;
  const struct {
    const char* name;
    std::string per_day, per_hour;
    // An absent list differs from a list with entries: with a limit of 0, one view is refused, yet
    // a tag without a list is ready and nothing is written for it.
    std::optional<std::vector<double>> views;  // minutes ago; absent: no list for the tag
    bool ready;
    std::vector<double> kept;  // minutes ago
    const char* log;
    // False for the two cases that leave the file without a "coins" list: the tag has no views, or
    // neither limit can be read as a number.
    bool saved = true;  // the pruned list was written to the file
  } cases[] = {
      {"two views in the hour, 2 an hour", "10", "2", std::vector<double>{50, 30}, false, {50, 30},
       "too many rewarded views last hour"},
      {"two views over an hour ago", "10", "2", std::vector<double>{70, 61}, true, {70, 61}, "is_video_ready: true"},
      {"a view 25 h old is dropped", "1", "1", std::vector<double>{25 * 60, 70}, false, {70}, "too many rewarded views last day"},
      {"limit 0 after one view", "0", "\"x\"", std::vector<double>{30}, false, {30}, "too many rewarded views last day"},
      {"limit 0 without a recorded view", "0", "0", std::nullopt, true, {}, "is_video_ready: true", false},
      {"limits as text", "\"3\"", "\"5\"", std::vector<double>{100, 90, 80}, false, {100, 90, 80},
       "too many rewarded views last day"},
      {"no limit converts to a number", "\"many\"", "null", std::vector<double>{10, 5}, true, {10, 5},
       "is_video_ready: true", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Units u;
    u.apply(rewarded(c.per_day, c.per_hour), {ad_unit::video});
    load_current(u);
    // The list is indexed only when the case has views, so the case without them reaches the check
    // with no entry for the tag.
    if (c.views) {
      auto& list = u.ads().data.reward_views["coins"];
      for (double m : *c.views) list.push_back(u.now() - m * kMin);
    }
    EXPECT_EQ(u.ads().is_video_ready("coins"), c.ready);
    EXPECT_TRUE(u.game.logged(c.log));
    std::vector<double> kept;
    // Repeats the arithmetic that built the list. The clock has not been advanced in between, so
    // the doubles come out identical and the lists can be compared exactly, without a tolerance.
    for (double m : c.kept) kept.push_back(u.now() - m * kMin);
    if (c.views) {
      EXPECT_EQ(u.ads().data.reward_views["coins"], kept);
    }
    const engine::Value file = u.game.document("lib_ads_data.json").value();
    EXPECT_EQ(file["coins"].isArray(), c.saved);
    if (c.saved) {
      EXPECT_EQ(file["coins"].size(), kept.size()) << "the pruned list is saved";
    }
    // Asked after the "coins" answer, which in several cases was a refusal: the limits bind the
    // tag and not the hook, so the same loaded video remains available to other callers.
    EXPECT_TRUE(u.ads().is_video_ready(std::nullopt)) << "no tag, no limits";
    EXPECT_TRUE(u.ads().is_video_ready("gems")) << "a tag the hook has no record for";
  }
}

TEST(RewardedVideo, AShowRecordsItsViewAndHidesTheBannerKeepingItsState) {
  Units u;
  u.apply(unit_entry("admob", 1, "banner") + ", " + rewarded("5", "5"), {ad_unit::video});
  // The document has been applied but its video hook is not loaded, so the show stops before it
  // hides the banner or records a view. The lookup below uses count so that it does not add the
  // tag itself.
  u.ads().show_video("coins");
  EXPECT_TRUE(u.net->calls.empty()) << "nothing loaded: nothing happens";
  EXPECT_FALSE(u.ads().data.reward_views.count("coins"));

  load_current(u);
  u.ads().show_video("coins");
  // The banner is hidden before the video is shown. keep_banner_hidden stays false, so this hiding
  // is not taken for a lasting one and the banner can come back after the video.
  EXPECT_EQ(u.net->calls, (std::vector<std::string>{"hide_banner admob 1", "show_rewarded_video admob 1"}));
  EXPECT_FALSE(u.ads().keep_banner_hidden);
  EXPECT_FALSE(u.ads().banner_bg->isVisible);
  // The view is stamped when the show is requested: the provider has reported nothing at this
  // point, yet the time is already in memory and in the file.
  EXPECT_EQ(u.ads().data.reward_views["coins"], std::vector<double>{u.now()});
  EXPECT_EQ(u.game.document("lib_ads_data.json").value()["coins"][0].asDouble(), u.now());
}

// "closed" sends the app a failed end unless a success came before it. Leaving early is therefore
// heard as false twice, once from the playback_ended report and once from the close, while a
// watched video is heard once. The close also clears the success, so the second video in the last
// case yields false.
TEST(RewardedVideo, TheOutcomeReachesTheAppOnceAndTheNextVideoAndBannerAreScheduled) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, bool>> reports;  // action, success
    std::vector<bool> results;                          // "playback_ended" successes the app hears
  } cases[] = {
      {"watched to the end", {{"displayed", true}, {"playback_ended", true}, {"closed", true}}, {true}},
      {"left early", {{"displayed", true}, {"playback_ended", false}, {"closed", true}}, {false, false}},
      {"closed without an end", {{"displayed", true}, {"closed", true}}, {false}},
      {"an old success does not count for the next video",
       {{"displayed", true}, {"playback_ended", true}, {"closed", true}, {"displayed", true}, {"closed", true}},
       {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Units u;
    u.apply(unit_entry("admob", 1, "banner") + ", " + rewarded("5", "5"), {ad_unit::video});
    std::vector<bool> heard;
    u.game.rt().events().add("rewarded_video_event", [&heard](const engine::Value& e) {
      if (e["action"].asString() == "playback_ended") heard.push_back(e["success"].asBool());
    });
    const double before = u.ads().global_last_ad_shown.value_or(0);
    // Moves the clock on before the reports, so that a new pacing stamp is strictly greater than
    // the value read above.
    u.game.harness().shift_system_time(30);
    for (const auto& [action, success] : c.reports) u.net->report("video_event", "admob", action, success);
    EXPECT_EQ(heard, c.results);
    EXPECT_EQ(u.timer_seconds(ad_unit::video), 3);
    EXPECT_EQ(u.timer_seconds(ad_unit::banner), 1);
    EXPECT_FALSE(u.ads().rewarded_video_success);
    // Looking at the second report is enough: all cases begin with "displayed", and those with a
    // playback end have it next. The end stamps the pacing even when its success is false, as in
    // "left early".
    const bool ended = std::string(c.reports[1].first) == "playback_ended";
    EXPECT_EQ(u.ads().global_last_ad_shown.value_or(0) > before, ended) << "only a playback end stamps the pacing";
    EXPECT_EQ(u.ads().was_tried_before == true, ended);
  }
}

// A provider that answers from inside its calls: a failed load is stamped and the loop steps on by
// the 3 s timer; a show whose whole playback is reported within the call is booked and heard once.
TEST(RewardedVideo, AnswersFromInsideTheProvidersCallsAreTakenLikeLaterOnes) {
  Units u;
  u.apply(unit_entry("admob", 1, "banner") + ", " + rewarded("5", "5"), {ad_unit::video});
  bool load_fails = true;
  // load_fails is captured by reference, so changing it later in the test turns the next load into
  // a success without installing another callback. For a show, all three reports arrive before
  // show_rewarded_video has returned.
  u.net->inside_call = [&](const std::string& op, const ads::hook& h) {
    if (op == "load_rewarded_video") u.net->report("video_event", h.p, "preload", !load_fails);
    if (op != "show_rewarded_video") return;
    for (const char* action : {"displayed", "playback_ended", "closed"}) u.net->report("video_event", h.p, action, true);
  };
  std::vector<std::string> heard;
  u.game.rt().events().add("rewarded_video_event", [&heard](const engine::Value& e) {
    heard.push_back(e["action"].asString() + " " + engine::to_text(e["success"]));
  });
  ads::road_map& map = u.map(ad_unit::video);

  // The failure is reported while preload_video is still waiting for the provider's call to
  // return. The cleared listen_to shows that the answer was matched to its hook and that no answer
  // is awaited any more.
  u.ads().preload_video();
  EXPECT_EQ(map.hooks[0].success, false);
  EXPECT_FALSE(map.listen_to);
  EXPECT_EQ(u.timer_seconds(ad_unit::video), 3);

  // 3 s later the only hook is still in its retry wait: the circle ends and rests 45 s; then it loads.
  load_fails = false;
  // 3.1 s lets the 3 s timer fire at 3 s. The 45 s rest starts there and ends at 48 s, inside the
  // next advance, which reaches 48.1 s.
  u.game.advance(3100);
  EXPECT_EQ(u.net->count("load_rewarded_video"), 1);
  EXPECT_EQ(u.timer_seconds(ad_unit::video), 45);
  u.game.advance(45000);
  EXPECT_EQ(map.hooks[0].success, true);
  EXPECT_EQ(map.counter, 1);
  u.ads().show_video("coins");
  // The listener takes all actions, so this also shows that "displayed" and "closed" are not
  // passed on and that the close after a success adds no second playback_ended.
  EXPECT_EQ(heard, (std::vector<std::string>{"preload false", "preload true", "playback_ended true"}));
  EXPECT_EQ(map.hooks[0].displayed, 1);
  EXPECT_EQ(map.counter, 0);
  EXPECT_EQ(u.timer_seconds(ad_unit::video), 3);
  EXPECT_EQ(u.timer_seconds(ad_unit::banner), 1);
}

}  // namespace
