// The manager's start: the 5 s timer, the refusals of `init`, the advertising id, system events, the
// audio around network ads, and its timers ending with it.
#include <regex>

#include "engine/audio.hpp"
#include "app/sounds.hpp"
#include "tests/lib_ads/ads_fixture.hpp"

namespace {

using ads_test::Game;
using ads_test::GameOptions;

// The tests move a simulated clock and then read the events, stored documents and timers to see
// how far the start got. The path is a 5 s timer, then init, which either dispatches a refusal or
// settles the advertising id, and then the start step. lib_ads_data.json is the evidence that the
// start step ran, and adid.json that an id was settled. Many checks come in pairs just before and
// just after a deadline, so changing a delay in the library means changing the advances here.
TEST(LibAdsInit, RefusalsDispatchOneEventFiveSecondsAfterLoadAndStartNothing) {
  const struct {
    const char* name;
    GameOptions options;
    const char* info;
  } cases[] = {
      {"ads off", GameOptions().store("amazon"), "ads_disabled"},
      {"simulator", GameOptions().in_simulator(), "is_simulator"},
      {"no provider mode", GameOptions().with_settings([](app::Settings& s) { s.ads_provider_mode.reset(); }), "no_provider_mode"},
  };
  for (const auto& c : cases) {
    Game game(c.options);
    game.advance(4900);
    EXPECT_TRUE(game.events.empty()) << c.name;
    game.advance(200);
    EXPECT_EQ(game.event_results(), (std::vector<std::string>{std::string("ads_disabled/") + c.info})) << c.name;
    game.advance(30000);
    EXPECT_EQ(game.events.size(), 1u) << c.name;
    EXPECT_FALSE(game.ads().initialized) << c.name;
    EXPECT_FALSE(game.ads().last_settings_url) << c.name;
    EXPECT_FALSE(game.document("lib_ads_data.json")) << c.name;
  }
  // The simulator's warning is printed in release builds too.
  Game release(GameOptions().release().in_simulator());
  release.start();
  EXPECT_TRUE(release.logged("WARNING: LIB_ADS NOT AVAILABLE ON SIMULATOR! EXITING ..."));
}

TEST(LibAdsInit, StartUpLoadsTheManagerWhichStartsItselfFiveSecondsLater) {
  testing_support::Harness h;  // the whole start-up, no server reachable
  ASSERT_NE(h.app().lib_ads, nullptr);
  std::vector<engine::Value> events;
  h.rt().events().add("lib_ads_v2_event", [&](const engine::Value& e) { events.push_back(e); });
  h.advance(4900);
  EXPECT_FALSE(h.app().lib_ads->initialized);
  EXPECT_TRUE(h.app().lib_ads->autoinit_timer.running());
  // This reaches 6200 ms after load, past the 5 s timer and also past the 6000 ms at which an id
  // found by the first poll settles.
  h.advance(1300);
  EXPECT_TRUE(h.app().lib_ads->initialized);
  EXPECT_FALSE(h.app().lib_ads->autoinit_timer.set());
  ASSERT_EQ(events.size(), 1u);  // the fetch failed, so the built-in document applied
  EXPECT_EQ(events[0]["result"], engine::Value("initialized"));
}

TEST(LibAdsInit, ASecondInitIsRefusedWhileRunning) {
  Game game;
  EXPECT_TRUE(game.ads().nativeutils->debug_mode());  // told the build's debug switch when loaded
  game.start();
  ASSERT_TRUE(game.ads().initialized);
  game.ads().init();
  EXPECT_TRUE(game.logged("lib_ads already initialized"));
}

TEST(AdvertisingId, SettlesBeforeTheStartStepAndIsStoredOnce) {
  const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const struct {
    const char* name;
    std::optional<std::string> id;
    int found_after;
    // The figures fit one poll a second after the 5 s timer: the first poll lands at 6000 and the
    // third at 8000. An id that is never found is given up at 15000, ten seconds into the lookup,
    // and a generated UUID takes its place.
    double settled_ms;  // after load, when the start step runs
    bool uuid;
  } cases[] = {
      {"at the first poll", "id-1", 1, 6000, false},
      {"at the third poll", "id-3", 3, 8000, false},
      {"never", std::nullopt, 1, 15000, true},
  };
  for (const auto& c : cases) {
    Game game(GameOptions().adid(c.id, c.found_after));
    // Stops 100 ms short of the deadline; the next advance ends 100 ms past it, which pins the
    // moment to a 200 ms window.
    game.advance(c.settled_ms - 100);
    EXPECT_FALSE(game.document("adid.json")) << c.name;
    EXPECT_FALSE(game.document("lib_ads_data.json")) << c.name;
    game.advance(200);
    const auto adid = game.document("adid.json");
    ASSERT_TRUE(adid) << c.name;
    EXPECT_EQ((*adid)["uuid"], engine::Value(c.uuid)) << c.name;
    const std::string stored = (*adid)["adid"].asString();
    // A found id must be stored unchanged. A generated one can't be known beforehand, so only its
    // version 4 form is checked.
    EXPECT_TRUE(c.id ? stored == *c.id : std::regex_match(stored, v4)) << c.name << ": " << stored;
    EXPECT_EQ(game.ads().utils.ADID, (*adid)["adid"].asString()) << c.name;
    EXPECT_TRUE(game.document("lib_ads_data.json")) << c.name;  // the start step ran
    auto* plugin = game.ads().nativeutils;
    // The plugin counts its polls, so an unchanged count after another 20 s proves the lookup
    // ended and didn't merely stop reporting.
    const int polls = plugin->polls();
    game.advance(20000);
    EXPECT_EQ(plugin->polls(), polls) << c.name << ": polling stopped";
  }
}

TEST(AdvertisingId, AStoredIdIsUsedAndAnUnreadableFileCountsAsNone) {
  const struct {
    const char* file;
    bool used;
  } cases[] = {
      {R"({"adid": "stored", "uuid": false})", true},
      {R"({"adid": 5})", false},
      {R"(["stored"])", false},
      {"not json", false},
  };
  for (const auto& c : cases) {
    // The file has to be in place before the library loads, so it is written from the hook and not
    // after the game is built.
    Game game(GameOptions().before_load([&](testing_support::Harness& h) {
      ASSERT_TRUE(h.rt().files().write("adid.json", engine::Dir::Documents, c.file));
    }));
    game.start();
    // A stored id is usable only when the root is an object and "adid" is a string. The number,
    // the array and the broken text each lead to a new lookup, while a usable id makes the plugin
    // request unnecessary.
    EXPECT_EQ(game.ads().nativeutils->requested(), !c.used) << c.file;
    EXPECT_EQ(game.ads().utils.ADID, c.used ? "stored" : "38400000-8cf0-41bd-b23e-10b96e4ef00d") << c.file;
  }
}

TEST(AdvertisingId, WithoutTheNativePluginNothingIsStoredAndTheStartGoesOn) {
  // Two ways to be without the plugin: a target that has none, and a build with the enterprise
  // plugins switched off.
  for (const GameOptions& o : {GameOptions().plugins_of("windows"),
                               GameOptions().with_settings([](app::Settings& s) { s.orvaneEnterprise = false; })}) {
    Game game(o);
    EXPECT_EQ(game.ads().nativeutils, nullptr);
    // Only 100 ms past the timer: with nothing to poll, the start step doesn't wait for the 6000
    // ms that even a first-poll id needs.
    game.advance(5100);
    EXPECT_TRUE(game.document("lib_ads_data.json"));
    EXPECT_FALSE(game.document("adid.json"));
    EXPECT_FALSE(game.ads().utils.ADID);
  }
}

TEST(AdvertisingId, ReleaseBuildsNeverWriteTheIdToTheLog) {
  for (bool debug : {true, false}) {
    GameOptions o = GameOptions().adid("secret-ad-id", 2);
    if (!debug) o.release();
    Game game(o);
    game.advance(20000);
    // Must hold before the log is checked, since a log without the id would prove nothing if the
    // id had never been obtained.
    ASSERT_EQ(game.ads().utils.ADID, "secret-ad-id");
    EXPECT_EQ(game.logged("secret-ad-id"), debug) << (debug ? "debug" : "release");
  }
}

TEST(LibAdsLifeCycle, ExitCancelsEveryTimerOfTheLibrary) {
  Game game;
  game.start();
  // Makes sure there is a running timer to cancel; otherwise the empty slots below would pass
  // without the exit doing anything.
  ASSERT_TRUE(game.ads().preload_timers[ads::ad_unit::interstitial].running());
  game.rt().input().dispatch_system("applicationExit");
  for (auto& [unit, slot] : game.ads().preload_timers) EXPECT_FALSE(slot.set()) << ads::unit_name(unit);
  // Gives a surviving timer time to fire; the unit staying out of can_serve_ads shows that none
  // opened it.
  game.advance(20000);
  EXPECT_FALSE(game.ads().can_serve_ads->count(ads::ad_unit::interstitial));
}

TEST(LibAdsLifeCycle, AManagerDestroyedBeforeItsStartLeavesNoTimerBehind) {
  Game game;
  // Destroys the manager while its 5 s timer is still pending. The timers are then searched by
  // tag, and the advance shows that no late callback dispatches or stores anything.
  game.app().lib_ads.reset();
  for (const auto& t : game.rt().timers().list()) EXPECT_EQ(t.tag.find("lib_ads"), std::string::npos) << t.tag;
  game.advance(20000);
  EXPECT_TRUE(game.events.empty());
  EXPECT_FALSE(game.document("lib_ads_data.json"));
}

TEST(AdAudio, ItunesMutesDuringNetworkAdsAndKeepsTheMusicOffSwitch) {
  for (const std::string target : {"itunes", "play"}) {
    Game game(GameOptions().store(target));
    // The music switch is off before Sounds is created, so the track obtained below belongs to a
    // player who wants silence.
    game.app().session.music = false;
    game.app().session.sound = true;
    game.app().sounds = std::make_unique<app::Sounds>(game.app());
    const auto music = game.app().sounds->bgMusic("bg_music", 0.4);
    ASSERT_TRUE(music);
    game.start();
    engine::Audio& audio = game.rt().audio();
    // Dispatches straight onto the bus in the place of an adapter, so only the listeners' reaction
    // to provider and action is under test.
    auto send = [&](const char* action, const char* provider) {
      engine::Value e(Json::objectValue);
      e["provider"] = provider;
      e["action"] = action;
      game.rt().events().dispatch("interstitial_event", e);
    };
    const bool itunes = target == "itunes";
    send("displayed", "pimvel");
    EXPECT_EQ(audio.master_volume(), 1) << target << ": the house ad mutes nothing";
    send("displayed", "admob");
    // The muted level is 0.0001, not 0, and only the "itunes" target uses it.
    EXPECT_EQ(audio.master_volume(), itunes ? 0.0001 : 1) << target;
    send("closed", "admob");
    // The volume returns about 1 s after the ad closes: it is still muted at 900 ms and restored
    // by 1100 ms.
    game.advance(900);
    EXPECT_EQ(audio.master_volume(), itunes ? 0.0001 : 1) << target;
    game.advance(200);
    EXPECT_EQ(audio.master_volume(), 1) << target;
    // Restoring the master volume must not resume the track, which has its own paused state.
    EXPECT_TRUE(audio.is_paused(*music)) << target << ": music stays off";
  }
}

}  // namespace
