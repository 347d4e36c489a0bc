// Whole runs of the settings refresh against the stand-in of the maker's servers: start, 5 s, the
// advertising id, the request, the reply, the cache and the data file, applying the document (providers
// started, unit listeners and timers armed); and without a server.
#include "tests/lib_ads/ads_fixture.hpp"

namespace {

using ads::ad_unit;
using ads_test::Game;
using ads_test::GameOptions;

constexpr double kNow = 1'800'000'000;  // the harness's system clock at start

// Builds the smallest document that still validates for "play": one admob interstitial entry. Both
// arguments are pasted between JSON quotes without escaping, so they must hold no quote or
// backslash. `pr` is deliberately the string "3", so that a test can see it turned into the number
// 3 in the cache.
std::string valid_play(const std::string& v = "12", const std::string& uh = "6") {
  return R"({"a": "tressimo", "uh": ")" + uh + R"(", "h": "home_button", "tba": "90", "s": {"play": [
      {"p": "admob", "pid": "unit", "sid": "app", "pr": "3", "ty": "interstitial", "v": ")" + v + R"("}]}})";
}

maker_server::Fault answer(int status, std::string body, std::string type = "application/json") {
  maker_server::Fault f;
  f.status = status;
  f.body = std::move(body);
  f.contentType = std::move(type);
  return f;
}

TEST(SettingsRun, EveryStoreFetchesItsDocumentAndAppliesIt) {
  const struct {
    const char* target;
    const char* query_tail;  // after app and store
    std::vector<std::string> units;  // units with a road map afterwards
    const char* version;
  } cases[] = {
      {"play", "version=8&app_version=1.15&app_version_string=1.15&build=2026.1&api=28", {"interstitial"}, "9"},
      {"itunes", "version=2&app_version=1.15&app_version_string=1.15&build=2026.1", {"interstitial", "banner"}, "3"},
      {"amazon", "version=0&app_version=1.15&app_version_string=1.15&build=2026.1&api=28", {"interstitial"}, "1"},
      // No providers for "windows" in the switch: the parse removes every entry, and the version is read
      // from the document as the parse left it.
      {"windows", "version=0&app_version=1.15&app_version_string=1.15&build=2026.1", {}, "0"},
  };
  for (const auto& c : cases) {
    // A fresh server for each case, so the request count starts at zero and no fault carries over
    // from another store.
    auto server = ads_test::stand_in();
    // The two stores without ads get them switched on here, so that their whole start can be seen.
    Game game(GameOptions().store(c.target).against(*server).with_settings([](app::Settings& s) {
      s.showAds = true;
      if (!s.ads_provider_mode) s.ads_provider_mode = "config";
    }));
    // Stops 100 ms short of the 5 s start, to show that nothing is fetched earlier. The next 1300
    // ms reach 6.2 s, enough for the start, the advertising id, the request and its reply.
    game.advance(4900);
    EXPECT_TRUE(ads_test::settings_requests(*server).empty()) << c.target;
    game.advance(1300);
    const auto requests = ads_test::settings_requests(*server);
    ASSERT_EQ(requests.size(), 1u) << c.target;
    std::string query;
    // Joins the pairs in the order the server holds them, so the comparison below also fixes the
    // parameter order, and shows that `api` is absent for "itunes" and "windows".
    for (const auto& [k, v] : requests[0].query) query += (query.empty() ? "" : "&") + k + "=" + v;
    EXPECT_EQ(query, std::string("app=tressimo&store=") + c.target + "&" + c.query_tail);
    EXPECT_EQ(game.event_results(), std::vector<std::string>{"initialized/"}) << c.target;
    std::vector<std::string> units;
    for (const auto& [unit, map] : game.ads().road_map) units.push_back(ads::unit_name(unit));
    EXPECT_EQ(units, c.units) << c.target;
    EXPECT_EQ(engine::to_text(game.ads().get_settings_version()), c.version) << c.target;
    const auto cache = game.document("lib_ads_settings.json");
    ASSERT_TRUE(cache) << c.target;
    EXPECT_TRUE((*cache)["s"][c.target][0]["pr"].isNumeric()) << c.target << ": cached with numeric priorities";
    EXPECT_TRUE(game.ads().data.last_update) << c.target;
  }
}

