// The contract suite of the network adapters: every adapter, on every backend path it has, maps its
// native statuses, drops records that are not its own, starts once, refuses loads without an ad unit
// id, shows nothing when nothing is loaded, keeps its readiness flag and follows the system events.
// A new adapter joins with a row in kCases.
#include <gtest/gtest.h>

#include <algorithm>

#include "lib_ads/lib_ads_adcolony.hpp"
#include "lib_ads/lib_ads_admob.hpp"
#include "lib_ads/lib_ads_applovin.hpp"
#include "lib_ads/lib_ads_avocarrot.hpp"
#include "lib_ads/lib_ads_chartboost.hpp"
#include "lib_ads/lib_ads_fyber.hpp"
#include "lib_ads/lib_ads_inmobi.hpp"
#include "lib_ads/lib_ads_ironsource.hpp"
#include "lib_ads/lib_ads_kidoz.hpp"
#include "lib_ads/lib_ads_mobvista.hpp"
#include "lib_ads/lib_ads_mytarget.hpp"
#include "lib_ads/lib_ads_onemobile.hpp"
#include "lib_ads/lib_ads_smaato.hpp"
#include "lib_ads/lib_ads_startapp.hpp"
#include "lib_ads/lib_ads_superawesome.hpp"
#include "lib_ads/lib_ads_unityads.hpp"
#include "lib_ads/lib_ads_vungle.hpp"
#include "native/ad_plugins.hpp"
#include "tests/lib_ads/adapter_contract.hpp"

namespace {

using adapter_test::adapter_case;
using adapter_test::adapter_game;
using adapter_test::hook_of;
using adapter_test::hook_with_ids;
using adapter_test::mapped_status;

// Keeps the calls in the order they were recorded. The system event test cuts the new calls off
// the end of such a list by position, so nothing here may sort or drop entries.
std::vector<std::string> texts(const std::vector<native::PluginCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.text());
  return out;
}

// Reads the log of one network's plugin. The pointer form of dynamic_cast gives null for a plugin
// of another type, and the list is then empty, which looks the same as a plugin that was not
// called.
std::vector<std::string> plugin_calls(ads_test::Game& game, const std::string& network) {
  auto* plugin = dynamic_cast<native::AdPlugin*>(game.app().plugins->require("plugin.pimvel.lib_ads." + network));
  return plugin ? texts(plugin->calls()) : std::vector<std::string>{};
}

// Reads the native library's log. Its entries expected below begin with the network, as in
// Admob("on_pause"), where a plugin's log has the bare operation, as in is_video_loaded(). A game
// without the library gives an empty list.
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
  // Both arguments are keyed by AdMob's own type and status, and dropping is decided first, so a
  // row named in both goes away. A rename changes the native status alone: {"rewardedVideo",
  // "left_app"} renamed to "clicked" still expects the analytics "rewarded_clicked". A key that
  // matches no row has no effect, so a misspelt one goes unnoticed here.
  std::vector<mapped_status> table;
  // The row is a copy, so the rename below leaves kAdmobTable as it is for the next caller.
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
// Built while the program starts. Constants like these are initialised from the top of a source
// file to its bottom, so a table has to stay below the tables and strings it reads; above them it
// would read objects that are not constructed yet.
const std::vector<mapped_status> kClickedTable = admob_table_with(kRewardedClicked, {});

