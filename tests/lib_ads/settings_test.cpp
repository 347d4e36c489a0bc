// The ad settings document: the built-in default and switch as shipped, validation, and the parse into
// hooks, road maps and provider records.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "engine/json.hpp"
#include "lib_ads/lib_ads_config.hpp"
#include "lib_ads/lib_ads_v2_settings.hpp"

namespace {

using ads::ad_unit;
using engine::Value;

// A failed decode is reported with its text but doesn't stop the test: the caller gets a null
// value and carries on. The helper builds expected values as well as documents, so comparisons are
// between parsed values, where spacing and key order don't matter.
Value decode(const std::string& text) {
  auto v = engine::json_decode(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(Value());
}

// Binary mode keeps the bytes as they are on disk, so the search for a comma followed by "\n"
// gives the same result on platforms that translate line ends. A file that can't be opened yields
// an empty string.
std::string resource(const char* name) {
  std::ifstream in(std::string(SALON_TEST_RESOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Read and parsed on the first call, then shared by the tests in this process. It is handed out as
// const because a change made by one test would reach the others.
const Value& built_in_switch() {
  static const Value config = decode(resource(ads::kProvidersSwitchFile));
  return config;
}

// The usable providers come from the shipped switch, so the same entry may be kept for one store
// and removed for another. Tests that need a network the store doesn't have edit
// `provider_modules` on the returned copy. The app id must equal the "a" of the test documents, or
// validation refuses them.
ads::settings_context build(const std::string& store, bool showAds = true, bool banners_disabled = false,
                            bool show_rewarded = false) {
  ads::settings_context c;
  c.targetPlatform = store;
  c.more_games_app_id = "tressimo";
  c.showAds = showAds;
  c.banners_disabled = banners_disabled;
  c.show_rewarded = show_rewarded;
  c.provider_modules = ads::providers_of_store(built_in_switch(), store);
  return c;
}

// Lists the hooks in road map order. The suffix tells apart two hooks of one provider, such as
// "superawesome" and "superawesome (video)".
std::vector<std::string> providers_of(const ads::road_map& map) {
  std::vector<std::string> ids;
  for (const auto& h : map.hooks) ids.push_back(h.p + (h.ty == "interstitial_video" ? " (video)" : ""));
  return ids;
}

TEST(ProvidersSwitch, ShipsWithItsTrailingCommaAndGivesEachStoreItsProviders) {
  // Checked on the raw text, because parsing drops the comma. Strict JSON forbids it, so the
  // decoder behind `built_in_switch()` has to stay lenient for as long as the file ships this way.
  EXPECT_NE(resource(ads::kProvidersSwitchFile).find("},\n}"), std::string::npos);
  const std::set<std::string> play = {"pimvel",     "admob",        "applovin", "inmobi",
                                      "ironsource", "mytarget",     "superawesome", "unityads"};
  std::set<std::string> itunes = play;
  // The itunes set is the eight play providers plus these four, twelve in all. A provider added to
  // play alone would therefore fail the itunes comparison too.
  itunes.insert({"adcolony", "kidoz", "mobvista", "vungle"});
  EXPECT_EQ(ads::providers_of_store(built_in_switch(), "play"), play);
  EXPECT_EQ(ads::providers_of_store(built_in_switch(), "itunes"), itunes);
  EXPECT_EQ(ads::providers_of_store(built_in_switch(), "amazon"), (std::set<std::string>{"pimvel", "adcolony", "admob", "applovin"}));
  // A store the switch doesn't know gives an empty set, not an error.
  EXPECT_TRUE(ads::providers_of_store(built_in_switch(), "windows").empty());
}

TEST(BuiltInSettings, PlayBuildKeepsAllEightEntriesInPriorityOrder) {
  Value doc = decode(resource("lib_ads/lib_ads_settings.json"));
  const auto ctx = build("play", true, true);
  // Validation has to come before parsing: it turns textual priorities into numbers inside the
  // document, and those are what the hooks are sorted by.
  ASSERT_TRUE(ads::validate_settings(doc, ctx));
  // The version is read before `parse_settings`, which deletes unusable entries from the document.
  // The version belongs to the first entry, so reading it later could pick up a different one.
  EXPECT_EQ(engine::to_text(ads::settings_version(doc, ctx)), "8");
  const auto parsed = ads::parse_settings(doc, ctx);

  ASSERT_EQ(parsed.road_map.size(), 1u);
  const ads::road_map& map = parsed.road_map.at(ad_unit::interstitial);
  // This fixes both the order and the count, and the indexes used below (0 to 7) rely on it.
  EXPECT_EQ(providers_of(map), (std::vector<std::string>{"pimvel", "applovin", "pimvel", "unityads (video)",
                                                         "superawesome", "superawesome (video)", "admob",
                                                         "ironsource"}));
  EXPECT_EQ(parsed.hook_names, (std::set<std::string>{"home_button", "end_scene"}));
  EXPECT_FALSE(parsed.interstitials_disabled);
  EXPECT_FALSE(parsed.is_eu);
  // Hooks 0 and 2 are "chartboost" entries in the document. The play store has no module of that
  // name, so they are served by "pimvel": the old name moves to `p_orig` and the house-ad id in
  // `tid` also fills `pid` and `sid`.
  for (int i : {0, 2}) {
    const ads::hook& house = map.hooks[i];
    EXPECT_TRUE(std::regex_match(engine::to_text(house.tid), std::regex("[0-9]{2}")));
    EXPECT_EQ(house.pid, house.tid);
    EXPECT_EQ(house.sid, house.tid);
    EXPECT_EQ(house.p_orig, "chartboost");
    EXPECT_EQ(house.fpe, Value(1));
  }
  // This entry was written as "superawesome2" and is renamed on parsing, while the applovin hook
  // below was never renamed and so has no `p_orig`.
  EXPECT_EQ(map.hooks[4].p_orig, "superawesome2");
  EXPECT_FALSE(map.hooks[1].p_orig);
  // The counter is one-based, with hook n at `hooks[n - 1]`, so 0 means that no hook is current
  // yet.
  EXPECT_EQ(map.counter, 0);
  EXPECT_EQ(map.hooks[7].sid, Value("DefaultInterstitial"));
  // Only the form of the ids is checked: a slash before the last ten digits in the `pid`, a tilde
  // in the `sid`. Swapping the two fields would fail here.
  EXPECT_TRUE(std::regex_match(map.hooks[6].pid.asString(), std::regex("ca-app-pub-[0-9]{16}/[0-9]{10}")));
  EXPECT_TRUE(std::regex_match(map.hooks[6].sid.asString(), std::regex("ca-app-pub-[0-9]{16}~[0-9]{10}")));
  // There is one record per provider, not per hook: eight hooks, with pimvel and superawesome
  // appearing twice, leave six.
  EXPECT_EQ(parsed.providers.size(), 6u);  // pimvel, applovin, unityads, superawesome, admob, ironsource
}

TEST(BuiltInSettings, ItunesBuildGetsFiveInterstitialsAndTheAdmobBanner) {
  Value doc = decode(resource("lib_ads/lib_ads_settings.json"));
  const auto ctx = build("itunes", true, false);
  ASSERT_TRUE(ads::validate_settings(doc, ctx));
  EXPECT_EQ(engine::to_text(ads::settings_version(doc, ctx)), "2");
  // A copy, not a reference, and taken before parsing, because parsing may remove entries and
  // shift the indexes of the list.
  const Value admob_interstitial = doc["s"]["itunes"][1];
  const auto parsed = ads::parse_settings(doc, ctx);

  EXPECT_EQ(providers_of(parsed.road_map.at(ad_unit::interstitial)),
            (std::vector<std::string>{"pimvel", "admob", "pimvel", "applovin", "unityads (video)"}));
  const ads::road_map& banner = parsed.road_map.at(ad_unit::banner);
  ASSERT_EQ(banner.hooks.size(), 1u);
  EXPECT_EQ(banner.hooks[0].p, "admob");
  EXPECT_TRUE(std::regex_match(engine::to_text(parsed.road_map.at(ad_unit::interstitial).hooks[0].tid),
                               std::regex("[0-9]{3}")));
  const Value& admob = parsed.providers.at("admob").init_params;
  // The document has an interstitial and a banner for admob, and the start record takes the
  // interstitial's `pid`. The next check makes sure the two ids differ; if they were equal, this
  // one couldn't tell which entry was used.
  EXPECT_EQ(admob["pid"], admob_interstitial["pid"]);
  EXPECT_NE(admob["pid"], banner.hooks[0].pid);
}

TEST(BuiltInSettings, SecretsAndIdsLiveOnlyInTheDataFile) {
  Value doc = decode(resource("lib_ads/lib_ads_settings.json"));
  EXPECT_EQ(doc["s"]["play"][0]["sid"], Value("5d0f92e7a3c81b46f0d27e95a1c3b860e4f7d219"));
  EXPECT_EQ(doc["s"]["itunes"][0]["sid"], Value("e8a41c07f93d25b6c0e187f4a2d95b3c61f0e872"));
  EXPECT_TRUE(std::regex_match(doc["s"]["play"][0]["pid"].asString(), std::regex("[0-9a-f]{24}")));
  EXPECT_TRUE(std::regex_match(doc["s"]["play"][3]["pid"].asString(), std::regex("[0-9]{6}")));
  EXPECT_TRUE(std::regex_match(doc["s"]["play"][4]["pid"].asString(), std::regex("[0-9]{5}")));
  // The switch lists providers for amazon but has nothing for windows, and the document is refused
  // for both, so having providers isn't enough to make a store valid. Each store gets its own copy
  // because validation may write to the document.
  for (const char* store : {"amazon", "windows"}) {
    Value copy = doc;
    EXPECT_FALSE(ads::validate_settings(copy, build(store))) << store;
  }
}

// A small valid document for the "play" store; each case edits it.
Value minimal() {
  // The priority is text on purpose, so that the conversion to a number can be observed after
  // validation.
  return decode(R"({"a": "tressimo", "h": "home_button", "s": {"play": [
      {"p": "admob", "pid": "x", "pr": "2", "ty": "interstitial"}]}})");
}

// The rows mark where the limits lie. For `p`, false counts as missing but empty text doesn't; a
// store list may be empty or an object, but not false or text. An unknown `ty` passes here and is
// only sorted out when the document is parsed.
TEST(ValidateSettings, AcceptsOrRefusesByTheDocumentsShape) {
  const struct {
    const char* name;
    const char* path;  // member to change: "a", "s", "store", or an entry key
    const char* value; // JSON; "DELETE" removes it
    bool valid;
  } cases[] = {
      {"as it is", "", "", true},
      {"wrong app", "a", R"("other")", false},
      {"no app", "a", "DELETE", false},
      {"app as a number", "a", "1", false},
      {"no stores", "s", "DELETE", false},
      {"stores as a list", "s", "[]", false},
      {"store list is text", "store", R"("x")", false},
      {"store list is false", "store", "false", false},
      {"store list empty", "store", "[]", true},
      {"store list is an object", "store", "{}", true},
      {"entry is text", "entry", R"("x")", false},
      {"no p", "p", "DELETE", false},
      {"p false", "p", "false", false},
      {"p empty text", "p", R"("")", true},
      {"no pid", "pid", "DELETE", false},
      {"pid a number", "pid", "5", true},
      {"no pr", "pr", "DELETE", false},
      {"pr not numeric", "pr", R"("first")", false},
      {"pr infinite", "pr", R"("1e999")", false},
      {"no ty", "ty", "DELETE", false},
      {"unknown ty", "ty", R"("video_wall")", true},
  };
  for (const auto& c : cases) {
    // A fresh document for each row, since both the edit and the validation change it.
    Value doc = minimal();
    const std::string path = c.path;
    Value* target = nullptr;
    std::string key = path;
    // `target` becomes the value to edit and `key` the member in it. "a" and "s" sit in the
    // document, "store" means "play" inside "s", "entry" means element 0 of that list, and other
    // names are keys of the first entry. An empty path leaves `target` null and the document
    // untouched.
    if (path == "a" || path == "s") target = &doc;
    else if (path == "store") target = &doc["s"], key = "play";
    else if (path == "entry") target = &doc["s"]["play"], key = "";
    else if (!path.empty()) target = &doc["s"]["play"][0];
    // The empty key is tested first because the target is then an array, which takes an index and
    // not a member name. "DELETE" is compared as plain text before decoding, as it isn't JSON.
    if (target && key.empty()) (*target)[0] = decode(c.value);
    else if (target && std::string(c.value) == "DELETE") target->removeMember(key);
    else if (target) (*target)[key] = decode(c.value);
    EXPECT_EQ(ads::validate_settings(doc, build("play")), c.valid) << c.name;
  }
  Value doc = minimal();
  ASSERT_TRUE(ads::validate_settings(doc, build("play")));
  EXPECT_EQ(doc["s"]["play"][0]["pr"], Value(2.0));  // made numeric in place
  // Valid JSON whose top level isn't an object must be refused, not cause a failure while its
  // members are looked up.
  for (const char* text : {"null", "[]", "\"tressimo\"", "7"}) {
    Value other = decode(text);
    EXPECT_FALSE(ads::validate_settings(other, build("play"))) << text;
  }
}

// A document with the given "play" entries and `h`.
Value with_entries(const std::string& entries, const std::string& h = "home_button") {
  // Both arguments are pasted into the JSON text unescaped, so `h` can't hold quotes or control
  // characters. The test with a tab in the names sets "h" on the decoded value instead.
  return decode(R"({"a": "tressimo", "h": ")" + h + R"(", "s": {"play": [)" + entries + "]}}");
}

// Works on its own copy of the document, so the caller never sees the entries that parsing
// removes. Tests that look at the document afterwards call `parse_settings` directly.
ads::parsed_settings parse(Value doc, const ads::settings_context& ctx) {
  EXPECT_TRUE(ads::validate_settings(doc, ctx));
  return ads::parse_settings(doc, ctx);
}

// " home_button , ,end_scene\t" splits at the commas into three parts. The middle one is empty
// without its space and is dropped, which leaves two names. With `showAds` off there are no names,
// whatever "h" says.
TEST(ParseSettings, PlacementNamesLoseTheirSpacesAndEmptyNames) {
  const struct {
    const char* h;  // nullptr: no `h`
    bool showAds;
    std::set<std::string> names;
  } cases[] = {
      {" home_button , ,end_scene\t", true, {"home_button", "end_scene"}},
      {"", true, {}},
      {nullptr, true, {}},
      {",,", true, {}},
      {"home_button", false, {}},
  };
  for (const auto& c : cases) {
    Value doc = with_entries(R"({"p": "admob", "pid": "x", "pr": 1, "ty": "interstitial"})");
    if (c.h) doc["h"] = c.h;
    else doc.removeMember("h");
    const auto parsed = parse(doc, build("play", c.showAds));
    EXPECT_EQ(parsed.hook_names, c.names) << (c.h ? c.h : "(none)");
    // Without a placement name an interstitial could never be shown, so the unit is disabled and
    // gets no road map, even though the entry itself is valid.
    EXPECT_EQ(parsed.interstitials_disabled, c.names.empty());
    EXPECT_EQ(parsed.road_map.count(ad_unit::interstitial), c.names.empty() ? 0u : 1u);
  }
}

TEST(ParseSettings, RemapsLegacyProvidersAndRemovesWhatCannotServe) {
  ads::settings_context ctx = build("play", true, true);
  // Rows 3 and 8 are used again by index after the loop, so new rows belong at the end.
  const struct {
    const char* entry;
    const char* provider;  // nullptr: removed
    const char* p_orig;
  } cases[] = {
      {R"({"p": "mobvista", "pid": "x", "pr": 1, "ty": "interstitial"})", nullptr, nullptr},
      {R"({"p": "mobvista3", "pid": "x", "pr": 1, "ty": "interstitial"})", "mobvista", "mobvista3"},
      {R"({"p": "chartboost", "pid": "x", "pr": 1, "ty": "interstitial", "tid": "42"})", "pimvel", "chartboost"},
      {R"({"p": "chartboost", "pid": "x", "pr": 1, "ty": "interstitial", "tid": ""})", nullptr, nullptr},
      {R"({"p": "superawesome", "pid": "x", "pr": 1, "ty": "interstitial"})", nullptr, nullptr},
      {R"({"p": "superawesome2", "pid": "x", "pr": 1, "ty": "interstitial"})", "superawesome", "superawesome2"},
      {R"({"p": "unknown", "pid": "x", "pr": 1, "ty": "interstitial"})", nullptr, nullptr},
      {R"({"p": "admob", "pid": "x", "pr": 1, "ty": "banner"})", nullptr, nullptr},  // banners off
      {R"({"p": "admob", "pid": "x", "pr": 1, "ty": "video_wall"})", nullptr, nullptr},  // no unit
  };
  // The play store lacks this module. With it added, the removal of plain "mobvista" in the first
  // row can't be put down to a missing module: the old name itself is refused, while "mobvista3"
  // is served.
  ctx.provider_modules.insert("mobvista");
  for (const auto& c : cases) {
    const auto parsed = parse(with_entries(c.entry), ctx);
    const auto map = parsed.road_map.find(ad_unit::interstitial);
    // A removed entry was the document's only one, so the whole unit must be absent, not present
    // with an empty hook list.
    if (!c.provider) {
      EXPECT_EQ(map, parsed.road_map.end()) << c.entry;
      continue;
    }
    ASSERT_NE(map, parsed.road_map.end()) << c.entry;
    EXPECT_EQ(map->second.hooks[0].p, c.provider);
    EXPECT_EQ(map->second.hooks[0].p_orig, c.p_orig);
  }
  // An entry of an unknown type keeps its provider record.
  EXPECT_EQ(parse(with_entries(cases[8].entry), ctx).providers.count("admob"), 1u);
  // With a module for "chartboost", an entry without a house-ad id stays itself.
  ctx.provider_modules.insert("chartboost");
  // The same entry was removed in the loop above. The remap to "pimvel" and its need for a `tid`
  // apply only while no "chartboost" module exists.
  EXPECT_EQ(parse(with_entries(cases[3].entry), ctx).road_map.at(ad_unit::interstitial).hooks[0].p, "chartboost");
}

TEST(ParseSettings, WithoutShowAdsOnlyRewardedVideosSurviveAndOnlyWhenForced) {
  const std::string entries = R"({"p": "admob", "pid": "i", "pr": 1, "ty": "interstitial"},
                                 {"p": "admob", "pid": "v", "pr": 2, "ty": "rewarded_video"},
                                 {"p": "admob", "pid": "b", "pr": 3, "ty": "banner"})";
  // The last argument is `show_rewarded`. It lets the rewarded video through with `showAds` off,
  // but not the interstitial or the banner. With `showAds` on, as in the last check, the video is
  // kept without it.
  const auto forced = parse(with_entries(entries), build("play", false, false, true));
  EXPECT_EQ(forced.road_map.size(), 1u);
  EXPECT_EQ(forced.road_map.count(ad_unit::video), 1u);
  EXPECT_TRUE(parse(with_entries(entries), build("play", false, false, false)).road_map.empty());
  EXPECT_EQ(parse(with_entries(entries), build("play", true, false, false)).road_map.size(), 3u);
}

TEST(ParseSettings, ProviderStartRecordsFollowEachNetworksRule) {
  ads::settings_context ctx = build("play");
  // Replaces the store's set, because appodeal, adcolony and vungle aren't in the play list and
  // their entries would be removed.
  ctx.provider_modules = {"admob", "appodeal", "adcolony", "vungle"};
  const auto parsed = parse(with_entries(R"(
      {"p": "admob", "pid": "b1", "sid": "s1", "pr": 1, "ty": "banner"},
      {"p": "admob", "pid": "i1", "sid": "s2", "pr": 2, "ty": "interstitial"},
      {"p": "admob", "pid": "v1", "pr": 3, "ty": "rewarded_video"},
      {"p": "admob", "pid": "i2", "pr": 4, "ty": "interstitial"},
      {"p": "appodeal", "pid": "a", "pr": 5, "ty": "interstitial"},
      {"p": "appodeal", "pid": "a2", "pr": 6, "ty": "banner"},
      {"p": "appodeal", "pid": "a3", "pr": 7, "ty": "pid"},
      {"p": "adcolony", "pid": "c", "sid": "z1", "pr": 8, "ty": "interstitial"},
      {"p": "adcolony", "pid": "c2", "sid": "z2", "pr": 9, "ty": "rewarded_video"},
      {"p": "vungle", "pid": "g", "sid": "q", "tid": "t", "pr": 10, "ty": "interstitial"})"),
                            ctx);
  // Among b1, i1, v1 and i2 only the interstitials count, and the later one replaces the earlier,
  // giving i2. The whole record is compared, so a `sid` carried over from i1 would fail.
  EXPECT_EQ(parsed.providers.at("admob").init_params, decode(R"({"pid": "i2"})"));
  // The first entry's `pid` stays, and each entry adds its type as a flag set to true. The entry
  // whose type is "pid" checks that such a flag can't overwrite the id.
  EXPECT_EQ(parsed.providers.at("appodeal").init_params,
            decode(R"({"pid": "a", "interstitial": true, "banner": true})"));
  // The first `pid` is kept while the `sid` of each entry is appended to a list in order. For
  // vungle the `sid` is a list even when there is just one.
  EXPECT_EQ(parsed.providers.at("adcolony").init_params, decode(R"({"pid": "c", "sid": ["z1", "z2"]})"));
  EXPECT_EQ(parsed.providers.at("vungle").init_params, decode(R"({"pid": "g", "sid": ["q"], "tid": "t"})"));
}

TEST(ParseSettings, HooksTakeParKeysTheEntryLacksButNeverRunTimeFields) {
  // `par` is JSON text inside a JSON string, hence the escaped quotes. The first entry has rivals
  // for its own keys and for run-time fields in it; the other two carry a `par` that can't be
  // used, yet keep their hooks.
  const auto parsed = parse(with_entries(R"({"p": "admob", "pid": "own", "pr": 1, "ty": "interstitial", "sid": false,
      "cap": "many", "eu_only": 1,
      "par": "{\"yAlign\": \"bottom\", \"pid\": \"par\", \"sid\": \"from_par\", \"displayed\": 5, \"success\": true,
               \"last_try\": 9, \"p_orig\": \"x\", \"daily\": {\"shows_per_day\": 3}}"},
      {"p": "admob", "pid": "b", "pr": 2, "ty": "interstitial", "par": "not json"},
      {"p": "admob", "pid": "c", "pr": 3, "ty": "interstitial", "par": {"yAlign": "bottom"}})"),
                            build("play"));
  const auto& hooks = parsed.road_map.at(ad_unit::interstitial).hooks;
  const ads::hook& h = hooks[0];
  EXPECT_EQ(h.get("yAlign"), Value("bottom"));
  // The entry's own value wins over the one in `par`, which only fills gaps.
  EXPECT_EQ(h.pid, Value("own"));
  EXPECT_EQ(h.sid, Value("from_par"));  // false counts as absent
  EXPECT_EQ(h.get("daily")["shows_per_day"], Value(3));
  EXPECT_EQ(h.get("eu_only"), Value(1));  // the entry's own extra keys travel too
  // The `par` text sets these run-time fields to 5, true, 9 and "x". If they got through, a
  // document could make a hook start out as already loaded or shown.
  EXPECT_EQ(h.displayed, 0);
  EXPECT_FALSE(h.success);
  EXPECT_FALSE(h.last_try);
  EXPECT_FALSE(h.p_orig);
  EXPECT_EQ(h.cap, 1);  // not numeric: one display
  EXPECT_TRUE(hooks[1].get("yAlign").isNull());
  EXPECT_TRUE(hooks[2].get("yAlign").isNull());  // `par` must be text
}