TEST(SettingsRun, ProvidersThatTheDocumentNamesAreStartedOnceEachTimeItIsApplied) {
  auto server = ads_test::stand_in();
  Game game(GameOptions().against(*server));
  auto admob = game.provide("admob", static_cast<std::uint32_t>(ads::ad_operation::init));
  // This module supports loading but not `init`, so starting it fails. That gives the test a
  // provider which the document names but which never becomes ready.
  game.provide("applovin", static_cast<std::uint32_t>(ads::ad_operation::load_interstitial));
  game.provide("vungle", static_cast<std::uint32_t>(ads::ad_operation::init));  // not in the document
  game.start();

  ASSERT_EQ(admob->calls.size(), 1u);
  const auto doc = engine::json_decode(ads_test::fixture("ads/settings_play.json"));
  const engine::Value& entry = (*doc)["s"]["play"][3];
  // The expected arguments are decoded and encoded again so that key order and spacing match the
  // library's own encoder. An entry without `tid` must reach the provider as an empty string, not
  // as a missing key.
  EXPECT_EQ(admob->calls[0], "init " + engine::json_encode(engine::json_decode(
      R"({"pid": ")" + entry["pid"].asString() + R"(", "sid": ")" + entry["sid"].asString() + R"(", "tid": ""})").value()));
  EXPECT_TRUE(game.ads().is_provider_ready("admob"));
  EXPECT_FALSE(game.ads().is_provider_ready("applovin"));
  EXPECT_TRUE(game.logged("provider initialization failed: applovin"));
  EXPECT_TRUE(game.ads().is_provider_ready("pimvel"));  // the build's own house-ad module
  EXPECT_FALSE(game.ads().is_provider_ready(std::nullopt));
  // Three modules were offered but two were made. The count is checked again after the second
  // apply, where an unchanged 2 means that no module was loaded anew.
  EXPECT_EQ(game.modules_made, 2);

  EXPECT_EQ(game.rt().events().count("interstitial_event"), 1u);
  for (const char* other : {"banner_event", "video_event", "panel_event"})
    EXPECT_EQ(game.rt().events().count(other), 0u) << other;

  // The unit opens 17 s after the document was applied.
  EXPECT_TRUE(game.ads().ad_unit_enabled(ad_unit::interstitial));
  EXPECT_FALSE(game.ads().ad_unit_enabled(ad_unit::banner));
  // Together with the 300 ms below this brackets the opening: 16.8 s after the start is still too
  // early, 17.1 s is past it. Keep both sums on their sides of 17 s if either wait changes.
  game.advance(16800);
  EXPECT_FALSE(game.ads().can_serve(ad_unit::interstitial));
  EXPECT_TRUE(game.logged("interstitial not ready yet - cant serve ads!"));
  game.advance(300);
  EXPECT_TRUE(game.ads().can_serve(ad_unit::interstitial));

  // Applying again starts every provider again, from the module loaded the first time.
  game.ads().on_settings_updated();
  EXPECT_EQ(admob->calls.size(), 2u);
  EXPECT_EQ(game.modules_made, 2);
  // A unit that was already open closes again, since the new document starts its opening wait from
  // the beginning.
  EXPECT_FALSE(game.ads().can_serve(ad_unit::interstitial));
  // Still one listener after two applies: the earlier one must go before the new one is added, or
  // each unit event would be handled twice.
  EXPECT_EQ(game.rt().events().count("interstitial_event"), 1u);
}

