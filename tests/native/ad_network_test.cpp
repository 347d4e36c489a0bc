// The shared simulated network: fill rate and latency on the virtual clock, misbehaviours, the test
// ads on screen (close button, countdown, banners) and a clean end with loads still pending.
#include <fstream>

#include "engine/events.hpp"
#include "tests/native/sim_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using sim_test::Sim;
using sim_test::with;

// Sets the three fields the tests vary; the rest of the configuration keeps its defaults.
native::NetworkConfig network(double fill, double latency,
                              native::Misbehaviour m = native::Misbehaviour::None) {
  native::NetworkConfig c;
  c.fill_rate = fill;
  c.latency_ms = latency;
  c.misbehaviour = m;
  return c;
}

// The last case has no latency at all and must still answer after the call has returned, so a
// caller can finish its own bookkeeping before the record arrives.
TEST(AdNetwork, AnswersAfterItsLatencyOnTheVirtualClockAsItsFillRateSays) {
  const struct {
    double fill, latency;
    const char* status;
  } cases[] = {{1, 300, "loaded"}, {0, 300, "noads"}, {1, 1500, "loaded"}, {0, 0, "noads"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latency);
    Sim sim("play", with("admob", network(c.fill, c.latency)));
    native::AdPlugin& admob = sim.plugin("admob");
    const double start = sim.harness.rt().now_ms();
    double answered = -1;
    // Notes the virtual time of the answer. The -1 start value makes the lower bound below fail if
    // no event arrives.
    sim.harness.rt().events().add("AdmobEvent", [&](const engine::Value&) { answered = sim.harness.rt().now_ms(); });
    admob.call("load_interstitial", {"unit", true, {}, {}});
    EXPECT_TRUE(sim.records.empty()) << "never from within the call";
    // Runs 50 ms past the latency, while the bounds below are tighter: a 300 ms load has to answer
    // at 300 ms or later and before 334 ms.
    sim.advance(c.latency + 50);
    ASSERT_EQ(sim.records.size(), 1u);
    EXPECT_EQ(sim.records[0]["status"].asString(), c.status);
    EXPECT_EQ(sim.records[0]["info"].isString(), std::string(c.status) == "noads") << "only a failed load says why";
    EXPECT_GE(answered - start, c.latency);
    EXPECT_LT(answered - start, c.latency + 34);
  }
  // A fill rate between: over many loads about that share fills.
  Sim sim("play", with("inmobi", network(0.5, 10)));
  // With 200 loads at 0.5, about 100 should fill. If the loads are independent the standard
  // deviation is about 7, so the limits of 60 and 140 lie more than five deviations away and leave
  // ample room for chance.
  for (int i = 0; i < 200; ++i) sim.plugin("inmobi").call("load_video", {"p"});
  sim.advance(100);
  const auto filled = std::count_if(sim.records.begin(), sim.records.end(),
                                    [](const engine::Value& r) { return r["status"] == "loaded"; });
  EXPECT_GT(filled, 60);
  EXPECT_LT(filled, 140);
}

