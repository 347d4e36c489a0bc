// The contract suite of the network adapters: every adapter, on every backend path it has, maps its
// native statuses, drops records that are not its own, starts once, refuses loads without an ad unit
// id, shows nothing when nothing is loaded, keeps its readiness flag and follows the system events.
// A new adapter joins with a row in kCases.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads_adcolony.hpp"
#include "lib_ads/lib_ads_admob.hpp"
#include "lib_ads/lib_ads_applovin.hpp"
#include "lib_ads/lib_ads_avocarrot.hpp"
#include "lib_ads/lib_ads_chartboost.hpp"
#include "lib_ads/lib_ads_fyber.hpp"
#include "lib_ads/lib_ads_inmobi.hpp"
#include "native/ad_plugins.hpp"
#include "tests/lib_ads/adapter_contract.hpp"

namespace {

using adapter_test::adapter_case;
using adapter_test::adapter_game;
using adapter_test::hook_of;
using adapter_test::mapped_status;

std::vector<std::string> texts(const std::vector<native::PluginCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.text());
  return out;
}

std::vector<std::string> plugin_calls(ads_test::Game& game, const std::string& network) {
  auto* plugin = dynamic_cast<native::AdPlugin*>(game.app().plugins->require("plugin.pimvel.lib_ads." + network));
  return plugin ? texts(plugin->calls()) : std::vector<std::string>{};
}

std::vector<std::string> host_calls(ads_test::Game& game) {
  const native::PimvelLib* lib = game.app().pimvelLib.library;
  return lib ? texts(lib->calls()) : std::vector<std::string>{};
}

// AdMob's statuses, as its Part tables them.
const std::vector<mapped_status> kAdmobTable = {
    {"interstitial", "loaded", "interstitial_loaded", "interstitial_event", "preload", true},
    {"interstitial", "noads", "interstitial_noads", "interstitial_event", "preload", false, true},
    {"interstitial", "closed", "interstitial_closed", "interstitial_event", "closed", std::nullopt},
    {"interstitial", "opened", "interstitial_displayed", "interstitial_event", "displayed", std::nullopt},
    {"interstitial", "clicked", "interstitial_clicked", std::nullopt, std::nullopt, std::nullopt},
    {"banner", "loaded", "banner_loaded", "banner_event", "show", true},
    {"banner", "noads", "banner_noads", "banner_event", "show", false},
    {"banner", "clicked", "banner_clicked", std::nullopt, std::nullopt, std::nullopt},
    {"rewardedVideo", "loaded", "rewarded_loaded", "video_event", "preload", true},
    {"rewardedVideo", "noads", "rewarded_noads", "video_event", "preload", false},
    {"rewardedVideo", "show_video_finished", "rewarded_finished", "video_event", "playback_ended", true},
    {"rewardedVideo", "show_video_error", "rewarded_error", "video_event", "playback_ended", false},
    {"rewardedVideo", "show_video_aborted", "rewarded_aborted", "video_event", "playback_ended", false},
    {"rewardedVideo", "show_video_started", "rewarded_displayed", "video_event", "displayed", std::nullopt},
    {"rewardedVideo", "left_app", "rewarded_clicked", std::nullopt, std::nullopt, std::nullopt},
};