// Two results are kept apart here. Any reply, even a 500 or a broken document, stamps
// `last_update`; only a document that validates is applied and cached. The HTTP status does not
// decide it, as the valid document under a 404 shows. When nothing usable arrives, the built-in
// document of version 8 applies instead.
TEST(SettingsRun, EveryReplyAppliesADocumentButOnlyAValidOneReplacesTheCache) {
  const struct {
    const char* name;
    std::optional<maker_server::Fault> fault;  // none: no server at all
    bool stamped;
    const char* version;  // of the document applied afterwards
  } cases[] = {
      {"no server", std::nullopt, false, "8"},
      {"connection closed", [] { maker_server::Fault f; f.close = true; return f; }(), false, "8"},
      {"a 500 with HTML", answer(500, "<html><body>Internal error</body></html>", "text/html"), true, "8"},
      {"another app's document", answer(200, ads_test::fixture("ads/invalid/wrong_app.json")), true, "8"},
      {"no list for the store", answer(200, ads_test::fixture("ads/invalid/no_store_list.json")), true, "8"},
      {"an entry without type", answer(200, ads_test::fixture("ads/invalid/entry_without_type.json")), true, "8"},
      {"a priority not numeric", answer(200, ads_test::fixture("ads/invalid/priority_not_numeric.json")), true, "8"},
      {"not JSON", answer(200, ads_test::fixture("ads/invalid/not_json.json")), true, "8"},
      {"a valid document", answer(200, valid_play()), true, "12"},
      {"valid under a 404", answer(404, valid_play("13")), true, "13"},
  };
  for (const auto& c : cases) {
    auto server = ads_test::stand_in();
    if (c.fault) server->set_fault("/ads/get_settings_v3.php", *c.fault);
    GameOptions o;
    if (c.fault) o.against(*server);
    o.release();
    Game game(o);
    game.advance(6000);
    ASSERT_TRUE(game.event_results().empty()) << c.name << ": nothing applies before the reply";
    game.advance(200);
    EXPECT_EQ(game.event_results(), std::vector<std::string>{"initialized/"}) << c.name;
    EXPECT_EQ(game.ads().data.last_update.has_value(), c.stamped) << c.name;
    const auto file = game.document("lib_ads_data.json");
    // A data file that does not exist counts as unstamped, because the `&&` gives false before the
    // field is read.
    EXPECT_EQ(file && (*file)["last_update"].isNumeric(), c.stamped) << c.name;
    EXPECT_EQ(engine::to_text(game.ads().get_settings_version()), c.version) << c.name;
    const auto cache = game.document("lib_ads_settings.json");
    // Version 8 belongs to the built-in document, so it doubles as the sign that no fetched
    // document was accepted and no cache file may exist. A served test document must therefore not
    // use version 8.
    EXPECT_EQ(cache.has_value(), std::string(c.version) != "8") << c.name;
    if (cache) {
      EXPECT_EQ((*cache)["s"]["play"][0]["pr"], engine::Value(3)) << c.name << ": pr kept numeric";
    }
  }
}

TEST(SettingsRun, TheCacheAppliesWithoutAFetchWithinItsHours) {
  const struct {
    const char* name;
    // Negative values put the stamp in the future, as after a clock set back. Only exactly -1
    // means that no data file is written, so no case can use a stamp one second ahead.
    double since_s;  // the data file's last_update this long before the start step; -1: none
    // The document's own cache lifetime in hours, sent as text. "6" gives 21600 s, which the cases
    // approach from both sides by 10 s; "0" and non-numeric text leave no lifetime, so even a
    // stamp 10 s old leads to a fetch.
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
    auto server = ads_test::stand_in();
    GameOptions o;
    o.debug = c.debug;
    Game game(o.against(*server).before_load([&](testing_support::Harness& h) {
      h.rt().files().write("lib_ads_settings.json", engine::Dir::Documents, valid_play("12", c.uh));
      // The stamp is counted back from 6 s after launch, when the library compares it. For "within
      // six hours" it is 1800000006 - 21590 = 1799978416, which leaves 10 s of the lifetime.
      if (c.since_s != -1)
        h.rt().files().write("lib_ads_data.json", engine::Dir::Documents,
                             R"({"last_update": )" + engine::format_number(kNow + 6 - c.since_s) + "}");
    }));
    // Just past the 6 s moment that the stamps are measured from: the choice between cache and
    // fetch has been made, but a reply has not yet arrived.
    game.advance(6010);
    // Without a fetch the cached document applies at once; with one, after the reply.
    EXPECT_EQ(game.event_results().size(), c.fetch ? 0u : 1u) << c.name;
    game.advance(200);
    const auto requests = ads_test::settings_requests(*server);
    EXPECT_EQ(requests.size(), c.fetch ? 1u : 0u) << c.name;
    if (c.fetch) {
      EXPECT_EQ(requests[0].value("version"), "12") << c.name << ": the cache's version is sent";
      EXPECT_EQ(engine::to_text(game.ads().get_settings_version()), "9") << c.name;
    } else {
      EXPECT_EQ(engine::to_text(game.ads().get_settings_version()), "12") << c.name;
    }
    // One event on either path: when a fetch is due, the cached document is not applied first and
    // then followed by the fetched one.
    EXPECT_EQ(game.event_results().size(), 1u) << c.name;
  }
}