TEST(AdNetwork, Misbehaviours) {
  using M = native::Misbehaviour;
  // `after` is a running total, since the records are not cleared between the two checks:
  // AnswersAtOnce has its one record within the call and still one a second later. The empty
  // provider of NeverAnswers is not compared with anything, because that case has no records to
  // loop over.
  const struct {
    M misbehaviour;
    std::size_t in_call, after;  // records from within the load call, and in all after 1 s
    const char* provider;
  } cases[] = {
      {M::None, 0, 1, "admob"},
      {M::NeverAnswers, 0, 0, ""},
      {M::AnswersTwice, 0, 2, "admob"},
      {M::AnswersAtOnce, 1, 1, "admob"},
      {M::WrongProvider, 0, 1, "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.misbehaviour));
    Sim sim("play", with("admob", network(1, 300, c.misbehaviour)));
    sim.plugin("admob").call("load_interstitial", {"unit", true, {}, {}});
    EXPECT_EQ(sim.records.size(), c.in_call);
    sim.advance(1000);
    ASSERT_EQ(sim.records.size(), c.after);
    for (const auto& r : sim.records) EXPECT_EQ(r["provider"].asString(), c.provider);
  }
}

TEST(AdNetwork, TheTestInterstitialClosesByItsButtonWhichAppearsAfterTwoSeconds) {
  Sim sim;
  native::AdPlugin& admob = sim.plugin("admob");
  bool game_touched = false;
  // A listener that covers the whole 320 x 480 area under the ad. The assignment also returns
  // true, which marks the touch as handled, and the flag reveals a touch that slipped through the
  // ad.
  auto below = sim.harness.rt().newRect(&sim.harness.rt().stage(), 160, 240, 320, 480);
  below->addTouchListener([&](engine::TouchEvent&) { return game_touched = true; });
  admob.call("load_interstitial", {"unit", true, {}, {}});
  // 400 ms is enough for the default latency of 300 ms, so the interstitial is loaded when the
  // show is called.
  sim.advance(400);
  admob.call("show_interstitial");
  sim.advance(100);
  // Drops the records of the load and the opening, so that later checks see only what the taps
  // cause.
  sim.take();

  auto ad = sim.find("test_interstitial");
  ASSERT_TRUE(ad);
  for (const char* words : {"admob", "interstitial", "test ad"}) {
    bool found = false;
    engine::for_each_back_to_front(ad, [&](engine::DisplayObject& o) {
      if (auto* t = dynamic_cast<engine::Text*>(&o)) found = found || t->text() == words;
    });
    EXPECT_TRUE(found) << words;
  }
  // The last child of the stage is drawn on top of the others, so the overlay has to be at the
  // back of this list.
  EXPECT_EQ(sim.harness.rt().stage().children().back()->name, "ad_overlay") << "above every scene";

  auto close = sim.find("test_ad_close");
  // The bounds are read while the button is still hidden, so that the early tap can be aimed at
  // the exact spot where it will appear.
  const auto b = close->contentBounds();
  sim.advance(1800);  // 1.9 s after the show
  EXPECT_FALSE(close->isVisible);
  sim.harness.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  EXPECT_TRUE(sim.find("test_interstitial")) << "no close button yet";
  EXPECT_TRUE(sim.records.empty());
  // The show is now 2.1 s old (100 + 1800 + 200 ms), just past the two seconds after which the
  // button appears.
  sim.advance(200);
  EXPECT_TRUE(close->isVisible);
  sim.tap("test_ad_close");
  EXPECT_FALSE(sim.find("test_interstitial"));
  EXPECT_EQ(sim.take(), std::vector<std::string>{"interstitial/closed"});
  EXPECT_FALSE(game_touched) << "the ad takes every touch while it is up";
  // The control for the check above: the same listener does react once the ad is gone, so its
  // silence was due to the ad and not to a rectangle that cannot be touched.
  sim.harness.tap(160, 240);
  EXPECT_TRUE(game_touched);
}

// The countdown rounds the remaining time up: after 2.5 s there are 2.5 s left and it reads 3.
// Closing then reports the video as aborted; closing after the full five seconds reports it as
// finished.
TEST(AdNetwork, TheRewardedVideoCountsDownFiveSecondsAndCanBeLeftEarly) {
  const struct {
    double watch_ms;
    const char* countdown;
    std::vector<std::string> records;
  } cases[] = {
      {2500, "reward in 3 s", {"rewardedVideo/show_video_started", "rewardedVideo/show_video_aborted"}},
      {5100, "reward earned", {"rewardedVideo/show_video_started", "rewardedVideo/show_video_finished"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.watch_ms);
    Sim sim;
    native::AdPlugin& admob = sim.plugin("admob");
    admob.call("load_video", {"unit", true, {}, {}});
    sim.advance(400);
    sim.take();
    admob.call("show_video");
    EXPECT_EQ(sim.text_of("test_ad_countdown"), "reward in 5 s");
    sim.advance(c.watch_ms);
    EXPECT_EQ(sim.text_of("test_ad_countdown"), c.countdown);
    sim.tap("test_ad_close");
    EXPECT_FALSE(sim.find("test_rewarded"));
    // Waits beyond the full five seconds, so a countdown that outlived its ad would have had time
    // to add a finish to an aborted video.
    sim.advance(6000);
    EXPECT_EQ(sim.take(), c.records) << "nothing more after it closed";
  }
}

TEST(AdNetwork, AnAdClosedBeforeItWasReportedOnScreenReportsThatFirst) {
  Sim sim;
  native::AdPlugin& admob = sim.plugin("admob");
  admob.call("load_video", {"unit", true, {}, {}});
  sim.advance(400);
  sim.take();
  // No time passes between show and release, so the ad closes before its start has been reported.
  // The records must still come as a pair in the natural order, because a listener may rely on a
  // start before an end.
  sim.harness.down(268, 32);  // a press that began before the ad came up, released on its button
  admob.call("show_video");
  sim.harness.up(268, 32);
  ASSERT_FALSE(sim.find("test_rewarded"));
  sim.advance(100);
  EXPECT_EQ(sim.take(), (std::vector<std::string>{"rewardedVideo/show_video_started", "rewardedVideo/show_video_aborted"}));
}

TEST(AdNetwork, BannersShowAtTheTopOrTheBottomAndHide) {
  // An alignment other than top or bottom falls back to the top. At the bottom, a 50 high banner
  // starts at 480 - 50 = 430.
  const struct {
    const char* align;
    double y_min, y_max;  // the banner's bounds in the 320 x 480 content area
  } cases[] = {{"top", 0, 50}, {"bottom", 430, 480}, {"center", 0, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    Sim sim;
    native::AdPlugin& admob = sim.plugin("admob");
    admob.call("load_banner", {"unit", true, {}, {}, c.align, "portrait"});
    EXPECT_FALSE(sim.find("test_banner")) << "shown only when it filled";
    sim.advance(400);
    EXPECT_EQ(sim.take(), std::vector<std::string>{"banner/loaded"});
    // The dump is kept in a variable because `node` points into it; a temporary would be gone
    // before the bounds are read.
    const engine::Value dump = engine::dump_tree(sim.harness.rt());
    const engine::Value* node = sim_test::dump_node(dump["stage"], "test_banner");
    ASSERT_TRUE(node);
    const engine::Value& bounds = (*node)["bounds"];
    // The four bounds are left, top, right and bottom in that order, so the horizontal pair is 0
    // and 2 and the vertical pair 1 and 3.
    EXPECT_NEAR(bounds[0].asDouble(), 0, 1.5);
    EXPECT_NEAR(bounds[2].asDouble(), 320, 1.5);
    EXPECT_NEAR(bounds[1].asDouble(), c.y_min, 1.5);
    EXPECT_NEAR(bounds[3].asDouble(), c.y_max, 1.5);
    EXPECT_EQ(sim.text_of("test_ad_words"), "admob test ad");

    // Hiding keeps the banner in the tree and changes its visibility, so show_banner can bring it
    // back at once without another load.
    admob.call("hide_banner");
    EXPECT_FALSE(sim.find("test_banner")->isVisible);
    admob.call("show_banner");
    EXPECT_TRUE(sim.find("test_banner")->isVisible);
    sim.tap("test_banner");
    EXPECT_EQ(sim.take(), std::vector<std::string>{"banner/clicked"});
  }
  // No fill: no banner, and one already up goes.
  Sim sim("play", with("fyber", network(0, 100)));
  sim.plugin("fyber").call("load_banner", {"bottom", "portrait"});
  sim.advance(200);
  EXPECT_EQ(sim.take(), std::vector<std::string>{"banner/noads"});
  EXPECT_FALSE(sim.find("test_banner"));
}

TEST(AdNetwork, DestroyedWithLoadsPendingAndAnAdUpItRunsNothing) {
  // The 2 s latency keeps the vungle load unanswered while the admob ads, on the default latency,
  // have loaded and are up.
  Sim sim("play", with("vungle", network(1, 2000)));
  // The baseline is taken after the plugins exist but before any call, so equality at the end
  // means that all timers the calls started have been cancelled.
  const std::size_t timers_before = sim.harness.rt().timers().list().size();
  native::AdPlugin& admob = sim.plugin("admob");
  admob.call("load_interstitial", {"unit", true, {}, {}});
  admob.call("load_banner", {"unit", true, {}, {}, "top", "portrait"});
  sim.advance(400);
  admob.call("show_interstitial");
  // The answer to this question is still outstanding when the plugins go. The callback fails the
  // test if it runs, even though nobody waits for it.
  admob.call("is_interstitial_loaded", {}, [](bool) { ADD_FAILURE() << "called after the end"; });
  sim.plugin("vungle").call("load_video", {"P"});
  sim.plugin("ironsource").call("init", {"key", true, false});
  ASSERT_TRUE(sim.find("test_interstitial") && sim.find("test_banner"));
  ASSERT_GT(sim.plugins->ad_network().pending_timers(), 0u);
  // Empties the list so that a later record can only come from the destruction or the time after
  // it.
  sim.records.clear();

  sim.plugins.reset();
  EXPECT_EQ(sim.harness.rt().timers().list().size(), timers_before);
  EXPECT_FALSE(sim.find("ad_overlay"));
  // Ten seconds outlast the 2 s load and the five seconds of a video, so any callback left behind
  // would have come due.
  sim.advance(10000);
  EXPECT_TRUE(sim.records.empty());
}

TEST(AdNetwork, AJsonFileConfiguresTheNetworksAndTheInstalledPackages) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "networks.json";
  // The stream is a temporary, destroyed at the end of this statement; that flushes and closes the
  // file before from_file reads it.
  std::ofstream(file) << R"({
    "ad_networks": {
      "default": {"fill_rate": 0.5, "latency_ms": 800},
      "admob": {"fill_rate": 0, "misbehaviour": "answers_twice", "missing": ["load_video"]},
      "vungle": {"fill_rate": 7, "latency_ms": -1, "misbehaviour": "sometimes"}
    },
    "pimvelLib": {"installed_packages": ["com.example.one", "", 5, "com.example.two"]}
  })";
  const auto config = native::PluginConfig::from_file(file);
  ASSERT_TRUE(config);
  const auto& n = config->ad_networks;
  // Values are merged one by one: admob's own fill rate of 0 replaces 0.5, while the latency it
  // does not give comes from "default".
  EXPECT_EQ(n.of("admob").fill_rate, 0);
  EXPECT_EQ(n.of("admob").latency_ms, 800) << "read over the default";
  EXPECT_EQ(n.of("admob").misbehaviour, native::Misbehaviour::AnswersTwice);
  EXPECT_EQ(n.of("admob").missing, std::set<std::string>{"load_video"});
  // An unusable value costs just that setting. 7 is no valid rate, -1 no valid latency and
  // "sometimes" no known misbehaviour, so they fall back to 0.5, 800 and None, and the file as a
  // whole is still accepted.
  EXPECT_EQ(n.of("vungle").fill_rate, 0.5) << "out of range keeps the default";
  EXPECT_EQ(n.of("vungle").latency_ms, 800);
  EXPECT_EQ(n.of("vungle").misbehaviour, native::Misbehaviour::None);
  EXPECT_EQ(n.of("kidoz").fill_rate, 0.5);
  // The empty name and the number are skipped, and the remaining packages keep their order.
  EXPECT_EQ(config->pimvel_lib.installed_packages,
            (std::vector<std::string>{"com.example.one", "com.example.two"}));

  // Without a file, loads always fill after 300 ms, which is what lets the tests on a plain Sim go
  // on after advancing 400 ms.
  const native::PluginConfig d = native::PluginConfig::defaults();
  EXPECT_EQ(d.ad_networks.of("admob").fill_rate, 1);
  EXPECT_EQ(d.ad_networks.of("admob").latency_ms, 300);
}

}  // namespace