TEST(ParseSettings, ParOnAnEntryWithoutExtraKeysBringsOnlyWhatLandsOnThePar) {
  // In the second row `sid` fills the hook's own field and so leaves the `par`, while `displayed`
  // and the nested `par` are dropped. The expected keys are in alphabetical order, as JsonCpp
  // returns member names sorted.
  const struct {
    const char* par;  // JSON text, as the entry carries it
    std::vector<std::string> par_keys;
    const char* sid;
  } cases[] = {
      {R"({\"yAlign\": \"bottom\", \"daily\": {\"shows_per_day\": 3}})", {"daily", "yAlign"}, ""},
      {R"({\"yAlign\": \"bottom\", \"sid\": \"from_par\", \"displayed\": 4, \"par\": \"x\"})", {"yAlign"}, "from_par"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(
        with_entries(std::string(R"({"p": "admob", "pid": "x", "pr": 1, "ty": "interstitial", "par": ")") + c.par + "\"}"),
        build("play"));
    const ads::hook& h = parsed.road_map.at(ad_unit::interstitial).hooks.at(0);
    EXPECT_EQ(h.par.getMemberNames(), c.par_keys) << c.par;
    EXPECT_EQ(engine::to_text(h.sid), c.sid) << c.par;
    EXPECT_EQ(h.get("yAlign"), Value("bottom")) << c.par;
    EXPECT_EQ(h.displayed, 0) << c.par;
  }
}

TEST(ParseSettings, EuFlagAndOrderingByNumericPriority) {
  const struct {
    // The number one counts as text, integer or real, but the boolean true doesn't.
    const char* eu;
    bool is_eu;
  } eu_cases[] = {{R"("1")", true}, {"1", true}, {"1.0", true}, {R"("0")", false}, {"true", false}, {"null", false}};
  for (const auto& c : eu_cases) {
    Value doc = with_entries(R"({"p": "admob", "pid": "x", "pr": 1, "ty": "interstitial"})");
    doc["eu"] = decode(c.eu);
    EXPECT_EQ(parse(doc, build("play")).is_eu, c.is_eu) << c.eu;
  }
  // Each `pid` repeats its priority, so the result reads as the sort order. Compared as text, "10"
  // would come before "9"; as numbers they give -1, 9, 10. The spaces around "-1" are accepted,
  // and a video interstitial is sorted in with the plain ones.
  const auto parsed = parse(with_entries(R"({"p": "admob", "pid": "10", "pr": "10", "ty": "interstitial"},
      {"p": "admob", "pid": "9", "pr": 9, "ty": "interstitial"},
      {"p": "admob", "pid": "-1", "pr": " -1 ", "ty": "interstitial_video"})"),
                            build("play"));
  std::vector<std::string> order;
  for (const auto& h : parsed.road_map.at(ad_unit::interstitial).hooks) order.push_back(h.pid.asString());
  EXPECT_EQ(order, (std::vector<std::string>{"-1", "9", "10"}));
}

TEST(ParseSettings, EqualPrioritiesKeepDocumentOrderInEachUnitAndRemovedEntriesLeaveTheDocument) {
  // The interstitials have priorities i1 = 2, i2 = 2 and i0 = 1, so i0 moves to the front and the
  // tie keeps i1 before i2. This needs a stable sort.
  Value doc = with_entries(R"({"p": "admob", "pid": "i1", "pr": 2, "ty": "interstitial"},
      {"p": "admob", "pid": "b1", "pr": 1, "ty": "banner"},
      {"p": "unknown", "pid": "gone", "pr": 1, "ty": "interstitial"},
      {"p": "applovin", "pid": "i2", "pr": 2, "ty": "interstitial_video"},
      {"p": "admob", "pid": "b2", "pr": 1, "ty": "banner"},
      {"p": "applovin", "pid": "i0", "pr": 1, "ty": "interstitial"})");
  ASSERT_TRUE(ads::validate_settings(doc, build("play")));
  const auto parsed = ads::parse_settings(doc, build("play"));
  auto pids = [](const std::vector<ads::hook>& hooks) {
    std::vector<std::string> ids;
    for (const auto& h : hooks) ids.push_back(h.pid.asString());
    return ids;
  };
  EXPECT_EQ(pids(parsed.road_map.at(ad_unit::interstitial).hooks), (std::vector<std::string>{"i0", "i1", "i2"}));
  EXPECT_EQ(pids(parsed.road_map.at(ad_unit::banner).hooks), (std::vector<std::string>{"b1", "b2"}));
  std::vector<std::string> left;
  // Sorting affects the hooks only: the document keeps its own order, with i0 still last, and
  // loses just the entry of the unknown provider.
  for (const Value& entry : doc["s"]["play"]) left.push_back(entry["pid"].asString());
  EXPECT_EQ(left, (std::vector<std::string>{"i1", "b1", "i2", "b2", "i0"}));
}

TEST(ParseSettings, VersionComesFromTheFirstEntryOfTheStore) {
  // A missing "v" in the first entry gives "0", even if the second has one. An empty list or an
  // invalid document gives "0" as well, so the version can be asked for without validating first.
  const struct {
    const char* entries;
    const char* version;
  } cases[] = {
      {R"({"p": "admob", "pid": "x", "pr": 1, "ty": "interstitial", "v": "3"}, {"p": "a", "pid": 1, "pr": 1, "ty": "b", "v": 9})", "3"},
      {R"({"p": "admob", "pid": "x", "pr": 1, "ty": "interstitial"}, {"p": "a", "pid": 1, "pr": 1, "ty": "b", "v": 9})", "0"},
      {"", "0"},
      {R"({"p": "admob", "pr": 1, "ty": "interstitial", "v": 4})", "0"},  // invalid document
  };
  for (const auto& c : cases) {
    Value doc = with_entries(c.entries);
    EXPECT_EQ(engine::to_text(ads::settings_version(doc, build("play"))), c.version) << c.entries;
  }
}

TEST(ResetRoadMap, StartsAFreshCircleButKeepsWhereTheLastOneBegan) {
  auto parsed = parse(with_entries(R"({"p": "admob", "pid": "x", "pr": 1, "ty": "interstitial"},
                                      {"p": "admob", "pid": "y", "pr": 2, "ty": "interstitial"})"),
                      build("play"));
  ads::road_map& map = parsed.road_map.at(ad_unit::interstitial);
  // Sets up a circle under way, with a value in each field that the reset has to clear or keep.
  // Fields left at their defaults would pass without being reset.
  map.hooks[0].displayed = 1;
  map.hooks[1].displayed = 3;
  map.hooks[1].success = true;
  map.counter = 2;
  map.starting_id = 1;
  map.listen_to = "admob";
  map.last_provider_shown = "admob";
  map.skipped = std::vector<int>{1};
  map.mode = "skipped";
  ads::reset_road_map(map);
  EXPECT_EQ(map.hooks[0].displayed + map.hooks[1].displayed, 0);
  EXPECT_EQ(map.counter, 0);
  EXPECT_EQ(map.starting_id, 1);
  // The load state isn't part of the circle, so an ad that is already loaded still counts as
  // loaded after the reset.
  EXPECT_EQ(map.hooks[1].success, true);
  // These are optional values, and the check is that none is set; an empty list left in `skipped`
  // would still fail.
  EXPECT_FALSE(map.listen_to || map.last_provider_shown || map.skipped || map.mode);
}

}  // namespace