TEST(SettingsRun, AnInvalidCacheGivesWayToTheBuiltInDefaultAndStaysUntilReplaced) {
  auto server = ads_test::stand_in();
  server->set_fault("/ads/get_settings_v3.php", answer(500, "<html></html>", "text/html"));
  // Well-formed JSON for the right app, but the store's list is a string, so it is the validation
  // that rejects it and not the parser.
  const std::string broken = R"({"a": "tressimo", "s": {"play": "x"}})";
  Game game(GameOptions().against(*server).before_load([&](testing_support::Harness& h) {
    h.rt().files().write("lib_ads_settings.json", engine::Dir::Documents, broken);
  }));
  game.start();
  EXPECT_TRUE(game.logged("default settings file loaded"));
  EXPECT_EQ(ads_test::settings_requests(*server).at(0).value("version"), "8");
  // Compared as raw text: falling back to the default must neither delete nor rewrite the rejected
  // cache.
  EXPECT_EQ(game.rt().files().read("lib_ads_settings.json", engine::Dir::Documents), broken);
  EXPECT_EQ(game.ads().road_map.at(ad_unit::interstitial).hooks.size(), 8u);
}

TEST(SettingsRun, AVersionFromTheServerCannotChangeTheQuerysStructure) {
  auto server = ads_test::stand_in();
  Game game(GameOptions().against(*server).before_load([](testing_support::Harness& h) {
    h.rt().files().write("lib_ads_settings.json", engine::Dir::Documents, valid_play("1&store=x#"));
  }));
  game.start();
  const auto requests = ads_test::settings_requests(*server);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].value("store"), "play");
  EXPECT_EQ(requests[0].value("version"), "1%26store%3Dx%23");
  EXPECT_EQ(requests[0].query.size(), 7u);
}

TEST(SettingsRun, ResumingAfterMoreThanAnHourFetchesAndAppliesAgain) {
  const struct {
    double suspended_s;
    bool reinit;
  } cases[] = {{3600, false}, {3601, true}};
  for (const auto& c : cases) {
    auto server = ads_test::stand_in();
    // The stamp of the first reply would keep a release build from fetching again within six hours.
    server->set_fault("/ads/get_settings_v3.php", [] { maker_server::Fault f; f.close = true; return f; }());
    Game game(GameOptions().against(*server).release());
    // With `onSystemEvent` supported, the module's call list records system events beside the
    // inits, so their order can be checked.
    auto admob = game.provide("admob", ads::ad_operation::init | ads::ad_operation::onSystemEvent);
    game.start();
    ASSERT_EQ(game.events.size(), 1u);
    game.rt().suspend();
    game.advance(100);
    // The resume arrives in the next frame; the clock is moved so that it comes exactly that long after
    // the suspend (half a millisecond short, so the 3600 s case stays on its side of the limit).
    const double resume_at = *game.ads().last_suspended + c.suspended_s - 0.0005;
    // Takes off the time already passed since the suspend and the one frame still to come. If 0.1
    // s has passed, the 3600 s case shifts by 3600 - 0.0005 - 0.1 - 0.0167, about 3599.883 s.
    game.harness().shift_system_time(resume_at - (game.rt().system_time() + 1.0 / 60));
    game.rt().resume();
    game.advance(300);
    // When the settings are applied again, admob's new `init` is the last call and the system
    // event stands just before it; otherwise the system event is last.
    EXPECT_EQ(admob->calls.at(admob->calls.size() - (c.reinit ? 2 : 1)), "system applicationResume")
        << "providers hear it first";
    EXPECT_EQ(ads_test::settings_requests(*server).size(), c.reinit ? 2u : 1u) << c.suspended_s;
    EXPECT_EQ(game.events.size(), c.reinit ? 2u : 1u) << c.suspended_s;
    EXPECT_TRUE(game.ads().initialized);
  }
}

TEST(DataFile, FieldsOfTheWrongTypeReadAsAbsentAndEveryWriterSavesTheWholeFile) {
  auto server = ads_test::stand_in();
  // An empty object does not validate, but as a reply it still stamps `last_update`, which makes
  // the library write the data file examined below.
  server->set_fault("/ads/get_settings_v3.php", answer(200, "{}"));
  Game game(GameOptions().against(*server).before_load([](testing_support::Harness& h) {
    h.rt().files().write("lib_ads_data.json", engine::Dir::Documents,
                         R"({"last_update": "yesterday", "last_suspend": 5, "daily": [1, "x", 2], "odd": 3})");
  }));
  game.start();
  EXPECT_EQ(ads_test::settings_requests(*server).size(), 1u) << "a last_update that is not a number is none";
  EXPECT_EQ(game.ads().data.last_suspend, 5);
  EXPECT_EQ(game.ads().data.reward_views["daily"], (std::vector<double>{1, 2}));
  const auto file = game.document("lib_ads_data.json");
  ASSERT_TRUE(file);
  // The stamp's value is taken from the file itself, so this checks the rest: "odd" is gone, the
  // "x" in the list is dropped, and `last_suspend` survives a write caused by another field.
  EXPECT_EQ(engine::json_encode(*file),
            R"({"daily":[1,2],"last_suspend":5,"last_update":)" + engine::json_encode((*file)["last_update"]) + "}");
  for (const char* broken : {"[1, 2]", "not json", "7"}) {
    // Without a server no reply can stamp `last_update`, so a value found here could only come
    // from the broken file. The URL check then shows that the run still got as far as the request.
    Game other(GameOptions().before_load([&](testing_support::Harness& h) {
      h.rt().files().write("lib_ads_data.json", engine::Dir::Documents, broken);
    }));
    other.advance(6010);
    EXPECT_FALSE(other.ads().data.last_update) << broken;
    EXPECT_TRUE(other.ads().last_settings_url) << broken;
  }
}

