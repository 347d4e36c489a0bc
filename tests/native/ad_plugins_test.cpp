// The per-network plugins: operation names and argument orders, native event names and statuses, and
// the readiness answers, each over the shared simulated network.
#include "tests/native/sim_fixture.hpp"

namespace {

using native::Args;
using sim_test::Sim;

// Asks a readiness operation; one that answers through a callback gets a frame to answer.
bool ready(Sim& sim, native::AdPlugin& plugin, const std::string& op, const Args& args) {
  // Networks answer in one of two ways: a bool returned from the call, or a null result followed
  // by the callback. The callback writes to this local by reference, so it has to run before the
  // function returns; a late answer would write to a dead variable.
  std::optional<bool> later;
  const engine::Value now = plugin.call(op, args, [&](bool answer) { later = answer; });
  if (now.isBool()) return now.asBool();
  sim.harness.frames(1);
  EXPECT_TRUE(later) << op << " answered nothing";
  // A readiness call that never answered has already been marked as a failure above; false then
  // lets the test carry on.
  return later.value_or(false);
}

// The cases share one course: load, wait, ask for readiness, show, wait for the close button,
// close, ask again. They differ in the names and arguments of the operations and in the records
// expected, so a new network needs a table row and no new code.
TEST(AdPlugins, EachNetworkLoadsShowsAndClosesInItsOwnWords) {
  const struct {
    const char* network;
    const char* load;
    Args load_args;
    // Shows how arguments are written in the recorded call: text in quotes, numbers and booleans
    // bare, and an empty {} as null. For admob, {"unit/1", true, {}, {}} becomes ("unit/1", true,
    // null, null).
    const char* recorded;  // the load call as the plugin recorded it
    const char* ready;     // "" when the network has no readiness call for the kind
    Args ready_args;
    const char* show;
    Args show_args;
    std::vector<std::string> records;  // from the load to the ad's close
    // True for ironsource, which loads its next video while one is showing; that is why its row
    // has a second "loaded" between the opening and the finish.
    bool caches_again = false;         // ready again right after a show
  } cases[] = {
      {"admob", "load_interstitial", {"unit/1", true, {}, {}}, R"(load_interstitial("unit/1", true, null, null))",
       "is_interstitial_loaded", {}, "show_interstitial", {},
       {"interstitial/loaded", "interstitial/opened", "interstitial/closed"}},
      {"admob", "load_video", {"unit/2", false, {}, {}}, R"(load_video("unit/2", false, null, null))",
       "is_video_loaded", {}, "show_video", {},
       {"rewardedVideo/loaded", "rewardedVideo/show_video_started", "rewardedVideo/show_video_finished"}},
      {"adcolony", "load_video", {"zone1", "app"}, R"(load_video("zone1", "app"))", "is_video_loaded", {},
       "show_video", {"zone1"},
       {"rewardedVideo/loaded", "rewardedVideo/show_video_started", "rewardedVideo/show_video_finished"}},
      {"applovin", "load_interstitial", {{}}, "load_interstitial(null)", "is_interstitial_loaded", {},
       "show_interstitial", {}, {"interstitial/loaded", "interstitial/displayed", "interstitial/closed"}},
      {"avocarrot", "load_interstitial", {"p"}, R"(load_interstitial("p"))", "is_interstitial_ready", {},
       "show_interstitial", {}, {"interstitial/loaded", "interstitial/displayed", "interstitial/closed"}},
      {"chartboost", "load", {}, "load()", "isLoaded", {}, "show", {},
       {"interstitial/loaded", "interstitial/opened", "interstitial/closed"}},
      {"fyber", "load_interstitial", {}, "load_interstitial()", "", {}, "show_interstitial", {},
       {"interstitial/loaded", "interstitial/displayed", "interstitial/show_interstitial_closed"}},
      {"inmobi", "load_video", {"p"}, R"(load_video("p"))", "is_video_loaded", {}, "show_video", {},
       {"rewardedVideo/loaded", "rewardedVideo/show_video_started", "rewardedVideo/show_video_finished"}},
      // Rewarded videos load by themselves from the start on, and again while one shows.
      {"ironsource", "init", {"key", true, false}, R"(init("key", true, false))", "is_video_loaded", {},
       "show_video", {"place"},
       {"rewardedVideo/loaded", "rewardedVideo/opened", "rewardedVideo/loaded", "rewardedVideo/show_video_finished"},
       true},
      {"unityads", "load_skippable_video", {"video"}, R"(load_skippable_video("video"))",
       "is_skippable_video_loaded", {"video"}, "show_skippable_video", {"video"},
       {"interstitial/loaded", "interstitial/displayed", "interstitial/finished"}},
      {"kidoz", "load_video", {}, "load_video()", "is_video_loaded", {}, "show_video", {},
       {"rewardedVideo/loaded", "rewardedVideo/displayed", "rewardedVideo/reward", "rewardedVideo/closed"}},
      {"mobvista", "load_video", {"sid"}, R"(load_video("sid"))", "is_video_loaded", {"sid"}, "show_video",
       {"tid", "sid"},
       {"rewardedVideo/loaded", "rewardedVideo/show_video_started", "rewardedVideo/show_video_finished"}},
      {"mytarget", "load_interstitial", {"sid"}, R"(load_interstitial("sid"))", "", {}, "show_interstitial", {},
       {"interstitial/loaded", "interstitial/opened", "interstitial/closed"}},
      {"onemobile", "load_interstitial", {"pid", "sid"}, R"(load_interstitial("pid", "sid"))", "", {},
       "show_interstitial", {}, {"interstitial/loaded", "interstitial/opened", "interstitial/closed"}},
      {"smaato", "load_skippable_video", {"pid", "sid"}, R"(load_skippable_video("pid", "sid"))", "", {},
       "show_skippable_video", {}, {"interstitial/loaded", "interstitial/opened", "interstitial/closed"}},
      {"startapp", "load_video", {}, "load_video()", "is_video_loaded", {}, "show_video", {},
       {"rewardedVideo/loaded", "rewardedVideo/show_video_started", "rewardedVideo/show_video_finished"}},
      {"superawesome", "load_interstitial", {12345}, "load_interstitial(12345)", "", {}, "show_interstitial",
       {12345}, {"interstitial/loaded", "interstitial/displayed", "interstitial/closed"}},
      {"vungle", "load_video", {"P1"}, R"(load_video("P1"))", "is_video_loaded", {"P1"}, "show_video", {"P1"},
       {"rewardedVideo/loaded", "rewardedVideo/show_video_started", "rewardedVideo/show_video_finished"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.network) + " " + c.load);
    Sim sim;
    native::AdPlugin& plugin = sim.plugin(c.network);
    plugin.call(c.load, c.load_args);
    // Has to stop the test on failure, because the next line reads the first recorded call.
    ASSERT_FALSE(plugin.calls().empty());
    EXPECT_EQ(plugin.calls()[0].text(), c.recorded);
    sim.advance(400);
    // Tests the first character, so the empty name used by networks without a readiness call skips
    // the question.
    if (*c.ready) {
      EXPECT_TRUE(ready(sim, plugin, c.ready, c.ready_args));
    }
    plugin.call(c.show, c.show_args);
    // Goes by what is on screen and not by the operation's name: unityads and smaato load a
    // "skippable video" that comes up as an interstitial.
    const bool rewarded = sim.find("test_rewarded") != nullptr;
    ASSERT_TRUE(rewarded || sim.find("test_interstitial"));
    // A rewarded video is watched past its five seconds so that the close counts as a finish; an
    // interstitial needs just over two seconds for its close button to appear.
    sim.advance(rewarded ? 5100 : 2100);
    sim.tap("test_ad_close");
    EXPECT_FALSE(sim.find("test_interstitial") || sim.find("test_rewarded"));
    if (*c.ready) {
      // The close has used up the loaded ad, so readiness falls back to false, except where the
      // network has already cached another.
      EXPECT_EQ(ready(sim, plugin, c.ready, c.ready_args), c.caches_again) << "a shown ad is used up";
    }
    // Runs before take, which empties the records and gives back only kind and status; the event
    // name and provider can no longer be checked after it.
    for (const auto& r : sim.records) {
      EXPECT_EQ(r["name"].asString(), plugin.event_name());
      EXPECT_EQ(r["provider"].asString(), c.network);
    }
    EXPECT_EQ(sim.take(), c.records);
  }
}

TEST(AdPlugins, ReadinessAndShowsFollowTheNamedPlacement) {
  Sim sim;
  native::AdPlugin& vungle = sim.plugin("vungle");
  // A load fills one placement of one kind. Asking for placement "B", or for an interstitial under
  // the same name "A", must not find it.
  vungle.call("load_video", {"A"});
  sim.advance(400);
  EXPECT_TRUE(vungle.call("is_video_loaded", {"A"}).asBool());
  EXPECT_FALSE(vungle.call("is_video_loaded", {"B"}).asBool());
  EXPECT_FALSE(vungle.call("is_interstitial_loaded", {"A"}).asBool()) << "kinds are kept apart";
  sim.take();
  // "A" is loaded, but the show names "B". It must fail with an error record and not fall back to
  // the video that is available.
  vungle.call("show_video", {"B"});
  sim.harness.frames(2);
  EXPECT_EQ(sim.take(), std::vector<std::string>{"rewardedVideo/show_video_error"});
  EXPECT_FALSE(sim.find("test_rewarded"));

  // The rewarded show names the placement second, after the reward id.
  native::AdPlugin& mobvista = sim.plugin("mobvista");
  mobvista.call("load_video", {"S"});
  sim.advance(400);
  // "S" is loaded and stands first, where mobvista expects the reward id; the placement is
  // "other", which has nothing loaded. An implementation that read the first argument would
  // wrongly show the video here.
  mobvista.call("show_video", {"S", "other"});
  sim.harness.frames(2);
  // The load's record is still in the list because it was not taken before the show, so it comes
  // ahead of the error.
  EXPECT_EQ(sim.take(), (std::vector<std::string>{"rewardedVideo/loaded", "rewardedVideo/show_video_error"}));
  // The failed attempt did not use up the loaded video: with "S" in second place the same load can
  // still be shown.
  mobvista.call("show_video", {"T", "S"});
  EXPECT_TRUE(sim.find("test_rewarded"));
}

// Whether a show without an ad is reported depends on the kind as well as the network: admob
// reports an error for a rewarded video but stays silent for an interstitial, so a caller cannot
// wait for a record there.
TEST(AdPlugins, ShowsWithNothingLoadedReportTheNetworksErrorIfItHasOne) {
  const struct {
    const char* network;
    const char* show;
    std::vector<std::string> records;
  } cases[] = {
      {"fyber", "show_interstitial", {"interstitial/show_interstitial_error"}},
      {"admob", "show_interstitial", {}},
      {"admob", "show_video", {"rewardedVideo/show_video_error"}},
  };
  for (const auto& c : cases) {
    Sim sim;
    sim.plugin(c.network).call(c.show);
    // Gives a report time to arrive; for the silent case it also shows that none comes later.
    sim.advance(100);
    EXPECT_EQ(sim.take(), c.records) << c.network << " " << c.show;
    EXPECT_FALSE(sim.find("test_interstitial") || sim.find("test_rewarded"));
  }
}

TEST(AdPlugins, StartRecordsOfTheirOwn) {
  Sim sim("itunes");
  native::AdPlugin& adcolony = sim.plugin("adcolony");
  // The second argument is an empty JSON array, built explicitly because {} would be passed as
  // null.
  adcolony.call("init", {"app", Json::Value(Json::arrayValue), true, false});
  sim.advance(400);
  // Exactly one record: the start reports its own success and brings no video record with it. The
  // raw record is checked before take, since take leaves out the event name.
  ASSERT_EQ(sim.records.size(), 1u);
  EXPECT_EQ(sim.records[0]["name"].asString(), "AdColonyEvent");
  EXPECT_EQ(sim.take(), std::vector<std::string>{"init/success"});

  native::AdPlugin& vungle = sim.plugin("vungle");
  // The status is answered directly from the call. It is 1 before anything has been set, and a
  // value that is set is returned unchanged by the next call.
  EXPECT_EQ(vungle.call("get_gdpr_status").asInt(), 1);
  vungle.call("set_gdpr_status", {4});
  EXPECT_EQ(vungle.call("get_gdpr_status").asInt(), 4);
}

TEST(AdPlugins, AnOperationTheNetworkLacksIsNeitherOfferedNorRecorded) {
  native::NetworkConfig lacking;
  // Takes an operation away through the configuration, so the plugin behaves as if this network
  // did not have it.
  lacking.missing = {"load_video"};
  Sim sim("play", sim_test::with("chartboost", lacking));
  native::AdPlugin& chartboost = sim.plugin("chartboost");
  // Two different reasons give the same answer: load_video is switched off by the configuration,
  // while load_banner does not exist for chartboost. "load" shows that the other operations are
  // unaffected.
  EXPECT_FALSE(chartboost.offers("load_video"));
  EXPECT_TRUE(chartboost.offers("load"));
  EXPECT_FALSE(chartboost.offers("load_banner")) << "not an operation of this network";
  // The call is accepted without an error but leaves no trace: it is not in calls(), and 400 ms
  // later no event has followed, not even a failed load. Callers that need to know must ask offers
  // first.
  chartboost.call("load_video");
  sim.advance(400);
  EXPECT_TRUE(chartboost.calls().empty());
  EXPECT_TRUE(sim.records.empty());
}

}  // namespace
