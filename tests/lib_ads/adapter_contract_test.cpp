// The contract suite of the network adapters: every adapter, on every backend path it has, maps its
// native statuses, drops records that are not its own, starts once, refuses loads without an ad unit
// id, shows nothing when nothing is loaded, keeps its readiness flag and follows the system events.
// A new adapter joins with a row in kCases.
#include <gtest/gtest.h>

#include <algorithm>

#include "lib_ads/lib_ads_admob.hpp"
#include "lib_ads/lib_ads_onemobile.hpp"
#include "lib_ads/lib_ads_smaato.hpp"
#include "lib_ads/lib_ads_startapp.hpp"
#include "lib_ads/lib_ads_superawesome.hpp"
#include "lib_ads/lib_ads_vungle.hpp"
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

// A network's table as its differences from AdMob's: statuses renamed and rows dropped.
std::vector<mapped_status> admob_table_with(std::map<std::pair<std::string, std::string>, std::string> renamed,
                                            std::vector<std::pair<std::string, std::string>> dropped) {
  std::vector<mapped_status> table;
  for (mapped_status row : kAdmobTable) {
    const std::pair<std::string, std::string> key{row.type, row.status};
    if (std::find(dropped.begin(), dropped.end(), key) != dropped.end()) continue;
    if (auto it = renamed.find(key); it != renamed.end()) row.status = it->second;
    table.push_back(row);
  }
  return table;
}

// Rewarded clicks are "clicked" on every network but AdMob.
const std::map<std::pair<std::string, std::string>, std::string> kRewardedClicked = {
    {{"rewardedVideo", "left_app"}, "clicked"}};
const std::vector<mapped_status> kClickedTable = admob_table_with(kRewardedClicked, {});

template <class Adapter>
std::shared_ptr<ads::ad_adapter> make(app::App& app, ads::lib_ads_utils& utils) {
  return std::make_shared<Adapter>(app, utils);
}

std::function<std::vector<std::string>(ads_test::Game&)> plugin_of(std::string network) {
  return [network](ads_test::Game& g) { return plugin_calls(g, network); };
}

engine::Value with_pid(const char* pid) {
  engine::Value params(Json::objectValue);
  params["pid"] = pid;
  return params;
}

// Its interstitial is on screen at "displayed"; no aborted rewarded videos and no banners. Skippable
// videos count as interstitials.
const std::vector<mapped_status> kSuperawesomeTable = admob_table_with(
    {{{"interstitial", "opened"}, "displayed"}, {{"rewardedVideo", "left_app"}, "clicked"}},
    {{"rewardedVideo", "show_video_aborted"}, {"banner", "loaded"}, {"banner", "noads"}, {"banner", "clicked"}});
const std::map<std::string, std::string> kSuperawesomeShows = {{"show_interstitial", "interstitial_show"},
                                                               {"show_rewarded_video", "rewarded_show"},
                                                               {"show_video", "interstitial_show"}};

// The app id and the list of every Vungle placement of the store.
const engine::Value kVungleInit = [] {
  engine::Value params = with_pid("vungle-app");
  params["sid"].append("unit-1");
  return params;
}();

