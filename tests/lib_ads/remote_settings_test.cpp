// The current document, the refresh decision, the settings request and its reply, the data file, and
// applying a document: provider start, unit listeners and timers.
#include "tests/lib_ads/ads_fixture.hpp"

namespace {

using ads::ad_unit;
using ads_test::Game;
using ads_test::GameOptions;

constexpr double kNow = 1'800'000'000;  // the harness's system clock at start

std::string valid_play(const std::string& v = "12", const std::string& uh = "6") {
  return R"({"a": "tressimo", "uh": ")" + uh + R"(", "h": "home_button", "tba": "90", "s": {"play": [
      {"p": "admob", "pid": "unit", "sid": "app", "pr": "3", "ty": "interstitial", "v": ")" + v + R"("}]}})";
}

TEST(RemoteSettings, TheRequestCarriesItsQueryInOrderEndingWithTheApiLevelOnlyOnAndroid) {
  const struct {
    const char* target;
    const char* tail;
  } cases[] = {
      {"play", "?app=tressimo&store=play&version=8&app_version=1.15&app_version_string=1.15&build=2026.1&api=28"},
      {"itunes", "?app=tressimo&store=itunes&version=2&app_version=1.15&app_version_string=1.15&build=2026.1"},
  };
  for (const auto& c : cases) {
    Game game(GameOptions().store(c.target));
    game.start();
    ASSERT_TRUE(game.ads().last_settings_url) << c.target;
    EXPECT_EQ(*game.ads().last_settings_url,
              std::string("https://ads.pimvel.example/ads/get_settings_v3.php") + c.tail);
  }
  // A version from a cached document cannot change the query's structure.
  Game game(GameOptions().before_load([](testing_support::Harness& h) {
    h.rt().files().write("lib_ads_settings.json", engine::Dir::Documents, valid_play("1&store=x#"));
  }));
  game.start();
  EXPECT_NE(game.ads().last_settings_url->find("&version=1%26store%3Dx%23&app_version="), std::string::npos);
}

TEST(RemoteSettings, TheRefreshFollowsTheDocumentsHoursCountedFromTheLastReply) {
  const struct {
    const char* name;
    double since_s;  // the data file's last_update this long before the start step; -1: none
    const char* uh;
    bool debug;
    bool fetch;
  } cases[] = {
      {"first start", -1, "6", false, true},
      {"within six hours", 6 * 3600 - 10, "6", false, false},
      {"past six hours", 6 * 3600 + 10, "6", false, true},
      {"a clock set back", -(6 * 3600 - 10), "6", false, false},
      {"no hours", 10, "0", false, true},
      {"hours not numeric", 10, "soon", false, true},
      {"debug builds", 10, "6", true, true},
  };
  for (const auto& c : cases) {
    GameOptions o;
    o.debug = c.debug;
    Game game(o.before_load([&](testing_support::Harness& h) {
      h.rt().files().write("lib_ads_settings.json", engine::Dir::Documents, valid_play("12", c.uh));
      if (c.since_s != -1)
        h.rt().files().write("lib_ads_data.json", engine::Dir::Documents,
                             R"({"last_update": )" + engine::format_number(kNow + 6 - c.since_s) + "}");
    }));
    game.start();
    EXPECT_EQ(game.ads().last_settings_url.has_value(), c.fetch) << c.name;
    // Without a fetch the cached document applies at once.
    EXPECT_EQ(game.event_results(), c.fetch ? std::vector<std::string>{} : std::vector<std::string>{"initialized/"})
        << c.name;
    if (c.fetch) {
      EXPECT_NE(game.ads().last_settings_url->find("version=12&"), std::string::npos) << c.name;
    }
  }
}

