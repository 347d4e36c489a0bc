// What the Vungle adapter adds to the contract: its start with the placement list, and the load-check
// timers of iOS loads against the simulated network.
#include <gtest/gtest.h>

#include "engine/runtime.hpp"
#include "engine/widgets.hpp"
#include "lib_ads/lib_ads_vungle.hpp"
#include "tests/lib_ads/plugin_adapter_game.hpp"

namespace {

using adapter_test::adapter_case;
using adapter_test::adapter_game;

ads::hook placement(const char* sid) {
  ads::hook h;
  h.p = "vungle";
  h.sid = sid;
  return h;
}

// A started Vungle adapter on a store whose network answers as `network` says.
struct VungleGame : adapter_test::plugin_adapter_game<ads::lib_ads_vungle> {
  // The simulated network is configured before the start and before any load, so its latency and
  // misbehaviour apply from the first request. Every test built on this type begins with an
  // adapter that is already started.
  explicit VungleGame(const std::string& store, native::NetworkConfig network = {})
      : plugin_adapter_game(adapter_test::plugin_case<ads::lib_ads_vungle>("vungle", "VungleEvent", store)) {
    configure(std::move(network));
    engine::Value params(Json::objectValue);
    params["pid"] = "vungle-app";
    // At the start `sid` is an array with all placements, whereas in a hook it is the single
    // placement to load or show.
    params["sid"].append("PLACE-1");
    params["sid"].append("PLACE-2");
    vungle().init(params);
  }
  ads::lib_ads_vungle& vungle() { return adapter(); }
};

// With the defaults a network fills each request and answers properly, so a test states only what
// differs. A fill rate of 0 makes every load fail.
native::NetworkConfig answering(double latency_ms, double fill_rate = 1,
                                native::Misbehaviour misbehaviour = native::Misbehaviour::None) {
  native::NetworkConfig n;
  n.latency_ms = latency_ms;
  n.fill_rate = fill_rate;
  n.misbehaviour = misbehaviour;
  return n;
}

// Fills, but every record names another provider: the adapter hears nothing of its loads.
native::NetworkConfig silent_fill() { return answering(300, 1, native::Misbehaviour::WrongProvider); }

TEST(VungleAdapter, StartsWithThePlacementListOnce) {
  VungleGame v("itunes");
  EXPECT_EQ(v.g.backend_calls().back(), R"(init("vungle-app", ["PLACE-1","PLACE-2"], false, false))");
  EXPECT_TRUE(v.g.game.logged("vungle placements"));

  // Without placements the SDK stays unstarted, and a later call does not retry.
  adapter_case c = adapter_test::plugin_case<ads::lib_ads_vungle>("vungle", "VungleEvent", "play");
  // The plain game is used here because VungleGame would already have started the adapter with its
  // placements.
  adapter_game g(c);
  engine::Value params(Json::objectValue);
  params["pid"] = "vungle-app";
  g.adapter->init(params);
  params["sid"].append("PLACE-1");
  g.adapter->init(params);
  EXPECT_EQ(g.backend_calls(), std::vector<std::string>{"SetDebugMode(true)"});
  g.feed("interstitial", "loaded");
  EXPECT_EQ(g.events.size(), 1u) << "listening all the same";
}

TEST(VungleAdapter, LoadsAndShowsNameTheHooksOwnPlacement) {
  VungleGame v("play");
  v.vungle().load_interstitial(placement("PLACE-1"));
  v.vungle().load_rewarded_video(placement("PLACE-2"));
  v.advance(1000);
  // PLACE-1 was loaded as an interstitial, so it is not ready as a rewarded video.
  EXPECT_FALSE(v.vungle().is_rewarded_video_ready(placement("PLACE-1")));
  EXPECT_TRUE(v.vungle().is_rewarded_video_ready(placement("PLACE-2")));
  // The show asks about readiness once more, which is why is_video_loaded appears twice for
  // PLACE-2.
  v.vungle().show_rewarded_video(placement("PLACE-2"));
  const auto calls = v.g.backend_calls();
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.end()),  // after SetDebugMode and init
            (std::vector<std::string>{R"(load_interstitial("PLACE-1"))", R"(load_video("PLACE-2"))",
                                      R"(is_video_loaded("PLACE-1"))", R"(is_video_loaded("PLACE-2"))",
                                      R"(is_video_loaded("PLACE-2"))", R"(show_video("PLACE-2"))"}));
}

TEST(VungleAdapter, AnUnansweredIosLoadIsAnsweredByItsTimerAfter15Seconds) {
  // The network does fill after 300 ms, but the adapter drops the foreign records, so the timer is
  // the only source of an answer. It then finds the ad ready and reports true.
  VungleGame v("itunes", silent_fill());
  EXPECT_EQ(v.vungle().check_delay(), 15);
  v.vungle().load_interstitial(placement("PLACE-1"));
  v.vungle().load_rewarded_video(placement("PLACE-2"));
  // The two advances stop at 14.9 s and 15.1 s, just before and just after the check is due.
  v.advance(14900);
  EXPECT_TRUE(v.take().empty());
  v.advance(200);
  // Each type answers under its own unit event, with the plugin's readiness for its placement.
  EXPECT_EQ(v.take(), (std::vector<std::string>{"interstitial_event preload true", "video_event preload true"}));

  // Here the plugin has nothing ready when the timer asks, so the same check reports false.
  VungleGame never("itunes", answering(300, 1, native::Misbehaviour::NeverAnswers));
  never.vungle().load_interstitial(placement("PLACE-1"));
  never.advance(15100);
  EXPECT_EQ(never.take(), std::vector<std::string>{"interstitial_event preload false"});
}

