// The Appodeal adapter, outside the contract suite's native records: its plugin reports {type,
// phase[, data]} to the adapter's listener, and every load is answered at once by the adapter itself
// with the plugin's readiness.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads_appodeal.hpp"
#include "tests/lib_ads/adapter_contract.hpp"
#include "tests/lib_ads/network_game.hpp"

namespace {

using adapter_test::network_game;
using ads_test::GameOptions;

// Only the phase mapping test uses this case, because it hands records straight to the adapter;
// the other tests build a network_game and go through the plugin.
adapter_test::adapter_case appodeal_case() {
  adapter_test::adapter_case c;
  c.label = "appodeal";
  c.network = "appodeal";
  c.make = [](app::App& app, ads::lib_ads_utils& utils) { return std::make_shared<ads::lib_ads_appodeal>(app, utils); };
  return c;
}

// The record has no data field, so the mapping is tested without one even for playbackEnded, whose
// record carries the reward in a real run.
engine::Value phase_record(const std::string& type, const std::string& phase) {
  engine::Value record(Json::objectValue);
  record["type"] = type;
  record["phase"] = phase;
  return record;
}

// The pid ends up as appKey in the plugin's options, which is why the expected texts below say
// "key". A flag that is not listed is absent from the params, not false.
engine::Value start_params(std::initializer_list<const char*> flags) {
  engine::Value params(Json::objectValue);
  params["pid"] = "key";
  for (const char* flag : flags) params[flag] = true;
  return params;
}

TEST(AppodealAdapter, MapsThePluginsPhases) {
  // No event: analytics only; no analytics: nothing at all.
  const struct {
    // The status is the phase sent to the listener; an empty analytics string means that no
    // analytics entry may appear.
    std::string type, status, analytics;
    // Rows that stop after the analytics name keep these defaults, so a null event means that the
    // game must receive nothing.
    const char* event = nullptr;
    const char* action = nullptr;
    bool success = false;
  } table[] = {
      {"interstitial", "loaded", "interstitial_loaded"},
      {"interstitial", "failed", "interstitial_noads"},
      {"interstitial", "displayed", "interstitial_displayed", "interstitial_event", "displayed"},
      {"interstitial", "closed", "interstitial_closed", "interstitial_event", "closed"},
      {"interstitial", "clicked", "interstitial_clicked"},
      {"rewardedVideo", "loaded", "rewarded_loaded"},
      {"rewardedVideo", "failed", "rewarded_noads"},
      {"rewardedVideo", "playbackBegan", "rewarded_displayed", "video_event", "displayed"},
      {"rewardedVideo", "playbackEnded", "rewarded_finished", "video_event", "playback_ended", true},
      {"rewardedVideo", "clicked", "rewarded_clicked"},
      {"banner", "loaded", "banner_loaded"},
      {"banner", "failed", "banner_noads"},
      {"banner", "clicked", "banner_clicked"},
      {"interstitial", "init", ""},
      {"rewardedVideo", "closed", ""},
      {"banner", "displayed", ""},
  };
  const adapter_test::adapter_case c = appodeal_case();
  adapter_test::adapter_game g(c);
  g.adapter->init(start_params({}));
  // Drops whatever init recorded, so that the first row is compared with its own analytics alone.
  g.take_analytics();
  for (const auto& row : table) {
    SCOPED_TRACE(row.type + "/" + row.status);
    g.events.clear();
    // Calling the listener directly needs no loaded ad and no game time: the effects must be there
    // when the call returns.
    g.adapter->on_adsRequest(phase_record(row.type, row.status));
    // The whole list is compared, so a second entry fails as well: banner/loaded must give exactly
    // banner_loaded, and interstitial/init an empty list.
    EXPECT_EQ(g.take_analytics(), row.analytics.empty() ? std::vector<std::string>{} : std::vector{row.analytics});
    // An assertion rather than an expectation, because the first event is read below and must
    // exist.
    ASSERT_EQ(g.events.size(), row.event ? 1u : 0u);
    if (!row.event) continue;
    const engine::Value& sent = g.events[0];
    EXPECT_EQ(sent["name"], row.event);
    EXPECT_EQ(sent["provider"], "appodeal");
    EXPECT_EQ(sent["action"], row.action);
    // The field has to be absent, not merely false: interstitial/closed sends an event without it,
    // while rewardedVideo/playbackEnded sends it as true.
    EXPECT_EQ(sent.isMember("success"), row.success) << "only the end of playback carries one";
    if (row.success) {
      EXPECT_EQ(sent["success"], true);
    }
    // The native record travels inside the event with its own spelling, so playbackEnded is still
    // found here although the action reads playback_ended.
    EXPECT_EQ(sent["_event"]["phase"], row.status);
  }
}

// The expected types follow neither the order nor the spelling of the flags: rewarded_video,
// banner becomes banner, rewardedVideo. Without flags the supportedAdTypes key is left out, not
// sent as an empty list.
TEST(AppodealAdapter, StartsThePluginOnceWithTheSupportedTypesItIsGiven) {
  const struct {
    std::initializer_list<const char*> flags;
    const char* options;
  } cases[] = {
      {{"interstitial"}, R"({"appKey":"key","autoCacheAds":true,"supportedAdTypes":["interstitial"],"testMode":false})"},
      {{"rewarded_video", "banner"},
       R"({"appKey":"key","autoCacheAds":true,"supportedAdTypes":["banner","rewardedVideo"],"testMode":false})"},
      {{}, R"({"appKey":"key","autoCacheAds":true,"testMode":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Test mode is set explicitly because it is copied into the options, and the expected texts
    // contain testMode false.
    network_game<ads::lib_ads_appodeal> g(GameOptions().with_settings([](app::Settings& s) { s.ads_test_mode = false; }),
                                          "appodeal");
    g.adapter->init(start_params(c.flags));
    // The second init must leave no trace; comparing the complete call list with a single init
    // catches a repeated start.
    g.adapter->init(start_params(c.flags));
    const auto calls = adapter_test::call_texts(g.adapter->plugin()->calls());
    EXPECT_EQ(calls, std::vector<std::string>{std::string("init(") + c.options + ")"});
  }
}

TEST(AppodealAdapter, WithoutAnAppKeyThePluginIsNotStarted) {
  network_game<ads::lib_ads_appodeal> g(GameOptions(), "appodeal");
  g.adapter->init(engine::Value(Json::objectValue));
  // A missing key still counts as initialized; an unset value is read as false here and would
  // fail.
  EXPECT_TRUE(g.adapter->initialized.value_or(false));
  EXPECT_TRUE(g.adapter->plugin()->calls().empty());
  // The load is answered with false instead of being left open, so the caller still gets its
  // result.
  g.adapter->load_interstitial();
  EXPECT_EQ(g.take(), std::vector<std::string>{"interstitial_event preload false"});
}

TEST(AppodealAdapter, LoadsAreAnsweredAtOnceWithWhatThePluginHasCached) {
  network_game<ads::lib_ads_appodeal> g(GameOptions(), "appodeal");
  // Before init nothing is cached, so the banner load reports a failed show at once.
  g.adapter->load_banner();
  EXPECT_EQ(g.take(), std::vector<std::string>{"banner_event show false"});
  EXPECT_TRUE(g.game.logged("banner not available - load"));
  g.adapter->init(start_params({"interstitial", "rewarded_video", "banner"}));
  g.game.advance(400);  // the plugin caches every type by itself
  g.adapter->load_interstitial();
  g.adapter->load_rewarded_video();
  // No game time passes between the loads and this check, so an answer that came later would be
  // missing.
  EXPECT_EQ(g.take(), (std::vector<std::string>{"interstitial_event preload true", "video_event preload true"}));
  EXPECT_FALSE(g.records[0].isMember("_event")) << "made up here, without a native record";
  ads::hook bottom;
  bottom.par["yAlign"] = "bottom";
  // For a banner that is ready, the load itself shows it, and the hook's par goes to the plugin
  // unchanged.
  g.adapter->load_banner(bottom);
  EXPECT_EQ(g.take(), std::vector<std::string>{"banner_event show true"});
  // Only the last call is compared, since the start is in the same list.
  EXPECT_EQ(adapter_test::call_texts(g.adapter->plugin()->calls()).back(), R"(show("banner", {"yAlign":"bottom"}))");
}

TEST(AppodealAdapter, ARewardedVideoEndsWithItsRewardData) {
  network_game<ads::lib_ads_appodeal> g(GameOptions(), "appodeal");
  // This show comes before init and is only logged: the first take, further down, holds no event
  // from it.
  g.adapter->show_rewarded_video();
  EXPECT_TRUE(g.game.logged("rewardedVideo not available"));
  g.adapter->init(start_params({"rewarded_video"}));
  g.game.advance(400);
  ASSERT_TRUE(g.adapter->is_rewarded_video_ready());
  g.adapter->show_rewarded_video();
  g.game.advance(5100);
  // Closing adds no third event, in line with the mapping table, where rewardedVideo/closed yields
  // nothing.
  g.tap("test_ad_close");
  EXPECT_EQ(g.take(), (std::vector<std::string>{"video_event displayed", "video_event playback_ended true"}));
  ASSERT_EQ(g.records.size(), 2u);
  // The second record is playback_ended; the reward from the native record is passed on under
  // data.
  EXPECT_EQ(g.records[1]["data"]["name"], "reward");
}

}  // namespace