TEST(OnSettingsUpdated, ADocumentThatDoesNotValidateChangesNothing) {
  Game game(GameOptions().store("amazon").with_settings([](app::Settings& s) {
    s.showAds = true;
    s.ads_provider_mode = "config";
  }));
  game.start();  // no server: the built-in default applies, which has no "amazon" list
  // The apply step was entered, so the empty state checked below comes from its refusal and not
  // from a run that never reached it.
  EXPECT_TRUE(game.logged("on_settings_updated()"));
  EXPECT_TRUE(game.events.empty());
  EXPECT_TRUE(game.ads().road_map.empty());
  EXPECT_FALSE(game.ads().can_serve_ads);
}

TEST(CanServe, RefusesInTheOrderOfItsTests) {
  // The game is not started, so each condition can be lifted by hand, one at a time, and the
  // logged message tells which test refused.
  Game game(GameOptions().with_settings([](app::Settings& s) {
    s.showAds = false;
    s.force_show_rewarded = true;
  }));
  EXPECT_FALSE(game.ads().can_serve(ad_unit::video));
  EXPECT_TRUE(game.logged("Not initialized - cant serve ads!"));
  game.ads().initialized = true;
  EXPECT_FALSE(game.ads().can_serve(ad_unit::interstitial));
  EXPECT_TRUE(game.logged("Ads disabled - cant serve ads!"));
  // `force_show_rewarded` takes video past the disabled-ads test that just stopped the
  // interstitial, so it is refused only at the readiness test.
  EXPECT_FALSE(game.ads().can_serve(ad_unit::video));
  EXPECT_TRUE(game.logged("video not ready yet - cant serve ads!"));
  game.ads().can_serve_ads.emplace()[ad_unit::video] = true;
  EXPECT_TRUE(game.ads().can_serve(ad_unit::video));
}

TEST(UnitEvents, PreloadResultsAreTakenOnlyFromTheAwaitedProviderAtAPosition) {
  Game game;
  game.start();
  ads::road_map& map = game.ads().road_map.at(ad_unit::interstitial);
  auto preload = [&](const char* provider, bool success) {
    engine::Value e(Json::objectValue);
    e["provider"] = provider;
    e["action"] = "preload";
    e["success"] = success;
    game.rt().events().dispatch("interstitial_event", e);
  };
  // Sets the state of a load in progress by hand. `counter` is one-based, so 2 stands for
  // `hooks[1]`, and 0 means no position.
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
  // `listen_to` is not set again: the two ignored events must have left it at "applovin", or this
  // one would not be accepted.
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

TEST(SettingsRun, DebugOutputShowsTheDocumentsWithoutTheirKeysAndSignatures) {
  auto server = ads_test::stand_in();
  GameOptions o;
  o.debug = true;
  Game game(o.against(*server));
  game.start();
  game.advance(200);
  // These must hold before the absence checks mean anything: if no document had been dumped, the
  // hidden values would be missing from the log anyway.
  ASSERT_TRUE(game.logged("default settings file loaded"));
  ASSERT_TRUE(game.logged("-- Default Country --")) << "the built-in document is dumped";
  ASSERT_TRUE(game.logged("Remote settings: "));
  EXPECT_TRUE(game.logged("<hidden>"));
  // The built-in document's signature and the fetched one's.
  for (const char* secret : {"5d80e446af0018528de2fabf15023f46c10cf648", "16e99615938bde9c0152f567f0a36aa05cfad030"})
    EXPECT_FALSE(game.logged(secret)) << secret;
}