TEST(VungleAdapter, AReportedLoadStopsItsTimerButNoadsDoesNot) {
  // The answer comes after 5 s, well inside the 15 s. Running on to 30 s passes the moment when a
  // timer left running would have answered a second time.
  VungleGame loaded("itunes", answering(5000));
  loaded.vungle().load_rewarded_video(placement("PLACE-1"));
  loaded.advance(30000);
  EXPECT_EQ(loaded.take(), std::vector<std::string>{"video_event preload true"}) << "exactly one answer";

  // The failed load is reported after about 2 s, and its timer keeps running. The advances add up
  // to 2100 + 12800 = 14900 ms, still silent, and 200 ms more bring the second "false".
  VungleGame noads("itunes", answering(2000, 0));
  noads.vungle().load_interstitial(placement("PLACE-1"));
  noads.advance(2100);
  EXPECT_EQ(noads.take(), std::vector<std::string>{"interstitial_event preload false"});
  noads.advance(12800);
  EXPECT_TRUE(noads.take().empty());
  noads.advance(200);
  EXPECT_EQ(noads.take(), std::vector<std::string>{"interstitial_event preload false"}) << "15 s after the load";
}

TEST(VungleAdapter, ASecondLoadReplacesThePendingTimer) {
  VungleGame v("itunes", silent_fill());
  v.vungle().load_interstitial(placement("PLACE-1"));
  v.advance(10000);
  // The first timer was due at 15 s. This load at 10 s moves the check to 25 s, so the silence up
  // to 24.9 s proves that the old timer is gone.
  v.vungle().load_interstitial(placement("PLACE-2"));
  v.advance(14900);
  EXPECT_TRUE(v.take().empty()) << "counted from the second load";
  v.advance(200);
  EXPECT_EQ(v.take(), std::vector<std::string>{"interstitial_event preload true"});
  // A further 30 s would bring out any second timer left over from the two loads.
  v.advance(30000);
  EXPECT_TRUE(v.take().empty());
}

TEST(VungleAdapter, TimersOnlyOnIosAndNoneAfterExit) {
  // The silent network would expose a timer on this store as well: with none running, the loads
  // stay unanswered and no timer start is logged.
  VungleGame play("play", silent_fill());
  play.vungle().load_interstitial(placement("PLACE-1"));
  play.vungle().load_rewarded_video(placement("PLACE-1"));
  play.advance(30000);
  EXPECT_TRUE(play.take().empty());
  EXPECT_FALSE(play.g.game.logged("start timer"));

  VungleGame ios("itunes", silent_fill());
  ios.vungle().load_interstitial(placement("PLACE-1"));
  ios.vungle().load_rewarded_video(placement("PLACE-1"));
  // The exit event arrives while both timers are pending. Each is cancelled under its own type,
  // and nothing is reported after the 15 s have passed.
  ios.vungle().onSystemEvent("applicationExit");
  ios.advance(30000);
  EXPECT_TRUE(ios.take().empty());
  EXPECT_TRUE(ios.g.game.logged("cancel timer interstitial"));
  EXPECT_TRUE(ios.g.game.logged("cancel timer rewardedVideo"));
}

TEST(VungleAdapter, TestPanelTogglesRelabelThemselves) {
  VungleGame v("itunes");
  auto panel = v.vungle().test(10, 20);
  // The panel must be on the stage before the harness can find its buttons by name and tap them.
  v.g.game.rt().stage().insert(panel);
  EXPECT_EQ(panel->y, 20);
  const auto label_of = [&](const char* name) {
    // A missing button, or one of another type, gives an empty label, so the comparison fails
    // without dereferencing null.
    auto button = std::dynamic_pointer_cast<engine::PushButton>(v.g.game.harness().find(name));
    return button ? button->label_view->text() : std::string();
  };
  const auto tap = [&](const char* name) {
    auto button = v.g.game.harness().find(name);
    // The assertion leaves only this lambda, not the test, so after a failed tap the following
    // checks still run.
    ASSERT_TRUE(button) << name;
    // The tap goes to the middle of the button's current bounds, which are read anew each time.
    const auto b = button->contentBounds();
    v.g.game.harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  };
  EXPECT_EQ(panel->child(1)->y, 0) << "the first button at the top";
  // The label names what the next tap will do, so after logging has been turned on it offers to
  // turn it off.
  tap("Logging toggle");
  EXPECT_EQ(label_of("Logging toggle"), "Turn SDK logging OFF");
  tap("Logging toggle");
  EXPECT_EQ(label_of("Logging toggle"), "Turn SDK logging ON");
  tap("GDPR Status Toggle");
  EXPECT_EQ(label_of("GDPR Status Toggle"), "Set GDPR Consent to 1");
  tap("GDPR Status Toggle");
  EXPECT_EQ(label_of("GDPR Status Toggle"), "Set GDPR Consent to 0");
  const auto calls = v.g.backend_calls();
  // The six last calls are those of the four taps: one for each logging tap, and a status read
  // followed by a write for each GDPR tap.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 6, calls.end()),
            (std::vector<std::string>{"SetSDKLogging(true)", "SetSDKLogging(false)", "get_gdpr_status()",
                                      "set_gdpr_status(4)", "get_gdpr_status()", "set_gdpr_status(1)"}));
}

}  // namespace