TEST(RemoteSettings, EveryReplyAppliesADocumentAndOnlyAValidOneReplacesTheCache) {
  const struct {
    const char* name;
    engine::NetAnswer answer;
    bool stamped;
    const char* version;  // of the document applied afterwards
  } cases[] = {
      {"no connection", ads_test::transport_error(), false, "8"},
      {"a 500 with HTML", ads_test::reply(500, "<html><body>Internal error</body></html>"), true, "8"},
      {"another app's document", ads_test::reply(200, R"({"a": "other", "s": {"play": []}})"), true, "8"},
      {"no list for the store", ads_test::reply(200, R"({"a": "tressimo", "s": {"itunes": []}})"), true, "8"},
      {"an entry without ty", ads_test::reply(200, R"({"a": "tressimo", "s": {"play": [{"p": "x", "pid": 1, "pr": 1}]}})"), true, "8"},
      {"a valid document", ads_test::reply(200, valid_play()), true, "12"},
      {"valid under a 404", ads_test::reply(404, valid_play("13")), true, "13"},
  };
  for (const auto& c : cases) {
    Game game;
    game.start();
    ASSERT_TRUE(game.event_results().empty()) << c.name << ": nothing applies before the reply";
    game.ads().on_remote_settings(c.answer);
    EXPECT_EQ(game.event_results(), std::vector<std::string>{"initialized/"}) << c.name;
    EXPECT_EQ(game.ads().data.last_update.has_value(), c.stamped) << c.name;
    const auto file = game.document("lib_ads_data.json");
    EXPECT_EQ(file && (*file)["last_update"].isNumeric(), c.stamped) << c.name;
    EXPECT_EQ(engine::to_text(game.ads().get_settings_version()), c.version) << c.name;
    const auto cache = game.document("lib_ads_settings.json");
    EXPECT_EQ(cache.has_value(), std::string(c.version) != "8") << c.name;
    if (cache) {
      EXPECT_EQ((*cache)["s"]["play"][0]["pr"], engine::Value(3)) << c.name << ": pr kept numeric";
    }
  }
}

TEST(RemoteSettings, AnInvalidCacheGivesWayToTheBuiltInDefaultAndStays) {
  Game game(GameOptions().before_load([](testing_support::Harness& h) {
    h.rt().files().write("lib_ads_settings.json", engine::Dir::Documents, R"({"a": "tressimo", "s": {"play": "x"}})");
  }));
  game.start();
  EXPECT_TRUE(game.logged("default settings file loaded"));
  EXPECT_NE(game.ads().last_settings_url->find("version=8&"), std::string::npos);
  EXPECT_TRUE(game.document("lib_ads_settings.json"));
}

TEST(DataFile, FieldsOfTheWrongTypeReadAsAbsentAndEveryWriterSavesTheWholeFile) {
  Game game(GameOptions().before_load([](testing_support::Harness& h) {
    h.rt().files().write("lib_ads_data.json", engine::Dir::Documents,
                         R"({"last_update": "yesterday", "last_suspend": 5, "daily": [1, "x", 2], "odd": 3})");
  }));
  game.start();
  EXPECT_TRUE(game.ads().last_settings_url) << "a last_update that is not a number is none";
  EXPECT_EQ(game.ads().data.last_suspend, 5);
  EXPECT_EQ(game.ads().data.reward_views["daily"], (std::vector<double>{1, 2}));
  game.ads().on_remote_settings(ads_test::reply(200, "{}"));
  const auto file = game.document("lib_ads_data.json");
  ASSERT_TRUE(file);
  EXPECT_EQ(engine::json_encode(*file),
            R"({"daily":[1,2],"last_suspend":5,"last_update":)" + engine::json_encode((*file)["last_update"]) + "}");
  for (const char* broken : {"[1, 2]", "not json", "7"}) {
    Game other(GameOptions().before_load([&](testing_support::Harness& h) {
      h.rt().files().write("lib_ads_data.json", engine::Dir::Documents, broken);
    }));
    other.start();
    EXPECT_FALSE(other.ads().data.last_update) << broken;
    EXPECT_TRUE(other.ads().last_settings_url) << broken;
  }
}