// Pieces of the other networks' tables, each as its network's Part gives it.
std::vector<mapped_status> join(std::initializer_list<std::vector<mapped_status>> parts) {
  std::vector<mapped_status> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// Interstitial loads and a plain close, the noads with or without the native info.
std::vector<mapped_status> interstitial_loads(bool info = true) {
  return {{"interstitial", "loaded", "interstitial_loaded", "interstitial_event", "preload", true},
          {"interstitial", "noads", "interstitial_noads", "interstitial_event", "preload", false, info}};
}
const std::vector<mapped_status> kInterstitialClosedClicked = {
    {"interstitial", "closed", "interstitial_closed", "interstitial_event", "closed", std::nullopt},
    {"interstitial", "clicked", "interstitial_clicked", std::nullopt, std::nullopt, std::nullopt}};
std::vector<mapped_status> interstitial_shown(const std::string& status) {
  return {{"interstitial", status, "interstitial_displayed", "interstitial_event", "displayed", std::nullopt}};
}
const std::vector<mapped_status> kBannerRows = {
    {"banner", "loaded", "banner_loaded", "banner_event", "show", true},
    {"banner", "noads", "banner_noads", "banner_event", "show", false},
    {"banner", "clicked", "banner_clicked", std::nullopt, std::nullopt, std::nullopt}};
const std::vector<mapped_status> kRewardedLoads = {
    {"rewardedVideo", "loaded", "rewarded_loaded", "video_event", "preload", true},
    {"rewardedVideo", "noads", "rewarded_noads", "video_event", "preload", false}};
const mapped_status kRewardedStarted{"rewardedVideo", "show_video_started", "rewarded_displayed", "video_event",
                                     "displayed", std::nullopt};
const mapped_status kRewardedFinished{"rewardedVideo", "show_video_finished", "rewarded_finished", "video_event",
                                      "playback_ended", true};
const mapped_status kRewardedError{"rewardedVideo", "show_video_error", "rewarded_error", "video_event",
                                   "playback_ended", false};
const mapped_status kRewardedAborted{"rewardedVideo", "show_video_aborted", "rewarded_aborted", "video_event",
                                     "playback_ended", false};
const mapped_status kRewardedClicked{"rewardedVideo", "clicked", "rewarded_clicked", std::nullopt, std::nullopt,
                                     std::nullopt};

const std::vector<mapped_status> kAdcolonyTable =
    join({interstitial_loads(), kInterstitialClosedClicked, interstitial_shown("opened"), kRewardedLoads,
          {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedAborted, kRewardedClicked}});
const std::vector<mapped_status> kApplovinTable =
    join({interstitial_loads(), kInterstitialClosedClicked, interstitial_shown("displayed"), kRewardedLoads,
          {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedClicked}});

const std::vector<mapped_status> kAvocarrotTable =
    join({interstitial_loads(), kInterstitialClosedClicked, interstitial_shown("displayed"), kBannerRows,
          kRewardedLoads, {kRewardedStarted, kRewardedFinished, kRewardedAborted, kRewardedClicked}});
const std::vector<mapped_status> kInmobiTable =
    join({interstitial_loads(), kInterstitialClosedClicked, interstitial_shown("opened"), kBannerRows, kRewardedLoads,
          {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedAborted, kRewardedClicked}});

const std::vector<mapped_status> kChartboostTable =
    join({interstitial_loads(false), kInterstitialClosedClicked, interstitial_shown("opened"), kRewardedLoads,
          {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedAborted, kRewardedClicked}});
const std::vector<mapped_status> kFyberTable = join(
    {interstitial_loads(),
     {{"interstitial", "show_interstitial_error", "interstitial_error", "interstitial_event", "closed", std::nullopt},
      {"interstitial", "show_interstitial_closed", "interstitial_closed", "interstitial_event", "closed", std::nullopt},
      {"interstitial", "show_interstitial_clicked", "interstitial_clicked", std::nullopt, std::nullopt, std::nullopt}},
     interstitial_shown("displayed"), kBannerRows, kRewardedLoads,
     {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedAborted}});

template <class Adapter>
std::shared_ptr<ads::ad_adapter> make(app::App& app, ads::lib_ads_utils& utils) {
  return std::make_shared<Adapter>(app, utils);
}
std::function<std::vector<std::string>(ads_test::Game&)> plugin_of(std::string network) {
  return [network](ads_test::Game& g) { return plugin_calls(g, network); };
}
const std::vector<std::pair<std::string, std::string>> kApplovinDropped = {
    {"interstitial", "opened"}, {"rewardedVideo", "show_video_aborted"}, {"rewardedVideo", "left_app"},
    {"banner", "loaded"}};
constexpr auto kAsked = adapter_test::readiness_kind::asked;
const std::vector<std::pair<std::string, std::string>> kChartboostDropped = {
    {"banner", "loaded"}, {"rewardedVideo", "left_app"}};
const std::vector<std::pair<std::string, std::string>> kFyberDropped = {
    {"interstitial", "opened"}, {"interstitial", "closed"}, {"interstitial", "clicked"}, {"rewardedVideo", "clicked"},
    {"rewardedVideo", "left_app"}};
// Adapters whose system events only print.
const std::map<std::string, std::vector<std::string>> kSystemEventsPrintOnly = {
    {"applicationSuspend", {}}, {"applicationResume", {}}, {"applicationExit", {}}, {"applicationStart", {}}};

std::shared_ptr<ads::ad_adapter> make_admob(app::App& app, ads::lib_ads_utils& utils) {
  return std::make_shared<ads::lib_ads_admob>(app, utils);
}

void without_enterprise_plugins(app::Settings& s) {
  s.orvaneEnterprise = false;
  s.google_analytics = true;
  s.gaId = "UA-00000000-1";
}

const std::map<std::string, std::string> kAdmobShows = {{"show_interstitial", "interstitial_show"},
                                                        {"show_rewarded_video", "rewarded_show"}};

const std::vector<adapter_case> kCases = {
    {"adcolony_plugin", "adcolony", "AdColonyEvent", "play", nullptr, make<ads::lib_ads_adcolony>,
     plugin_of("adcolony"), kAdcolonyTable, kAdmobShows, kSystemEventsPrintOnly, true, kAsked,
     {{"banner", "loaded"}, {"rewardedVideo", "left_app"}}},
    {"adcolony_itunes_plugin", "adcolony", "AdColonyEvent", "itunes", nullptr, make<ads::lib_ads_adcolony>,
     plugin_of("adcolony"), kAdcolonyTable, kAdmobShows, kSystemEventsPrintOnly, true, kAsked,
     {{"banner", "loaded"}, {"rewardedVideo", "left_app"}, {"init", "success"}}},
    {"admob_plugin", "admob", "AdmobEvent", "play", nullptr, make_admob,
     [](ads_test::Game& g) { return plugin_calls(g, "admob"); }, kAdmobTable, kAdmobShows,
     {{"applicationSuspend", {}}, {"applicationResume", {"is_video_loaded()"}}, {"applicationExit", {}},
      {"applicationStart", {}}}},
    {"admob_itunes_plugin", "admob", "AdmobEvent", "itunes", nullptr, make_admob,
     [](ads_test::Game& g) { return plugin_calls(g, "admob"); }, kAdmobTable, kAdmobShows,
     {{"applicationSuspend", {}}, {"applicationResume", {"is_video_loaded()"}}, {"applicationExit", {}},
      {"applicationStart", {}}}},
    // Without the maker's enterprise plugins, Android reaches AdMob through the native library (and
    // analytics go to the web client, the app client being one of those plugins).
    {"admob_host_library", "admob", "AdmobEvent", "play", without_enterprise_plugins,
     make_admob, host_calls, kAdmobTable, kAdmobShows,
     {{"applicationSuspend", {"Admob(\"on_pause\")"}},
      {"applicationResume", {"Admob(\"on_resume\")", "Admob(\"isVideoLoaded\", null, null, null, null)"}},
      {"applicationExit", {"Admob(\"on_destroy\")"}},
      {"applicationStart", {}}}},
    {"applovin_plugin", "applovin", "ApplovinEvent", "play", nullptr, make<ads::lib_ads_applovin>,
     plugin_of("applovin"), kApplovinTable, kAdmobShows, {}, false, kAsked, kApplovinDropped},
    {"applovin_itunes_plugin", "applovin", "ApplovinEvent", "itunes", nullptr, make<ads::lib_ads_applovin>,
     plugin_of("applovin"), kApplovinTable, kAdmobShows, {}, false, kAsked, kApplovinDropped},
    {"avocarrot_plugin", "avocarrot", "AvocarrotEvent", "play", nullptr, make<ads::lib_ads_avocarrot>,
     plugin_of("avocarrot"), kAvocarrotTable, kAdmobShows, kSystemEventsPrintOnly, true, kAsked,
     {{"interstitial", "opened"}, {"rewardedVideo", "show_video_error"}, {"rewardedVideo", "left_app"}}},
    {"chartboost_plugin", "chartboost", "ChartboostEvent", "play", nullptr, make<ads::lib_ads_chartboost>,
     plugin_of("chartboost"), kChartboostTable, kAdmobShows, kSystemEventsPrintOnly, false, kAsked,
     kChartboostDropped},
    {"chartboost_itunes_plugin", "chartboost", "ChartboostEvent", "itunes", nullptr, make<ads::lib_ads_chartboost>,
     plugin_of("chartboost"), kChartboostTable, kAdmobShows, kSystemEventsPrintOnly, false, kAsked,
     kChartboostDropped},
    {"chartboost_host_library", "chartboost", "ChartboostEvent", "play", without_enterprise_plugins,
     make<ads::lib_ads_chartboost>, host_calls, kChartboostTable, kAdmobShows,
     {{"applicationSuspend", {R"(Chartboost("on_pause"))"}}, {"applicationResume", {R"(Chartboost("on_resume"))"}},
      {"applicationExit", {R"(Chartboost("destroy"))"}}, {"applicationStart", {}}},
     false, adapter_test::readiness_kind::never, kChartboostDropped},
    // Fyber shows without asking first: a show with nothing loaded is its plugin's to report.
    {"fyber_plugin", "fyber", "FyberEvent", "play", nullptr, make<ads::lib_ads_fyber>, plugin_of("fyber"),
     kFyberTable, {}, {{"applicationExit", {"destroy_banner()"}}, {"applicationSuspend", {}}, {"applicationResume", {}}},
     false, adapter_test::readiness_kind::cached, kFyberDropped},
    {"fyber_itunes_host_library", "fyber", "FyberEvent", "itunes", nullptr, make<ads::lib_ads_fyber>, host_calls,
     kFyberTable, {}, {{"applicationExit", {R"(Fyber("destroy_banner"))"}}, {"applicationSuspend", {}}},
     false, adapter_test::readiness_kind::cached, kFyberDropped},
    {"fyber_host_library", "fyber", "FyberEvent", "play", without_enterprise_plugins, make<ads::lib_ads_fyber>,
     host_calls, kFyberTable, {}, {{"applicationExit", {R"(Fyber("destroy_banner"))"}}, {"applicationResume", {}}},
     false, adapter_test::readiness_kind::cached, kFyberDropped},
    {"inmobi_plugin", "inmobi", "InMobiEvent", "play", nullptr, make<ads::lib_ads_inmobi>, plugin_of("inmobi"),
     kInmobiTable, kAdmobShows, kSystemEventsPrintOnly, true, kAsked, {{"rewardedVideo", "left_app"}}},
    {"inmobi_itunes_plugin", "inmobi", "InMobiEvent", "itunes", nullptr, make<ads::lib_ads_inmobi>,
     plugin_of("inmobi"), kInmobiTable, kAdmobShows, kSystemEventsPrintOnly, true, kAsked,
     {{"interstitial", "displayed"}, {"rewardedVideo", "left_app"}}},
};

class AdapterContract : public testing::TestWithParam<adapter_case> {
 protected:
  void SetUp() override {
    game = std::make_unique<adapter_game>(GetParam());
    adapter().init(engine::Value(Json::objectValue));
    game->take_analytics();
  }
  ads::ad_adapter& adapter() { return *game->adapter; }
  std::unique_ptr<adapter_game> game;
};

TEST_P(AdapterContract, MapsEveryNativeStatusOfItsTable) {
  for (const mapped_status& row : GetParam().table) {
    SCOPED_TRACE(row.type + "/" + row.status);
    game->events.clear();
    game->feed(row.type, row.status, "no fill");
    EXPECT_EQ(game->take_analytics(), std::vector<std::string>{row.analytics});
    if (!row.event) {
      EXPECT_TRUE(game->events.empty());
      continue;
    }
    ASSERT_EQ(game->events.size(), 1u);
    const engine::Value& sent = game->events[0];
    EXPECT_EQ(sent["name"], *row.event);
    EXPECT_EQ(sent["provider"], GetParam().network);
    EXPECT_EQ(sent["action"], *row.action);
    EXPECT_EQ(sent.isMember("success"), row.success.has_value());
    if (row.success) {
      EXPECT_EQ(sent["success"], *row.success);
    }
    EXPECT_EQ(sent.isMember("info"), row.info);
    if (row.info) {
      EXPECT_EQ(sent["info"], "no fill");
    }
    EXPECT_EQ(sent["_event"]["status"], row.status) << "the native record goes along";
  }
}

TEST_P(AdapterContract, DropsRecordsThatAreNotItsOwn) {
  const adapter_case& c = GetParam();
  engine::Value foreign_name(Json::objectValue);
  foreign_name["name"] = "OtherEvent";
  foreign_name["provider"] = c.network;
  foreign_name["type"] = "interstitial";
  foreign_name["status"] = "loaded";
  adapter().on_adsRequest(foreign_name);
  game->feed("interstitial", "loaded", {}, "another");
  game->feed("panelView", "loaded");
  game->feed("interstitial", "no_such_status");
  game->feed("banner", "show_video_finished");
  for (const auto& [type, status] : c.dropped) game->feed(type, status);
  EXPECT_TRUE(game->events.empty());
  EXPECT_TRUE(game->take_analytics().empty());
}

TEST_P(AdapterContract, ASecondInitStartsNothingAndListensOnce) {
  const auto before = game->backend_calls();
  adapter().init(engine::Value(Json::objectValue));
  EXPECT_EQ(game->backend_calls(), before);
  EXPECT_TRUE(game->take_analytics().empty());
  EXPECT_EQ(game->game.rt().events().count(GetParam().event_name), 1u);
  game->feed("interstitial", "loaded");
  EXPECT_EQ(game->events.size(), 1u);
}

TEST_P(AdapterContract, LoadsWithoutAnAdUnitIdDoNothing) {
  if (!GetParam().loads_need_ids) GTEST_SKIP() << "this network's loads carry no ids";
  const auto before = game->backend_calls();
  const ads::hook none = hook_of("interstitial", false);
  if (adapter().offers(ads::ad_operation::load_interstitial)) adapter().load_interstitial(none);
  if (adapter().offers(ads::ad_operation::load_video)) adapter().load_video(none);
  if (adapter().offers(ads::ad_operation::load_rewarded_video)) adapter().load_rewarded_video(none);
  if (adapter().offers(ads::ad_operation::load_banner)) adapter().load_banner(none);
  game->game.advance(2000);
  EXPECT_EQ(game->backend_calls(), before);
  EXPECT_TRUE(game->take_analytics().empty());
  EXPECT_TRUE(game->events.empty());
}

TEST_P(AdapterContract, ShowsWithNothingLoadedShowNothingButAreCounted) {
  const ads::hook h = hook_of("interstitial");
  std::vector<std::string> logged;
  for (const auto& [operation, action] : GetParam().show_actions) {
    if (operation == "show_interstitial") adapter().show_interstitial(h);
    if (operation == "show_rewarded_video") adapter().show_rewarded_video(h);
    logged.push_back(action);
  }
  game->game.advance(3000);
  EXPECT_EQ(game->take_analytics(), logged);
  EXPECT_TRUE(game->events.empty());
  EXPECT_FALSE(game->game.harness().find("test_ad_creative")) << "nothing on screen";
}

TEST_P(AdapterContract, ReadinessFollowsLoadsAndShows) {
  const ads::hook h = hook_of("rewarded_video");
  if (!adapter().offers(ads::ad_operation::is_rewarded_video_ready)) GTEST_SKIP() << "no rewarded videos";
  EXPECT_FALSE(adapter().is_rewarded_video_ready(h));
  if (GetParam().readiness == adapter_test::readiness_kind::never) {
    adapter().load_rewarded_video(h);
    game->game.advance(1000);
    game->feed("rewardedVideo", "loaded");
    EXPECT_FALSE(adapter().is_rewarded_video_ready(h));
    return;
  }
  if (GetParam().readiness == adapter_test::readiness_kind::asked) {
    adapter().load_rewarded_video(h);
    EXPECT_FALSE(adapter().is_rewarded_video_ready(h)) << "not before the network answers";
    game->game.advance(1000);
    EXPECT_TRUE(adapter().is_rewarded_video_ready(h));
    adapter().show_rewarded_video(h);
    EXPECT_FALSE(adapter().is_rewarded_video_ready(h)) << "the shown video is used up";
    return;
  }
  game->feed("rewardedVideo", "loaded");
  EXPECT_TRUE(adapter().is_rewarded_video_ready(h));
  adapter().show_rewarded_video(h);
  EXPECT_FALSE(adapter().is_rewarded_video_ready(h)) << "until the next load";
  game->feed("rewardedVideo", "loaded");
  game->feed("rewardedVideo", "noads");
  EXPECT_FALSE(adapter().is_rewarded_video_ready(h));
}

TEST_P(AdapterContract, SystemEventsReachTheBackend) {
  for (const auto& [type, expected] : GetParam().system_calls) {
    SCOPED_TRACE(type);
    const auto before = game->backend_calls();
    adapter().onSystemEvent(type);
    const auto after = game->backend_calls();
    EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(before.size()), after.end()), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, AdapterContract, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<adapter_case>& param) { return param.param.label; });

}  // namespace