// Pieces of the other networks' tables, each as its network's Part gives it.
std::vector<mapped_status> join(std::initializer_list<std::vector<mapped_status>> parts) {
  // Appends the parts in the order given and keeps duplicates, so a status that two parts share
  // would be checked twice. Single rows go in as a braced list, which makes a vector of its own.
  std::vector<mapped_status> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// Interstitial loads and a plain close, the noads with or without the native info.
std::vector<mapped_status> interstitial_loads(bool info = true) {
  // Gives two rows, loaded and noads; the closing row comes from the constant below. `info`
  // affects the noads row alone: with true the native info must be passed on, with false it must
  // be left out of the event, although the suite sends one with every row.
  return {{"interstitial", "loaded", "interstitial_loaded", "interstitial_event", "preload", true},
          {"interstitial", "noads", "interstitial_noads", "interstitial_event", "preload", false, info}};
}
// A close says neither success nor failure, so its event must carry no "success" field at all. A
// click has no event and is seen in the analytics alone.
const std::vector<mapped_status> kInterstitialClosedClicked = {
    {"interstitial", "closed", "interstitial_closed", "interstitial_event", "closed", std::nullopt},
    {"interstitial", "clicked", "interstitial_clicked", std::nullopt, std::nullopt, std::nullopt}};
// Networks differ in the native word for an interstitial on screen, "opened" or "displayed", while
// the analytics and the event's action stay the same, so the word is the one parameter.
std::vector<mapped_status> interstitial_shown(const std::string& status) {
  return {{"interstitial", status, "interstitial_displayed", "interstitial_event", "displayed", std::nullopt}};
}
// A banner's load results are reported with the action "show", where interstitials and rewarded
// videos use "preload".
const std::vector<mapped_status> kBannerRows = {
    {"banner", "loaded", "banner_loaded", "banner_event", "show", true},
    {"banner", "noads", "banner_noads", "banner_event", "show", false},
    {"banner", "clicked", "banner_clicked", std::nullopt, std::nullopt, std::nullopt}};
// The noads row expects no "info" in the event, unlike interstitial_loads() with its default.
const std::vector<mapped_status> kRewardedLoads = {
    {"rewardedVideo", "loaded", "rewarded_loaded", "video_event", "preload", true},
    {"rewardedVideo", "noads", "rewarded_noads", "video_event", "preload", false}};
// The single rewarded rows are kept apart so that a network's table can take just those it maps.
const mapped_status kRewardedStarted{"rewardedVideo", "show_video_started", "rewarded_displayed", "video_event",
                                     "displayed", std::nullopt};
const mapped_status kRewardedFinished{"rewardedVideo", "show_video_finished", "rewarded_finished", "video_event",
                                      "playback_ended", true};
const mapped_status kRewardedError{"rewardedVideo", "show_video_error", "rewarded_error", "video_event",
                                   "playback_ended", false};
// Sends the same event as an error, "playback_ended" without success; the two differ in the native
// status and the analytics action.
const mapped_status kRewardedAborted{"rewardedVideo", "show_video_aborted", "rewarded_aborted", "video_event",
                                     "playback_ended", false};
const mapped_status kRewardedClickedRow{"rewardedVideo", "clicked", "rewarded_clicked", std::nullopt, std::nullopt,
                                     std::nullopt};

// Twelve rows: two loads, closed and clicked, one shown, two rewarded loads and five single
// rewarded rows. Banners are left out, and adcolony_case() lists a banner record among those to be
// dropped.
const std::vector<mapped_status> kAdcolonyTable =
    join({interstitial_loads(), kInterstitialClosedClicked, interstitial_shown("opened"), kRewardedLoads,
          {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedAborted, kRewardedClickedRow}});
// Has no aborted row, and its interstitial is on screen at "displayed"; applovin_case() expects
// the absent "show_video_aborted" and "opened" to be ignored. A row added here must leave that
// list, or the two tests contradict each other.
const std::vector<mapped_status> kApplovinTable =
    join({interstitial_loads(), kInterstitialClosedClicked, interstitial_shown("displayed"), kRewardedLoads,
          {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedClickedRow}});

// Has aborted but no error for rewarded videos, the other way round from AppLovin's table;
// avocarrot_case() expects the error status to be ignored.
const std::vector<mapped_status> kAvocarrotTable =
    join({interstitial_loads(), kInterstitialClosedClicked, interstitial_shown("displayed"), kBannerRows,
          kRewardedLoads, {kRewardedStarted, kRewardedFinished, kRewardedAborted, kRewardedClickedRow}});
// Uses every shared piece, fifteen rows in all: AdColony's twelve and the three for banners.
const std::vector<mapped_status> kInmobiTable =
    join({interstitial_loads(), kInterstitialClosedClicked, interstitial_shown("opened"), kBannerRows, kRewardedLoads,
          {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedAborted, kRewardedClickedRow}});

// Differs from AdColony's table in one expectation: passing false means that a noads event must
// not carry the native info.
const std::vector<mapped_status> kChartboostTable =
    join({interstitial_loads(false), kInterstitialClosedClicked, interstitial_shown("opened"), kRewardedLoads,
          {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedAborted, kRewardedClickedRow}});
// Its closing statuses have names of their own. A show that fails sends the action "closed" just
// as a real close does, and only the analytics tell "interstitial_error" from
// "interstitial_closed". The plain "opened", "closed" and "clicked" are unmapped here and stand in
// the ignored list of fyber_case().
const std::vector<mapped_status> kFyberTable = join(
    {interstitial_loads(),
     {{"interstitial", "show_interstitial_error", "interstitial_error", "interstitial_event", "closed", std::nullopt},
      {"interstitial", "show_interstitial_closed", "interstitial_closed", "interstitial_event", "closed", std::nullopt},
      {"interstitial", "show_interstitial_clicked", "interstitial_clicked", std::nullopt, std::nullopt, std::nullopt}},
     interstitial_shown("displayed"), kBannerRows, kRewardedLoads,
     {kRewardedStarted, kRewardedFinished, kRewardedError, kRewardedAborted}});

// Gives each adapter class the one signature that adapter_case::make wants, returning it as the
// base type, so a row can name make<Adapter> as its factory.
template <class Adapter>
std::shared_ptr<ads::ad_adapter> make(app::App& app, ads::lib_ads_utils& utils) {
  return std::make_shared<Adapter>(app, utils);
}

// The name is captured by value because the returned function outlives this call, stored in a
// case. The plugin is looked up anew on every call, since each test has a game of its own.
std::function<std::vector<std::string>(ads_test::Game&)> plugin_of(std::string network) {
  return [network](ads_test::Game& g) { return plugin_calls(g, network); };
}

// Starts from an object, so more ids can be added to the result by name, as kVungleInit does.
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
// The suite walks these in the map's sorted order and expects the actions in that order:
// "interstitial_show", "rewarded_show", "interstitial_show". The last belongs to show_video, as
// skippable videos count as interstitials.
const std::map<std::string, std::string> kSuperawesomeShows = {{"show_interstitial", "interstitial_show"},
                                                               {"show_rewarded_video", "rewarded_show"},
                                                               {"show_video", "interstitial_show"}};

// The app id and the list of every Vungle placement of the store.
const engine::Value kVungleInit = [] {
  // Here `sid` is a list, made by append() on a field that does not exist yet, while a hook's
  // `sid` is a single id. Its one entry is the "unit-1" that adapter_case::unit() puts into the
  // hook.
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

// Chooses the path through the native library. Web analytics are switched on with it because
// take_analytics() asks the app client first and falls back to the web one; with neither it
// returns an empty list and every mapped row would fail.
void without_enterprise_plugins(app::Settings& s) {
  s.orvaneEnterprise = false;
  s.google_analytics = true;
  s.gaId = "UA-00000000-1";
}

// The keys must be operation names that the show test compares against, since it makes no call for
// another key but still expects its action to be logged.
const std::map<std::string, std::string> kAdmobShows = {{"show_interstitial", "interstitial_show"},
                                                        {"show_rewarded_video", "rewarded_show"}};


// Short names for the tables below. The native type is "rewardedVideo", while hooks are made with
// "rewarded_video"; a record with the hook's spelling would match no row. They have to stay above
// the tables, which copy them during start-up.
const std::string I = "interstitial", IE = "interstitial_event", V = "rewardedVideo", VE = "video_event";
// Empty value for the `event` and `action` columns. An empty `event` ends the check of a row after
// its analytics, so `action` is not read then.
const std::optional<std::string> kNone;

// Rewarded videos have no load rows and are on screen at "opened". The load records are listed as
// ignored in ironsource_case(), and readiness is asked of the plugin instead.
const std::vector<mapped_status> kIronsourceTable = {
    {I, "loaded", "interstitial_loaded", IE, "preload", true},
    {I, "noads", "interstitial_noads", IE, "preload", false, true},
    {I, "opened", "interstitial_displayed", IE, "displayed", std::nullopt},
    {I, "closed", "interstitial_closed", IE, "closed", std::nullopt},
    {I, "clicked", "interstitial_clicked", kNone, kNone, std::nullopt},
    {V, "show_video_finished", "rewarded_finished", VE, "playback_ended", true},
    {V, "show_video_error", "rewarded_error", VE, "playback_ended", false},
    {V, "show_video_aborted", "rewarded_aborted", VE, "playback_ended", false},
    {V, "opened", "rewarded_displayed", VE, "displayed", std::nullopt},
    {V, "clicked", "rewarded_clicked", kNone, kNone, std::nullopt},
};

// An interstitial ends with "finished", which sends the action "closed". There are no click rows,
// and a noads event carries no info.
const std::vector<mapped_status> kUnityadsTable = {
    {I, "loaded", "interstitial_loaded", IE, "preload", true},
    {I, "noads", "interstitial_noads", IE, "preload", false},
    {I, "displayed", "interstitial_displayed", IE, "displayed", std::nullopt},
    {I, "finished", "interstitial_closed", IE, "closed", std::nullopt},
    {V, "loaded", "rewarded_loaded", VE, "preload", true},
    {V, "noads", "rewarded_noads", VE, "preload", false},
    {V, "show_video_finished", "rewarded_finished", VE, "playback_ended", true},
    {V, "show_video_aborted", "rewarded_aborted", VE, "playback_ended", false},
    {V, "show_video_started", "rewarded_displayed", VE, "displayed", std::nullopt},
};

// A load that finds nothing is called "failed" here, and "reward" is what ends a playback with
// success. A rewarded "closed" is a separate event with the action "closed" and no success value.
// The "panelView" rows are what makes the suite skip its check that panel records are dropped.
const std::vector<mapped_status> kKidozTable = {
    {I, "loaded", "interstitial_loaded", IE, "preload", true},
    {I, "failed", "interstitial_noads", IE, "preload", false},
    {I, "closed", "interstitial_closed", IE, "closed", std::nullopt},
    {I, "displayed", "interstitial_displayed", IE, "displayed", std::nullopt},
    {"banner", "loaded", "banner_loaded", "banner_event", "show", true},
    {"banner", "failed", "banner_noads", "banner_event", "show", false},
    {"panelView", "loaded", "panel_loaded", "panel_event", "preload", true},
    {"panelView", "failed", "panel_noads", "panel_event", "preload", false},
    {"panelView", "closed", "panel_closed", "panel_event", "closed", std::nullopt},
    {"panelView", "displayed", "panel_displayed", "panel_event", "displayed", std::nullopt},
    {V, "loaded", "rewarded_loaded", VE, "preload", true},
    {V, "failed", "rewarded_noads", VE, "preload", false},
    {V, "reward", "rewarded_finished", VE, "playback_ended", true},
    {V, "closed", "rewarded_closed", VE, "closed", std::nullopt},
    {V, "displayed", "rewarded_displayed", VE, "displayed", std::nullopt},
};

// Mobvista's and myTarget's shared statuses; myTarget adds banners.
const std::vector<mapped_status> kMobvistaTable = {
    {I, "loaded", "interstitial_loaded", IE, "preload", true},
    {I, "noads", "interstitial_noads", IE, "preload", false, true},
    {I, "closed", "interstitial_closed", IE, "closed", std::nullopt},
    {I, "opened", "interstitial_displayed", IE, "displayed", std::nullopt},
    {I, "clicked", "interstitial_clicked", kNone, kNone, std::nullopt},
    {V, "loaded", "rewarded_loaded", VE, "preload", true},
    {V, "noads", "rewarded_noads", VE, "preload", false},
    {V, "show_video_finished", "rewarded_finished", VE, "playback_ended", true},
    {V, "show_video_error", "rewarded_error", VE, "playback_ended", false},
    {V, "show_video_aborted", "rewarded_aborted", VE, "playback_ended", false},
    {V, "show_video_started", "rewarded_displayed", VE, "displayed", std::nullopt},
    {V, "clicked", "rewarded_clicked", kNone, kNone, std::nullopt},
};

// Works on a copy of the shared rows, twelve, and adds three for banners. They must not move into
// kMobvistaTable, because mobvista_case() expects banner records to be ignored.
std::vector<mapped_status> mytarget_table() {
  std::vector<mapped_status> table = kMobvistaTable;
  table.push_back({"banner", "loaded", "banner_loaded", "banner_event", "show", true});
  table.push_back({"banner", "noads", "banner_noads", "banner_event", "show", false});
  table.push_back({"banner", "clicked", "banner_clicked", kNone, kNone, std::nullopt});
  return table;
}

// Fills both fields for every case built by plugin_case(), whichever of them its adapter reads.
// The values differ from the "unit-1" of the hooks, so an app id and a unit id can be told apart
// in recorded calls.
engine::Value app_ids() {
  engine::Value ids(Json::objectValue);
  ids["pid"] = "app-1";
  ids["sid"] = "app-2";
  return ids;
}

// An empty list is a claim: the event is sent and must cause no backend call. An event that is
// absent from the map is not sent at all, so exit and start are not covered here, unlike with
// kNoSystemCalls.
const std::map<std::string, std::vector<std::string>> kOnlyLogged = {{"applicationSuspend", {}},
                                                                     {"applicationResume", {}}};

// Rows leave the trailing fields of adapter_case that they do not need at their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// A network adapter over its plugin, as the rows below differ: ids at init, loads and readiness.
adapter_case plugin_case(std::string label, std::string network, std::string event_name, std::string store,
                         std::function<std::shared_ptr<ads::ad_adapter>(app::App&, ads::lib_ads_utils&)> factory,
                         std::vector<mapped_status> table, std::map<std::string, std::string> shows) {
  // The values go by position, so they must follow the field order of adapter_case. The null
  // settings are replaced with a function that does nothing when the game is built. The system
  // calls are left empty, so the system event test checks nothing for a case that does not set
  // them. Later fields keep their defaults, among them "pid" as the id a load needs.
  adapter_case c{label, network, event_name, store, nullptr, std::move(factory), plugin_of(network), std::move(table),
                 std::move(shows), {}, app_ids()};
  return c;
}

// The store is part of the label, giving "ironsource_play_plugin" and "ironsource_itunes_plugin",
// because test names come from labels and must differ.
adapter_case ironsource_case(std::string store) {
  adapter_case c = plugin_case("ironsource_" + store + "_plugin", "ironsource", "IronsourceEvent", store,
                               make<ads::lib_ads_ironsource>, kIronsourceTable, kAdmobShows);
  c.system_calls = kOnlyLogged;
  // Removes the default "pid". The test of loads without an id is then skipped, and the hooks made
  // by unit() carry no ids.
  c.unit_ids = {};
  // Selects the branch of the readiness test that really loads a video, as a "loaded" record alone
  // must not make one ready.
  c.readiness_from_plugin = true;
  // Words that other networks use for the same moments, such as "show_video_started" where this
  // one has "opened". Each must leave no event and no analytics.
  c.ignored = {{V, "loaded"}, {V, "noads"}, {V, "show_video_started"}, {I, "displayed"}, {"banner", "loaded"}};
  return c;
}

adapter_case unityads_case(std::string store) {
  // Its interstitials are shown by show_video. The map sorts "show_rewarded_video" before
  // "show_video", so the expected log is "rewarded_show" and then "interstitial_show", whatever
  // the order written here.
  adapter_case c = plugin_case("unityads_" + store + "_plugin", "unityads", "UnityAdsEvent", store,
                               make<ads::lib_ads_unityads>, kUnityadsTable,
                               {{"show_video", "interstitial_show"}, {"show_rewarded_video", "rewarded_show"}});
  c.unit_ids = {};
  c.readiness_from_plugin = true;
  c.ignored = {{I, "opened"}, {I, "closed"}, {I, "clicked"}, {V, "opened"},
               {V, "show_video_error"}, {V, "clicked"}, {"banner", "loaded"}};
  return c;
}

adapter_case kidoz_case() {
  adapter_case c = plugin_case("kidoz_itunes_plugin", "kidoz", "KidozEvent", "itunes", make<ads::lib_ads_kidoz>,
                               kKidozTable, kAdmobShows);
  c.unit_ids = {};
  // Leaves out the two records with another event name and another provider. The records of
  // unknown types and statuses are still sent and must be dropped.
  c.checks_sender = false;
  c.readiness_from_plugin = true;
  // The common words for which this network has its own: "failed" for "noads", "displayed" for
  // "opened" and "reward" for "show_video_finished".
  c.ignored = {{I, "noads"}, {I, "opened"}, {I, "clicked"}, {"banner", "noads"},
               {V, "noads"}, {V, "clicked"}, {V, "show_video_finished"}};
  return c;
}

// Keeps the default `unit_ids`, so its loads must do nothing without a `pid`. A plain video logs
// "video_show" of its own, not the interstitial's action.
adapter_case mobvista_case() {
  adapter_case c = plugin_case("mobvista_itunes_plugin", "mobvista", "MobvistaEvent", "itunes",
                               make<ads::lib_ads_mobvista>, kMobvistaTable,
                               {{"show_interstitial", "interstitial_show"}, {"show_video", "video_show"},
                                {"show_rewarded_video", "rewarded_show"}});
  c.system_calls = kOnlyLogged;
  c.readiness_from_plugin = true;
  c.ignored = {{"banner", "loaded"}, {"banner", "noads"}, {V, "left_app"}};
  return c;
}

// Readiness stays at its default, kept from native records: a fed "loaded" makes a video ready,
// and a show or a "noads" ends that.
adapter_case mytarget_case(std::string store) {
  adapter_case c = plugin_case("mytarget_" + store + "_plugin", "mytarget", "MyTargetEvent", store,
                               make<ads::lib_ads_mytarget>, mytarget_table(), kAdmobShows);
  c.system_calls = kOnlyLogged;
  c.ignored = {{V, "left_app"}};
  return c;
}

adapter_case adcolony_case(std::string store) {
  adapter_case c = plugin_case("adcolony_" + store + "_plugin", "adcolony", "AdColonyEvent", store,
                               make<ads::lib_ads_adcolony>, kAdcolonyTable, kAdmobShows);
  c.system_calls = kNoSystemCalls;
  c.init_params = engine::Value(Json::objectValue);  // its plugin's init answer would set the test mode again
  c.unit_ids = {"sid"};  // loads name their zone
  c.readiness_from_plugin = true;
  c.ignored = {{"banner", "loaded"}, {V, "left_app"}};
  // On iOS a record of type "init" must be dropped as well. The Play case makes no claim about it,
  // so a change there would go unseen by the suite.
  if (store == "itunes") c.ignored.push_back({"init", "success"});
  return c;
}

// Sets no system calls, so the system event test passes for it without sending anything.
adapter_case applovin_case(std::string store) {
  adapter_case c = plugin_case("applovin_" + store + "_plugin", "applovin", "ApplovinEvent", store,
                               make<ads::lib_ads_applovin>, kApplovinTable, kAdmobShows);
  c.unit_ids = {};
  c.readiness_from_plugin = true;
  c.ignored = {{I, "opened"}, {V, "show_video_aborted"}, {V, "left_app"}, {"banner", "loaded"}};
  return c;
}

adapter_case avocarrot_case() {
  adapter_case c = plugin_case("avocarrot_plugin", "avocarrot", "AvocarrotEvent", "play", make<ads::lib_ads_avocarrot>,
                               kAvocarrotTable, kAdmobShows);
  c.system_calls = kNoSystemCalls;
  c.readiness_from_plugin = true;
  // The error status is here because the table maps finished and aborted alone as ends of a
  // playback.
  c.ignored = {{I, "opened"}, {V, "show_video_error"}, {V, "left_app"}};
  return c;
}

adapter_case inmobi_case(std::string store) {
  adapter_case c = plugin_case("inmobi_" + store + "_plugin", "inmobi", "InMobiEvent", store, make<ads::lib_ads_inmobi>,
                               kInmobiTable, kAdmobShows);
  c.system_calls = kNoSystemCalls;
  c.readiness_from_plugin = true;
  c.ignored = {{V, "left_app"}};
  // "opened" is the mapped word on both stores; that "displayed" is dropped is checked for iOS
  // alone.
  if (store == "itunes") c.ignored.push_back({I, "displayed"});
  return c;
}

adapter_case chartboost_case(std::string store) {
  adapter_case c = plugin_case("chartboost_" + store + "_plugin", "chartboost", "ChartboostEvent", store,
                               make<ads::lib_ads_chartboost>, kChartboostTable, kAdmobShows);
  c.system_calls = kNoSystemCalls;
  // Loads need no ids, so the test of refused loads is skipped for it, and for the host library
  // case, which copies this one.
  c.unit_ids = {};
  c.readiness_from_plugin = true;
  c.ignored = {{"banner", "loaded"}, {V, "left_app"}};
  return c;
}

// Without the enterprise plugins Android reaches Chartboost through the native library, which has no
// rewarded videos.
adapter_case chartboost_host_case() {
  // Starts from the plugin's case, so the status table, shows and ignored records stay the same
  // for both paths. The label must be replaced, or two rows would share one test name.
  adapter_case c = chartboost_case("play");
  c.label = "chartboost_host_library";
  c.settings = without_enterprise_plugins;
  // Must change together with the settings: they move the calls to the native library, and the
  // plugin's log would then no longer show them.
  c.calls = host_calls;
  c.system_calls = {{"applicationSuspend", {R"(Chartboost("on_pause"))"}},
                    {"applicationResume", {R"(Chartboost("on_resume"))"}},
                    {"applicationExit", {R"(Chartboost("destroy"))"}},
                    {"applicationStart", {}}};
  c.readiness_from_plugin = false;
  // Tested before `readiness_from_plugin`. The rewarded rows of the table are still checked, so a
  // fed "loaded" sends its event and yet must not make a video ready.
  c.never_ready = true;
  return c;
}

// Fyber shows without asking first: a show with nothing loaded is its plugin's to report. Its plugin
// serves Android with the enterprise plugins; the native library serves iOS and Android without them.
adapter_case fyber_case(std::string label, std::string store, std::function<void(app::Settings&)> settings,
                        bool host_library, std::map<std::string, std::vector<std::string>> system_calls) {
  // The empty shows mean that the show test makes no call and expects no analytics. `store` is
  // passed as a copy and `label` is moved, as it is not used again here.
  adapter_case c = plugin_case(std::move(label), "fyber", "FyberEvent", store, make<ads::lib_ads_fyber>, kFyberTable,
                               {});
  c.settings = std::move(settings);
  // Otherwise the calls come from the plugin's log, set by plugin_case(). The flag has to agree
  // with `settings` and `store`, which decide the backend that is really used.
  if (host_library) c.calls = host_calls;
  c.system_calls = std::move(system_calls);
  c.unit_ids = {};
  // Plain "closed" and "clicked" are dropped because this network's interstitials report
  // "show_interstitial_closed" and "show_interstitial_clicked".
  c.ignored = {{I, "opened"}, {I, "closed"}, {I, "clicked"}, {V, "clicked"}, {V, "left_app"}};
  return c;
}

// Rows written out in full go by position: after the init parameters come the ids a load needs,
// the actions refused loads still log, and whether readiness is the plugin's. StartApp's `{}, {},
// true` thus means no ids, no such actions, and readiness from the plugin. The list has to stay
// below every table and helper constant it copies. Labels must be unique and made of letters,
// digits and underscores, as GoogleTest requires of parameter names.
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
    adcolony_case("play"),
    adcolony_case("itunes"),
    applovin_case("play"),
    applovin_case("itunes"),
    avocarrot_case(),
    chartboost_case("play"),
    chartboost_case("itunes"),
    chartboost_host_case(),
    fyber_case("fyber_plugin", "play", nullptr, false,
               {{"applicationExit", {"destroy_banner()"}}, {"applicationSuspend", {}}, {"applicationResume", {}}}),
    fyber_case("fyber_itunes_host_library", "itunes", nullptr, true,
               {{"applicationExit", {R"(Fyber("destroy_banner"))"}}, {"applicationSuspend", {}}}),
    fyber_case("fyber_host_library", "play", without_enterprise_plugins, true,
               {{"applicationExit", {R"(Fyber("destroy_banner"))"}}, {"applicationResume", {}}}),
    inmobi_case("play"),
    inmobi_case("itunes"),
    ironsource_case("play"),
    ironsource_case("itunes"),
    kidoz_case(),
    mobvista_case(),
    mytarget_case("play"),
    mytarget_case("itunes"),
    unityads_case("play"),
    unityads_case("itunes"),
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

// Gives each test a fresh game with its adapter already started, so no loaded video, listener or
// recorded call passes from one test to another.
class AdapterContract : public testing::TestWithParam<adapter_case> {
 protected:
  void SetUp() override {
    game = std::make_unique<adapter_game>(GetParam());
    // Starts the adapter before the test body, so a test that calls init() again is making the
    // second start.
    adapter().init(GetParam().init_params);
    // Throws away what starting up has logged, so each test sees its own actions alone. Unit
    // events are not cleared, and several tests rely on init() sending none.
    game->take_analytics();
  }
  // Valid only after SetUp() has built the game.
  ads::ad_adapter& adapter() { return *game->adapter; }
  std::unique_ptr<adapter_game> game;
};

// Feeds every row to one adapter in table order, so state that a row leaves, such as readiness, is
// there for the next. For AdMob's interstitial "noads" the log must be exactly
// "interstitial_noads", and the one event must have the action "preload", success false and the
// info "no fill".
TEST_P(AdapterContract, MapsEveryNativeStatusOfItsTable) {
  for (const mapped_status& row : GetParam().table) {
    SCOPED_TRACE(row.type + "/" + row.status);
    game->events.clear();
    // Every record carries an info, so a row without the `info` flag proves that the adapter
    // leaves it out, not just that there was none.
    game->feed(row.type, row.status, "no fill");
    EXPECT_EQ(game->take_analytics(), std::vector<std::string>{row.analytics});
    // Rows for analytics alone must send no event; the loop then goes on, as there is nothing more
    // to compare.
    if (!row.event) {
      EXPECT_TRUE(game->events.empty());
      continue;
    }
    // Has to stop the test on failure, since the next line reads the first event.
    ASSERT_EQ(game->events.size(), 1u);
    const engine::Value& sent = game->events[0];
    EXPECT_EQ(sent["name"], *row.event);
    EXPECT_EQ(sent["provider"], GetParam().network);
    EXPECT_EQ(sent["action"], *row.action);
    // Compares presence before value: a status that says nothing of success must leave the field
    // out, not send it as false or null.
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
  // A record that the adapter would map but for its name: "interstitial" with "loaded" is in every
  // table. It goes straight to the handler, because feed() dispatches under the case's own event
  // name.
  engine::Value foreign_name(Json::objectValue);
  foreign_name["name"] = "OtherEvent";
  foreign_name["provider"] = c.network;
  foreign_name["type"] = "interstitial";
  foreign_name["status"] = "loaded";
  if (c.checks_sender) {
    adapter().on_adsRequest(foreign_name);
    // Has the right event name and a mapped status, so the provider is the one thing that can get
    // it dropped.
    game->feed("interstitial", "loaded", {}, "another");
  }
  // Panel records count as foreign except for a network whose table has them, which is Kidoz.
  const bool maps_panels =
      std::any_of(c.table.begin(), c.table.end(), [](const mapped_status& row) { return row.type == "panelView"; });
  if (!maps_panels) game->feed("panelView", "loaded");
  for (const auto& [type, status] : c.ignored) game->feed(type, status);
  game->feed("interstitial", "no_such_status");
  // The status is known for rewarded videos, but not for banners: type and status have to match
  // together.
  game->feed("banner", "show_video_finished");
  // Checked once after all records, so a failure shows which event got through but the records are
  // not traced one by one.
  EXPECT_TRUE(game->events.empty());
  EXPECT_TRUE(game->take_analytics().empty());
}

TEST_P(AdapterContract, ASecondInitStartsNothingAndListensOnce) {
  // Taken after the first init() in SetUp(), so the calls made by that one are already in it.
  const auto before = game->backend_calls();
  adapter().init(GetParam().init_params);
  EXPECT_EQ(game->backend_calls(), before);
  EXPECT_TRUE(game->take_analytics().empty());
  // The count alone would not show that the listener still works, so a record follows. With two
  // listeners it would give two events.
  EXPECT_EQ(game->game.rt().events().count(GetParam().event_name), 1u);
  game->feed("interstitial", "loaded");
  EXPECT_EQ(game->events.size(), 1u);
}

TEST_P(AdapterContract, LoadsWithoutAnAdUnitIdDoNothing) {
  if (GetParam().unit_ids.empty()) GTEST_SKIP() << "loads need no ids";
  const auto before = game->backend_calls();
  // Has neither `pid` nor `sid`. The same hook goes to every kind of load, whatever its type says.
  const ads::hook none = GetParam().unit("interstitial", false);
  // Each load is tried only if the adapter offers it, as networks differ in the kinds of ad they
  // have.
  if (adapter().offers(ads::ad_operation::load_interstitial)) adapter().load_interstitial(none);
  if (adapter().offers(ads::ad_operation::load_video)) adapter().load_video(none);
  if (adapter().offers(ads::ad_operation::load_rewarded_video)) adapter().load_rewarded_video(none);
  if (adapter().offers(ads::ad_operation::load_banner)) adapter().load_banner(none);
  // Gives a load that was started by mistake two seconds to reach the backend or send an answer
  // before the checks.
  game->game.advance(2000);
  EXPECT_EQ(game->backend_calls(), before);
  // Empty for most networks. Vungle logs "interstitial_load" and "rewarded_load" even when it
  // refuses, in the order of the calls above.
  EXPECT_EQ(game->take_analytics(), GetParam().refused_load_analytics);
  EXPECT_TRUE(game->events.empty());
}

TEST_P(AdapterContract, ShowsWithNothingLoadedShowNothingButAreCounted) {
  // Carries the ids the network needs, so a show that does nothing does so for want of a loaded
  // ad, not of an id.
  const ads::hook h = GetParam().unit("interstitial");
  std::vector<std::string> logged;
  // Expected actions are gathered in the same walk that makes the calls, so both follow the map's
  // sorted order.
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
  // Tries both ways to readiness, a real load and a "loaded" record, and neither may work.
  if (GetParam().never_ready) {
    adapter().load_rewarded_video(h);
    game->game.advance(1000);
    game->feed("rewardedVideo", "loaded");
    EXPECT_FALSE(adapter().is_rewarded_video_ready(h));
    return;
  }
  if (GetParam().readiness_from_plugin) {
    // The plugin's own answer: its records alone change nothing, a load that fills does.
    const ads::hook ids = hook_with_ids("rewarded_video");
    game->feed("rewardedVideo", "loaded");
    EXPECT_FALSE(adapter().is_rewarded_video_ready(ids));
    adapter().load_rewarded_video(ids);
    // The network answers later in game time, so the check must come before the advance below;
    // after it a load that filled is ready.
    EXPECT_FALSE(adapter().is_rewarded_video_ready(ids)) << "not before the network answers";
    game->game.advance(2000);
    EXPECT_TRUE(adapter().is_rewarded_video_ready(ids));
    adapter().show_rewarded_video(ids);
    EXPECT_FALSE(adapter().is_rewarded_video_ready(ids)) << "until the next load";
    return;
  }
  // From here on the adapter keeps a flag of its own, driven by fed records without any load.
  EXPECT_FALSE(adapter().is_rewarded_video_ready(h));
  game->feed("rewardedVideo", "loaded");
  EXPECT_TRUE(adapter().is_rewarded_video_ready(h));
  adapter().show_rewarded_video(h);
  EXPECT_FALSE(adapter().is_rewarded_video_ready(h)) << "until the next load";
  game->feed("rewardedVideo", "loaded");
  // A later "noads" must clear the flag that "loaded" has just set.
  game->feed("rewardedVideo", "noads");
  EXPECT_FALSE(adapter().is_rewarded_video_ready(h));
}

TEST_P(AdapterContract, SystemEventsReachTheBackend) {
  // The map is walked in sorted order, so one adapter gets "applicationExit" before
  // "applicationResume", "applicationStart" and "applicationSuspend". It must still pass on the
  // later events after an exit.
  for (const auto& [type, expected] : GetParam().system_calls) {
    SCOPED_TRACE(type);
    const auto before = game->backend_calls();
    adapter().onSystemEvent(type);
    const auto after = game->backend_calls();
    // Compares just the calls added by this event, which relies on the log growing at its end. For
    // AdMob on the native library a resume must add two calls in order, "on_resume" and then
    // "isVideoLoaded".
    EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(before.size()), after.end()), expected);
  }
}

// Runs all the tests above for each row and ends their names with its label, such as
// ReadinessFollowsLoadsAndShows/fyber_plugin, so one backend path can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Adapters, AdapterContract, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<adapter_case>& param) { return param.param.label; });

}  // namespace