// System events these networks only write as debug lines.
const std::map<std::string, std::vector<std::string>> kNoSystemCalls = {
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

// Rows leave the trailing fields of adapter_case that they do not need at their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const std::vector<adapter_case> kCases = {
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
    {"onemobile_plugin", "onemobile", "OnemobileEvent", "play", nullptr, make<ads::lib_ads_onemobile>,
     plugin_of("onemobile"),
     admob_table_with({}, {{"rewardedVideo", "loaded"}, {"rewardedVideo", "noads"},
                           {"rewardedVideo", "show_video_finished"}, {"rewardedVideo", "show_video_error"},
                           {"rewardedVideo", "show_video_aborted"}, {"rewardedVideo", "show_video_started"},
                           {"rewardedVideo", "left_app"}}),
     {{"show_interstitial", "interstitial_show"}}, kNoSystemCalls, with_pid("onemobile-app"), {"pid", "sid"}},
    {"smaato_plugin", "smaato", "SmaatoEvent", "play", nullptr, make<ads::lib_ads_smaato>, plugin_of("smaato"),
     kClickedTable,
     {{"show_interstitial", "interstitial_show"}, {"show_rewarded_video", "rewarded_show"},
      {"show_video", "video_show"}},
     kNoSystemCalls, with_pid("smaato-app"), {"pid", "sid"}},
    {"startapp_plugin", "startapp", "StartAppEvent", "play", nullptr, make<ads::lib_ads_startapp>,
     plugin_of("startapp"), kClickedTable,
     {{"show_interstitial", "interstitial_show"}, {"show_rewarded_video", "rewarded_show"}}, kNoSystemCalls,
     with_pid("210000001"), {}, {}, true},
    {"superawesome_plugin", "superawesome", "SuperawesomeEvent", "play", nullptr, make<ads::lib_ads_superawesome>,
     plugin_of("superawesome"), kSuperawesomeTable, kSuperawesomeShows, {}, engine::Value(Json::objectValue),
     {"pid"}, {}, true},
    {"superawesome_itunes_plugin", "superawesome", "SuperawesomeEvent", "itunes", nullptr,
     make<ads::lib_ads_superawesome>, plugin_of("superawesome"), kSuperawesomeTable, kSuperawesomeShows, {},
     engine::Value(Json::objectValue), {"pid"}, {}, true},
    // Loads and shows name the hook's own placement (`sid`) and log their action even without it.
    {"vungle_plugin", "vungle", "VungleEvent", "play", nullptr, make<ads::lib_ads_vungle>, plugin_of("vungle"),
     kClickedTable, kAdmobShows, kNoSystemCalls, kVungleInit, {"sid"}, {"interstitial_load", "rewarded_load"}, true},
    {"vungle_itunes_plugin", "vungle", "VungleEvent", "itunes", nullptr, make<ads::lib_ads_vungle>,
     plugin_of("vungle"), kClickedTable, kAdmobShows, kNoSystemCalls, kVungleInit, {"sid"},
     {"interstitial_load", "rewarded_load"}, true},
};
#pragma GCC diagnostic pop

class AdapterContract : public testing::TestWithParam<adapter_case> {
 protected:
  void SetUp() override {
    game = std::make_unique<adapter_game>(GetParam());
    adapter().init(GetParam().init_params);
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
  EXPECT_TRUE(game->events.empty());
  EXPECT_TRUE(game->take_analytics().empty());
}

TEST_P(AdapterContract, ASecondInitStartsNothingAndListensOnce) {
  const auto before = game->backend_calls();
  adapter().init(GetParam().init_params);
  EXPECT_EQ(game->backend_calls(), before);
  EXPECT_TRUE(game->take_analytics().empty());
  EXPECT_EQ(game->game.rt().events().count(GetParam().event_name), 1u);
  game->feed("interstitial", "loaded");
  EXPECT_EQ(game->events.size(), 1u);
}

TEST_P(AdapterContract, LoadsWithoutAnAdUnitIdDoNothing) {
  if (GetParam().unit_ids.empty()) GTEST_SKIP() << "loads need no ids";
  const auto before = game->backend_calls();
  const ads::hook none = GetParam().unit("interstitial", false);
  if (adapter().offers(ads::ad_operation::load_interstitial)) adapter().load_interstitial(none);
  if (adapter().offers(ads::ad_operation::load_video)) adapter().load_video(none);
  if (adapter().offers(ads::ad_operation::load_rewarded_video)) adapter().load_rewarded_video(none);
  if (adapter().offers(ads::ad_operation::load_banner)) adapter().load_banner(none);
  game->game.advance(2000);
  EXPECT_EQ(game->backend_calls(), before);
  EXPECT_EQ(game->take_analytics(), GetParam().refused_load_analytics);
  EXPECT_TRUE(game->events.empty());
}

TEST_P(AdapterContract, ShowsWithNothingLoadedShowNothingButAreCounted) {
  const ads::hook h = GetParam().unit("interstitial");
  std::vector<std::string> logged;
  for (const auto& [operation, action] : GetParam().show_actions) {
    if (operation == "show_interstitial") adapter().show_interstitial(h);
    if (operation == "show_video") adapter().show_video(h);
    if (operation == "show_rewarded_video") adapter().show_rewarded_video(h);
    logged.push_back(action);
  }
  game->game.advance(3000);
  EXPECT_EQ(game->take_analytics(), logged);
  EXPECT_TRUE(game->events.empty());
  EXPECT_FALSE(game->game.harness().find("test_ad_creative")) << "nothing on screen";
}

TEST_P(AdapterContract, ReadinessFollowsLoadsAndShows) {
  const ads::hook h = GetParam().unit("rewarded_video");
  if (!adapter().offers(ads::ad_operation::is_rewarded_video_ready)) GTEST_SKIP() << "no rewarded videos";
  EXPECT_FALSE(adapter().is_rewarded_video_ready(h));
  if (GetParam().readiness_from_plugin) {
    adapter().load_rewarded_video(h);  // the simulated network fills it
    game->game.advance(1000);
  } else {
    game->feed("rewardedVideo", "loaded");
  }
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