TEST(OnSettingsUpdated, StartsTheProvidersListensForUnitsWithRoadMapsAndArmsTheirTimers) {
  Game game;
  auto admob = game.provide("admob", static_cast<std::uint32_t>(ads::ad_operation::init));
  game.provide("applovin", static_cast<std::uint32_t>(ads::ad_operation::load_interstitial));
  game.start();
  game.ads().on_remote_settings(ads_test::transport_error());

  ASSERT_EQ(admob->calls.size(), 1u);
  EXPECT_EQ(admob->calls[0].substr(0, 12), "init {\"pid\":");
  EXPECT_TRUE(game.ads().is_provider_ready("admob"));
  EXPECT_FALSE(game.ads().is_provider_ready("applovin"));
  EXPECT_TRUE(game.logged("provider initialization failed: applovin"));
  EXPECT_FALSE(game.ads().is_provider_ready("pimvel"));  // no module in this build yet
  EXPECT_FALSE(game.ads().is_provider_ready(std::nullopt));
  EXPECT_EQ(game.ads().MIN_TIME_BETWEEN_ADS, 60);

  EXPECT_EQ(game.rt().events().count("interstitial_event"), 1u);
  for (const char* other : {"banner_event", "video_event", "panel_event"}) EXPECT_EQ(game.rt().events().count(other), 0u) << other;

  EXPECT_TRUE(game.ads().ad_unit_enabled(ad_unit::interstitial));
  EXPECT_FALSE(game.ads().ad_unit_enabled(ad_unit::banner));  // banners are off on "play"
  game.advance(16900);
  EXPECT_FALSE(game.ads().can_serve(ad_unit::interstitial));
  EXPECT_TRUE(game.logged("interstitial not ready yet - cant serve ads!"));
  game.advance(200);
  EXPECT_TRUE(game.ads().can_serve(ad_unit::interstitial));

  // Applying again starts the providers again, from the same module.
  game.ads().on_settings_updated();
  EXPECT_EQ(admob->calls.size(), 2u);
  EXPECT_EQ(game.modules_made, 2);  // admob and applovin, each once
  EXPECT_FALSE(game.ads().can_serve(ad_unit::interstitial));  // closed until its timer fires again
  EXPECT_EQ(game.rt().events().count("interstitial_event"), 1u);
}

TEST(OnSettingsUpdated, ADocumentThatDoesNotValidateChangesNothing) {
  Game game(GameOptions().store("amazon").with_settings([](app::Settings& s) {
    s.showAds = true;
    s.ads_provider_mode = "config";
  }));
  game.start();
  game.ads().on_remote_settings(ads_test::transport_error());  // the default has no "amazon" list
  EXPECT_TRUE(game.events.empty());
  EXPECT_TRUE(game.ads().road_map.empty());
  EXPECT_FALSE(game.ads().can_serve_ads);
}

TEST(CanServe, RefusesInTheOrderOfItsTests) {
  Game game(GameOptions().with_settings([](app::Settings& s) {
    s.showAds = false;
    s.force_show_rewarded = true;
  }));
  EXPECT_FALSE(game.ads().can_serve(ad_unit::video));
  EXPECT_TRUE(game.logged("Not initialized - cant serve ads!"));
  game.ads().initialized = true;
  EXPECT_FALSE(game.ads().can_serve(ad_unit::interstitial));
  EXPECT_TRUE(game.logged("Ads disabled - cant serve ads!"));
  EXPECT_FALSE(game.ads().can_serve(ad_unit::video));
  EXPECT_TRUE(game.logged("video not ready yet - cant serve ads!"));
  game.ads().can_serve_ads.emplace()[ad_unit::video] = true;
  EXPECT_TRUE(game.ads().can_serve(ad_unit::video));
}

TEST(UnitEvents, PreloadResultsAreTakenOnlyFromTheAwaitedProviderAtAPosition) {
  Game game;
  game.start();
  game.ads().on_remote_settings(ads_test::transport_error());
  ads::road_map& map = game.ads().road_map.at(ad_unit::interstitial);
  auto preload = [&](const char* provider, bool success) {
    engine::Value e(Json::objectValue);
    e["provider"] = provider;
    e["action"] = "preload";
    e["success"] = success;
    game.rt().events().dispatch("interstitial_event", e);
  };
  map.counter = 2;
  map.starting_id = 2;
  map.listen_to = "applovin";
  preload("admob", true);
  EXPECT_TRUE(game.logged("interstitial providers dont match, ignoring preload event"));
  EXPECT_FALSE(map.hooks[1].success);
  map.counter = 0;
  preload("applovin", true);
  EXPECT_TRUE(game.logged("interstitial counter not set, exiting listener"));
  EXPECT_FALSE(map.hooks[1].success);
  map.counter = 2;
  preload("applovin", true);
  EXPECT_EQ(map.hooks[1].success, true);
  EXPECT_TRUE(map.hooks[1].last_try);
  EXPECT_FALSE(map.listen_to);
  EXPECT_FALSE(map.starting_id);

  // A "closed" interstitial stamps the pacing time, whoever sends it.
  game.harness().shift_system_time(500);
  engine::Value closed(Json::objectValue);
  closed["provider"] = "not_a_provider";
  closed["action"] = "closed";
  game.rt().events().dispatch("interstitial_event", closed);
  EXPECT_GE(*game.ads().global_last_ad_shown, kNow + 500);
}

}  // namespace
