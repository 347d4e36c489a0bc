// The house-ad network's start, referrer check and loads against the stand-in over TLS, with its fault
// modes: the cache of templates and images, the "-hd" rule, the checks on what the server sends.
#include "engine/widgets.hpp"
#include "tests/lib_ads/house_fixture.hpp"

namespace house_test {
namespace {

// The five images of the default creative as base names, without suffix or extension. The order is
// not alphabetical, so a comparison with cached() needs the sorting done in with_suffix().
const std::vector<std::string> kPonyFiles{"pony_picnic_bg", "pony_picnic_hero", "pony_picnic_title", "pony_picnic_play",
                                          "house_close"};

// The exact content expected of "xpcache/" after a full load. The template is stored under its
// bare name, with neither suffix nor ".png". With "-hd" the sorted list runs from
// "house_close-hd.png" to "portrait_showcase".
std::vector<std::string> with_suffix(const std::string& suffix) {
  std::vector<std::string> out;
  for (const auto& f : kPonyFiles) out.push_back(f + suffix + ".png");
  out.push_back("portrait_showcase");
  std::sort(out.begin(), out.end());
  return out;
}

// Runs through init in three states: first call, repeated call, and a cache folder that cannot be
// made. Every call must answer with a "lib_ads_event", since the caller has no other sign of the
// outcome here.
TEST_F(HouseTest, InitMakesTheCacheOnceAndReportsEveryCall) {
  ads::lib_ads_pimvel& h = start();
  engine::Value params(Json::objectValue);
  params["pid"] = 97;
  h.init(params);
  h.init(params);
  // The clock is not advanced between the calls and this check, so both events have to be
  // dispatched inside init itself.
  ASSERT_EQ(init_events.size(), 2u);
  // Both sides pass through json_encode, so the texts compare whole records and an additional key
  // would fail. The numeric pid 97 must come out as the text "97". AAID is read from the module
  // because its salt is new at each start and cannot be written down beforehand.
  EXPECT_EQ(engine::json_encode(init_events[0]),
            engine::json_encode(json(R"({"AAID":")" + h.AAID + R"(","ADID":")" + kAdid +
                                     R"(","AppId":"97","action":"initialize","name":"lib_ads_event","provider":"pimvel","success":true})")));
  EXPECT_EQ(init_events[1]["info"].asString(), "Already inititalized");
  EXPECT_TRUE(fs::is_directory(cache()));
  // The listener is registered once: one "PimvelAdsEvent" gives one "interstitial_event".
  game->rt().events().dispatch("PimvelAdsEvent", json(R"({"provider":"pimvel","type":"interstitial","status":"closed"})"));
  // A listener added by each of the two init calls would give 2 here.
  EXPECT_EQ(events.size(), 1u);

  // A file in the cache folder's place: no cache, no start; a load says so.
  stop();
  // The game has been stopped, so nothing uses the folder while a regular file takes its path. The
  // documents directory survives stop(), so the next start meets that file.
  fs::remove_all(cache());
  std::ofstream(cache()) << "x";
  // A null value in place of a parameter object: init must cope with it and still report the cache
  // error.
  start().init(engine::Value());
  EXPECT_EQ(init_events.back()["info"].asString(), "Cache directory error");
  EXPECT_FALSE(house->initialized);
  // The failed init leaves the module usable enough to answer a load with a failed "preload"
  // instead of staying silent.
  load();
  EXPECT_EQ(last_event(), "preload/false/not initialized");
}

// Four starts on one documents directory: status 500, a refusal, a success, then silence.
// "lap_ref.json" is the memory between starts, and it may be written only after a success, or a
// failed check would never be repeated.
TEST_F(HouseTest, ReferrerAskedAtEachStartUntilItOnceSucceeded) {
  server.set_fault("/pimvel_xp.php?ref", status(500));
  started();
  EXPECT_EQ(house_requests().size(), 1u);
  EXPECT_FALSE(fs::exists(documents.path() / "lap_ref.json"));

  // An answer that arrives properly but says success false counts as a failure too, so no file is
  // written.
  server.set_fault("/pimvel_xp.php?ref", body(json(R"({"success": false})")));
  started();
  EXPECT_FALSE(fs::exists(documents.path() / "lap_ref.json"));

  server.clear_faults();
  started();
  EXPECT_EQ(json(read_text(documents.path() / "lap_ref.json")), json(R"({"checked": true})"));
  started();
  // The server outlives each game, so its log holds the requests of all four starts.
  const auto requests = house_requests();
  ASSERT_EQ(requests.size(), 3u);  // the fourth start asks nothing
  ASSERT_EQ(requests.back().query.size(), 2u);
  EXPECT_EQ(requests.back().query[0], std::make_pair(std::string("ref"), std::string("ref")));
  EXPECT_EQ(requests.back().query[1].first, "asku");
}

// Follows one creative through an empty cache, a repeated load in the same game and a new start
// with a full cache. The request counts are what prove that the cache is used, as the reported
// events look alike.
TEST_F(HouseTest, FirstLoadFillsTheCacheThenALaterStartMakesOneRequest) {
  started();
  load();
  EXPECT_EQ(last_event(), "preload/true/");
  EXPECT_EQ(statuses(), (std::vector<std::string>{"loaded"}));
  EXPECT_EQ(image_requests().size(), 5u);
  EXPECT_EQ(cached(), with_suffix("-hd"));
  const auto loaded = stats("loaded");
  ASSERT_EQ(loaded.size(), 1u);
  // The statistic carries the request id of the creative that was loaded, the same id notify()
  // puts into its events.
  EXPECT_EQ(loaded[0].value("rid"), "rq-pony-0001");
  EXPECT_TRUE(house->interstitial->is_ready());
  EXPECT_EQ(house->interstitial->sku, "com.pimvel.ponypicnic");

  // Ready: a second load answers at once, with no request and no statistic.
  const std::size_t before = server.requests().size();
  load();
  EXPECT_EQ(last_event(), "preload/true/already loaded");
  EXPECT_EQ(server.requests().size(), before);

  // The next start: template and images come from the cache; the creative is the one request.
  started();
  // Counted after started(), so that only what the load itself sends is compared.
  const std::size_t sent = server.requests().size();
  load();
  EXPECT_EQ(last_event(), "preload/true/");
  EXPECT_EQ(server.requests().size(), sent + 2);  // the creative and the "loaded" statistic
  EXPECT_EQ(stats("loaded").size(), 2u);
}

// The second load must take over from the first: the creative is asked for twice, but answers
// still arriving for the first load may not lead to a second "loaded" event or statistic.
TEST_F(HouseTest, ALoadWhileLoadingStartsAgainAndReportsOnce) {
  started();
  house->load_interstitial(pimvel_hook());
  game->advance(120);  // the creative answered; the template is under way
  house->load_interstitial(pimvel_hook());
  game->advance(1500);
  EXPECT_EQ(statuses(), std::vector<std::string>{"loaded"});
  EXPECT_EQ(creative_requests().size(), 2u);
  EXPECT_EQ(stats("loaded").size(), 1u);
  EXPECT_EQ(cached(), with_suffix("-hd"));
}

TEST_F(HouseTest, ImagesFetchedAndStoredByTheSuffixRule) {
  struct Case {
    int width, height;
    std::string suffix;
  };
  for (const Case& c : {Case{640, 960, "-hd"}, Case{320, 480, ""}}) {
    SCOPED_TRACE(c.suffix);
    // Without an empty cache the second case would also find the "-hd" files of the first, and
    // cached() would not match. Removing a folder that does not exist yet is no error.
    fs::remove_all(cache());
    GameSetup setup;
    setup.width = c.width;
    setup.height = c.height;
    const std::size_t before = image_requests().size();
    started(setup);
    load();
    EXPECT_EQ(last_event(), "preload/true/");
    EXPECT_EQ(cached(), with_suffix(c.suffix));
    const auto paths = image_requests();
    // The log grows over both cases, so the count starts at the requests made before this one.
    // Exactly one request means the image was asked for under the right name and not repeated.
    EXPECT_EQ(std::count(paths.begin() + static_cast<long>(before), paths.end(),
                         "/house/pony_picnic/pony_picnic_bg" + c.suffix + ".png"),
              1);
  }
}

// The cached template has version 3 and is kept when the creative asks for a numeric version no
// higher than that, so "3" and 2 send no request while 4 does. A version that is missing or not a
// number, or a cached file without a usable version, leads to a new request.
TEST_F(HouseTest, TemplateFetchedAgainOnlyWhenTheCachedOneIsTooOldOrUnreadable) {
  started();
  load();  // caches version 3
  struct Case {
    const char* name;
    engine::Value tpl_version;
    std::string cached_file;  // empty: the cached template as it is
    bool requested;
  };
  const Case cases[] = {
      {"same version as text", "3", "", false},
      {"older", 2, "", false},
      {"newer", 4, "", true},
      {"absent", engine::Value(), "", true},
      {"not numeric", "three", "", true},
      {"unreadable cache", 3, "{not json", true},
      {"cache without version", 3, R"({"layout": {}})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before the new start, so the module first meets the damaged file when it loads.
    if (!c.cached_file.empty()) std::ofstream(cache() / "portrait_showcase", std::ios::trunc) << c.cached_file;
    serve_creative([&](engine::Value& doc) {
      // A null version stands for the key being absent, not for a JSON null.
      if (c.tpl_version.isNull()) doc["assets"].removeMember("tpl_version");
      else doc["assets"]["tpl_version"] = c.tpl_version;
    });
    // A new start is needed in each case: a module that is already loaded would answer "already
    // loaded" without looking at the template.
    started();
    const std::size_t before = house_requests().size();
    load();
    EXPECT_EQ(last_event(), "preload/true/");
    const auto requests = house_requests();
    const bool asked = std::any_of(requests.begin() + static_cast<long>(before), requests.end(),
                                   [](auto& r) { return r.value("tpl") == "portrait_showcase"; });
    EXPECT_EQ(asked, c.requested);
    // The server's own template has version 3, so each case hands the next one the same cache. In
    // the case "newer" 4 is asked for and 3 arrives, and the load still succeeds.
    EXPECT_EQ(engine::to_number(json(read_text(cache() / "portrait_showcase"))["version"]), 3.0);
  }
}

TEST_F(HouseTest, FailedCreativeAndTemplateAnswersEndInNoads) {
  struct Case {
    const char* name;
    std::function<void()> serve;
    std::string info, details;
    bool has_url;
    bool template_kept = false;  // the template step passed before the failure
  };
  // The fault on the bare path would also answer the referrer check, so the "?ref" key gets its
  // normal answer back.
  const auto creative_body = [this](const char* text) {
    return [this, text] {
      server.set_fault("/pimvel_xp.php", body(json(text)));
      server.set_fault("/pimvel_xp.php?ref", {});
    };
  };
  // "success" must be a real JSON true; the text "true" is refused. The server's own "info" ends
  // up in "details", while "info" names the step that failed. A "url" goes with the two cases that
  // fail on an HTTP status.
  const Case cases[] = {
      {"creative 500", [this] { server.set_fault("/pimvel_xp.php", status(500)); }, "creative status: 500", "", true},
      {"not JSON", [this] { maker_server::Fault f; f.body = "<html>"; server.set_fault("/pimvel_xp.php", f); },
       "Creative request failed", "", false},
      {"success false", creative_body(R"({"success": false, "info": "no campaign"})"), "Creative request failed",
       "no campaign", false},
      {"success as text", creative_body(R"({"success": "true", "assets": {}})"), "Creative request failed", "", false},
      {"no assets", creative_body(R"({"success": true, "request_id": "r"})"), "Error: template failed", "", false},
      {"no inner assets", [this] { serve_creative([](engine::Value& d) { d["assets"].removeMember("assets"); }); },
       "Error: missing assets data", "", false, true},
      {"template 404", [this] { server.set_fault("/pimvel_xp.php?tpl", status(404)); }, "template status: 404", "", true},
      {"template refused", [this] { server.set_fault("/pimvel_xp.php?tpl", body(json(R"({"success": false, "info": "gone"})"))); },
       "Error: layout template failed", "gone", false},
      {"template not an object", [this] { server.set_fault("/pimvel_xp.php?tpl", body(json(R"({"success": true, "template": 5})"))); },
       "Error: layout template failed", "", false},
      {"creative cut short", [this] { maker_server::Fault f; f.cutShort = true; server.set_fault("/pimvel_xp.php", f); },
       "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the template still cached, the cases that spoil the template request would never send
    // it.
    fs::remove_all(cache());
    server.clear_faults();
    c.serve();
    started();
    load();
    ASSERT_FALSE(house_events.empty());
    const engine::Value& e = house_events.back();
    EXPECT_EQ(engine::to_text(e["status"]), "noads");
    // Without an expected text: the transport's error text.
    EXPECT_EQ(c.info.empty() ? !engine::to_text(e["info"]).empty() : engine::to_text(e["info"]) == c.info, true)
        << engine::to_text(e["info"]);
    EXPECT_EQ(engine::to_text(e["details"]), c.details);
    EXPECT_EQ(e["url"].isString(), c.has_url);
    EXPECT_EQ(events.back()["action"].asString(), "preload");
    EXPECT_FALSE(events.back()["success"].asBool());
    EXPECT_FALSE(house->interstitial->is_ready());
    // The log covers all cases so far, so this also shows that no earlier failure was counted as
    // loaded.
    EXPECT_TRUE(stats("loaded").empty());
    // The template is stored before the inner assets are looked at, so "no inner assets" is the
    // one case that leaves it behind.
    EXPECT_EQ(fs::exists(cache() / "portrait_showcase"), c.template_kept);
  }
}

// The server chooses the template name and the image addresses, and both become file names in the
// cache. A name with a separator, a colon or a control character, or one that is ".." or empty,
// must end the load before anything is written under it.
TEST_F(HouseTest, HostileNamesFromTheServerWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(engine::Value&)> change;
    std::string info;
  };
  const auto template_named = [](std::string name) {
    return [name](engine::Value& d) { d["assets"]["template"] = name; };
  };
  const auto asset_at = [](engine::Value address) {
    return [address](engine::Value& d) { d["assets"]["assets"]["hero"] = address; };
  };
  // The "-hd" suffix goes in before the check, so the message shows the changed address: "x.png"
  // is reported as "x-hd.png", while an address without an extension stays as it was. The NUL case
  // gives its length, as a plain literal would end at "tpl".
  const Case cases[] = {
      {"template with /", template_named("../lap_ref.json"), "Error: template failed"},
      {"template with \\", template_named("..\\lap_ref.json"), "Error: template failed"},
      {"template with :", template_named("c:tpl"), "Error: template failed"},
      {"template with NUL", template_named(std::string("tpl\0x", 5)), "Error: template failed"},
      {"template with a newline", template_named("tpl\nx"), "Error: template failed"},
      {"template ..", template_named(".."), "Error: template failed"},
      {"template as a number", [](engine::Value& d) { d["assets"]["template"] = 7; }, "Error: template failed"},
      {"asset without a file name", asset_at("host/house/"), "Error: bad asset datahost/house/"},
      {"asset ..", asset_at("host/house/.."), "Error: bad asset datahost/house/.."},
      {"asset with \\", asset_at("host/house/..\\..\\x.png"), "Error: bad asset datahost/house/..\\..\\x-hd.png"},
      {"asset with :", asset_at("host/house/c:x.png"), "Error: bad asset datahost/house/c:x-hd.png"},
      {"asset with a control character", asset_at("host/house/x\x01.png"), "Error: bad asset datahost/house/x\x01-hd.png"},
      {"asset not text", asset_at(5), "Error: bad asset data5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(cache());
    serve_creative(c.change);
    started();
    const auto before = image_requests().size();
    load();
    ASSERT_FALSE(house_events.empty());
    EXPECT_EQ(engine::to_text(house_events.back()["info"]), c.info);
    // The other four images have good addresses, yet none is fetched: all addresses are checked
    // before the first download.
    EXPECT_EQ(image_requests().size(), before);  // nothing downloaded
    // A refused template name leaves the cache empty; a refused asset comes after the template was
    // stored, so that file may be there.
    EXPECT_TRUE(cached().empty() || cached() == std::vector<std::string>{"portrait_showcase"});
    // "../lap_ref.json" seen from the cache folder is this very file, so its content shows whether
    // a write got out.
    EXPECT_EQ(json(read_text(documents.path() / "lap_ref.json")), json(R"({"checked": true})"));
  }
}

TEST_F(HouseTest, BadImageAnswersLeaveNothingAndTheNextLoadFetchesAgain) {
  const std::string hero = "/house/pony_picnic/pony_picnic_hero-hd.png";
  struct Case {
    const char* name;
    maker_server::Fault fault;
    std::string info;  // its start; empty: the transport's error text
  };
  // Each fault changes a single property, so the JPEG case has a normal status and fails on its
  // content type alone.
  maker_server::Fault jpeg, cut;
  jpeg.contentType = "image/jpeg";
  cut.cutShort = true;
  const Case cases[] = {
      {"a JPEG", jpeg, "asset content_type error: image/jpeg"},
      {"404", status(404), "asset status: 404"},
      {"cut short", cut, ""},
      {"304 without a body", status(304), "asset status: 304"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(cache());
    server.clear_faults();
    // Only the hero is spoiled. The background comes before it, so each case has one image stored
    // and one failed.
    server.set_fault(hero, c.fault);
    started();
    load();
    ASSERT_FALSE(house_events.empty());
    const std::string info = engine::to_text(house_events.back()["info"]);
    EXPECT_EQ(engine::to_text(house_events.back()["status"]), "noads");
    EXPECT_EQ(c.info.empty() ? !info.empty() : info == c.info, true) << info;
    // The hero is not there, under its name or a temporary one; what came before it stays.
    for (const auto& name : cached()) EXPECT_EQ(name.find("hero"), std::string::npos) << name;
    EXPECT_TRUE(fs::exists(cache() / "pony_picnic_bg-hd.png"));
    EXPECT_FALSE(house->interstitial->is_ready());

    server.clear_faults();
    const auto before = image_requests();
    // The same game loads again after the failure, so a failed load must not block the next one.
    load();
    EXPECT_EQ(last_event(), "preload/true/");
    const auto after = image_requests();
    ASSERT_GT(after.size(), before.size());
    // The index before.size() is the first image request of the second load. It must be the hero,
    // the first image missing from the cache.
    EXPECT_EQ(after[before.size()], hero);  // the images before it are not fetched again
    EXPECT_EQ(std::count(after.begin() + static_cast<long>(before.size()), after.end(),
                         "/house/pony_picnic/pony_picnic_bg-hd.png"),
              0);
  }
}

// The extra record may add only "info", "details" and "url". The fields that the module's own
// listener and the statistics rely on are set by notify() and cannot be replaced through it.
TEST_F(HouseTest, NotifyKeepsItsOwnFieldsWhateverTheExtraRecordSays) {
  started();
  load();
  house->interstitial->notify("displayed", json(R"({"name": "X", "type": "banner", "provider": "evil", "status": "clicked",
                                                 "request_id": "forged", "info": "i", "details": "d", "url": "u"})"));
  const engine::Value& e = house_events.back();
  EXPECT_EQ(e["name"].asString(), "PimvelAdsEvent");
  EXPECT_EQ(e["type"].asString(), "interstitial");
  EXPECT_EQ(e["provider"].asString(), "pimvel");
  EXPECT_EQ(e["status"].asString(), "displayed");
  EXPECT_EQ(e["request_id"].asString(), "rq-pony-0001");
  // Three checks in one: "i", "d" and "u" joined in this order.
  EXPECT_EQ(e["info"].asString() + e["details"].asString() + e["url"].asString(), "idu");
  EXPECT_EQ(events.back()["action"].asString(), "displayed");
  // The statistic is a request of its own and needs this time to reach the server.
  game->advance(200);
  EXPECT_EQ(stats("displayed").size(), 1u);
}

// Feeds events straight into the bus, so no load is needed. "loaded" and "noads" both become
// "preload", told apart by success; "displayed", "clicked" and "closed" keep their names and carry
// no success or info, hence the empty parts.
TEST_F(HouseTest, HouseEventsReachTheManagerAsInterstitialEvents) {
  started();
  struct Case {
    const char* event;
    std::string expected;  // "action/success/info"; "none": nothing dispatched
  };
  const Case cases[] = {
      {R"({"provider":"pimvel","type":"interstitial","status":"loaded"})", "preload/true/"},
      {R"({"provider":"pimvel","type":"interstitial","status":"noads","info":"why"})", "preload/false/why"},
      {R"({"provider":"pimvel","type":"interstitial","status":"displayed"})", "displayed//"},
      {R"({"provider":"pimvel","type":"interstitial","status":"clicked"})", "clicked//"},
      {R"({"provider":"pimvel","type":"interstitial","status":"closed"})", "closed//"},
      {R"({"provider":"pimvel","type":"interstitial","status":"display_error"})", "none"},
      {R"({"provider":"other","type":"interstitial","status":"loaded"})", "none"},
      {R"({"provider":"pimvel","type":"banner","status":"loaded"})", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Emptied for each case, so that "none" means this event was dropped and not that an older one
    // is being read.
    events.clear();
    game->rt().events().dispatch("PimvelAdsEvent", json(c.event));
    EXPECT_EQ(last_event(), c.expected);
    if (!events.empty()) {
      // The house event travels along under "_event", so a receiver can still read its original
      // fields.
      EXPECT_EQ(events.back()["_event"]["status"], json(c.event)["status"]);
    }
  }
  // The question returns its answer and also dispatches it as an "is_loaded" event.
  EXPECT_FALSE(house->is_interstitial_loaded());
  EXPECT_EQ(last_event(), "is_loaded/false/");
}

TEST_F(HouseTest, ShowFailuresReachOnlyTheHouseEvents) {
  started();
  load();
  // The template gone from the cache after the load.
  fs::remove(cache() / "portrait_showcase");
  // Drops the "preload" event of the load, so the check for an empty list sees only what the show
  // caused.
  events.clear();
  house->show_interstitial(pimvel_hook());
  EXPECT_EQ(engine::to_text(house_events.back()["status"]), "display_error");
  EXPECT_EQ(engine::to_text(house_events.back()["info"]), "Creative data error");
  EXPECT_TRUE(events.empty());
  // A show that fails must not leave the keys blocked, as no ad is there to be closed and release
  // them.
  EXPECT_FALSE(game->app().KEY_EVENT_BLOCKED);

  // A template without a layout builds no view.
  serve_creative([](engine::Value& d) { d["assets"]["template"] = "no_layout"; });
  // Has to follow serve_creative(), which resets the "?tpl" answer. The new template name is not
  // in the cache, so this answer is really asked for.
  server.set_fault("/pimvel_xp.php?tpl", body(json(R"({"success": true, "template": {"version": 1}})")));
  load();
  // The empty info, not "already loaded", shows that the failed show had made the ad unready and
  // that this was a full load.
  ASSERT_EQ(last_event(), "preload/true/");
  house->show_interstitial(pimvel_hook());
  EXPECT_EQ(engine::to_text(house_events.back()["info"]), "Creative creation error");
  EXPECT_FALSE(game->app().KEY_EVENT_BLOCKED);
  EXPECT_FALSE(house->interstitial->is_ready());
  EXPECT_TRUE(stats("displayed").empty());

  // Not ready: nothing happens at all.
  const auto sent = house_events.size();
  house->show_interstitial(pimvel_hook());
  EXPECT_EQ(house_events.size(), sent);
}

TEST_F(HouseTest, DeveloperPanelDrivesTheModule) {
  // Uses start() and not started(), because the panel's Init button is to do the initialising.
  start();
  auto panel = house->test(10, 20);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->x, 10);
  EXPECT_EQ(panel->y, 20);
  std::vector<std::string> labels;
  for (const auto& child : panel->children()) {
    auto* button = dynamic_cast<engine::PushButton*>(child.get());
    ASSERT_TRUE(button);
    // Label and position in one text, so the comparison below covers order, wording and place
    // together.
    labels.push_back(button->options.label + "@" + engine::format_number(button->x) + "," + engine::format_number(button->y));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Init@75,15", "Load interstitial@75,65", "Show interstitial@75,90",
                                              "Interstitial ready@75,115"}));
  game->rt().stage().insert(panel);
  // Button positions count from the panel's corner, so the tap adds the panel's 10 and 20 to them.
  game->tap(10 + 75, 20 + 15);
  EXPECT_TRUE(house->initialized);
  game->tap(10 + 75, 20 + 65);
  game->advance(1000);
  EXPECT_EQ(last_event(), "preload/true/");
  // The cache is new, so the last request without statistics is the one for the template, which
  // carries the hook's pid as well.
  EXPECT_EQ(house_requests().back().value("a"), "97");
}

}  // namespace
}  // namespace house_test
