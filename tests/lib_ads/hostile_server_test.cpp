// The whole game headless against a stand-in of the maker's servers that misbehaves: every endpoint
// the game calls answers with each fault in turn, or with hostile values inside otherwise good
// answers. After each run: nothing written outside the documents directory, every state file
// decodes, no link opened but web and store links, and the game still plays to the showcase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/load_save.hpp"
#include "promo/crosspromo.hpp"
#include "promo/lib_crosspromo_v2.hpp"
#include "promo/lib_gdpr_notice.hpp"
#include "promo/promo.hpp"
#include "engine/json.hpp"
#include "engine/net.hpp"
#include "game/game.hpp"
#include "tests/lib_ads/game_run.hpp"
#include "tests/scenarios/scenario_support.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/maker_server/server.hpp"

namespace {

namespace fs = std::filesystem;
using maker_server::Fault;
using testing_support::ScopedEnv;

// The game's request timeout in the runs with slow answers: short, so that they cost little, yet well
// above what a good answer takes on a loaded machine in the sanitizer build.
constexpr double kSlowRunTimeoutMs = 1500;

// --- What the game fetches -------------------------------------------------------------------------
//
// The requests lead to each other: the ad settings to the house ad's creative, that to its layout
// template, that to its images, those to the "loaded" statistics; a strip's list to its pictures; the
// consent configuration to its pings. A fault on one request stops what follows it, so each run
// misbehaves at one stage of every chain. "play" has the newer strip, "itunes" the icon slider.
struct Stage {
  const char* target;
  std::vector<const char*> routes;
};
const std::vector<Stage> kStages = {
    {"play", {"/ads/get_settings_v3.php", "/cooking_games/crosspromo.php", "/get_gdpr_config.php"}},
    {"itunes", {"/pimvel_xp.php", "/pimvel_xp.php?ref", "/cooking_games/list.php"}},
    {"play", {"/pimvel_xp.php?tpl", "/crosspromo/v2_cookie_castle-hd.png"}},
    {"itunes", {"/house/harbour_hop/harbour_hop_bg-hd.png", "/new_icons/cookie_castle-hd.png"}},
    {"play", {"/pimvel_xp.php?cn", "/get_gdpr_config.php?action"}},
};

Fault with(const std::function<void(Fault&)>& set) {
  Fault f;
  set(f);
  return f;
}

struct FaultCase {
  const char* name;
  std::function<Fault(const std::string& server, const std::string& route)> make;
};

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
std::string path_of(const std::string& route) { return route.substr(0, route.find('?')); }

const std::vector<FaultCase> kFaults = {
    {"status_204", [](auto&, auto&) { return with([](Fault& f) { f.status = 204; }); }},
    {"moved_to_http",
     [](const std::string& server, const std::string& route) {
       return with([&](Fault& f) {
         f.status = 301;
         f.redirect = "http://" + server + path_of(route);
       });
     }},
    {"status_404", [](auto&, auto&) { return with([](Fault& f) { f.status = 404; }); }},
    {"status_500_html",
     [](auto&, auto&) {
       return with([](Fault& f) {
         f.status = 500;
         f.body = "<html><body>Internal Server Error</body></html>";
         f.contentType = "text/html";
       });
     }},
    {"empty", [](auto&, auto&) { return with([](Fault& f) { f.body = ""; }); }},
    {"truncated", [](auto&, auto&) { return with([](Fault& f) { f.body = R"({"success": true, "assets": {"templ)"; }); }},
    {"huge",
     [](auto&, auto&) { return with([](Fault& f) { f.hugeBytes = engine::Net::kDownloadMaxBody + (1u << 20); }); }},
    {"not_json", [](auto&, auto&) { return with([](Fault& f) { f.body = "success=true&games=none"; }); }},
    {"deeply_nested", [](auto&, auto&) { return with([](Fault& f) { f.body = nested(100000); }); }},
    {"wrong_content_type", [](auto&, auto&) { return with([](Fault& f) { f.contentType = "text/html"; }); }},
    {"slow", [](auto&, auto&) { return with([](Fault& f) { f.delayMs = kSlowRunTimeoutMs + 500; }); }},
    {"cut_short", [](auto&, auto&) { return with([](Fault& f) { f.cutShort = true; }); }},
    {"closed_after_headers", [](auto&, auto&) { return with([](Fault& f) { f.close = true; }); }},
};

// --- One run of the game and what is checked after it ------------------------------------------------

// Every file and folder under `root` (relative names), with each file's size, leaving out `skip`.
std::map<std::string, std::uintmax_t> listing(const fs::path& root, const fs::path& skip = {}) {
  std::map<std::string, std::uintmax_t> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (!skip.empty() && it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    out[fs::relative(it->path(), root).string()] = it->is_regular_file() ? it->file_size() : 0;
  }
  return out;
}

// A web link to a host (and port), or a store link.
bool allowed_link(const std::string& url) {
  for (std::string_view web : {"https://", "http://"}) {
    if (!url.starts_with(web)) continue;
    const std::string authority = url.substr(web.size(), url.find_first_of("/?#", web.size()) - web.size());
    const auto colon = authority.find(':');
    return !authority.empty() && (colon == std::string::npos ||
                                  authority.find_first_not_of("0123456789", colon + 1) == std::string::npos);
  }
  static constexpr std::string_view kStores[] = {"market:", "itms-apps:", "amzn:", "zune:"};
  return std::any_of(std::begin(kStores), std::end(kStores), [&](std::string_view s) { return url.starts_with(s); });
}

// A game with its own documents, temporary and pictures folders and a home of its own, all in one
// parent, against the stand-in with the shipped fixtures.
struct HostileRun {
  testing_support::TempDir parent;
  const fs::path documents = parent.path() / "documents", temporary = parent.path() / "tmp",
                 pictures = parent.path() / "pictures", home = parent.path() / "home";
  maker_server::Server server;
  std::optional<ScopedEnv> home_env, data_env, config_env;
  std::map<std::string, std::uintmax_t> outside_before, home_before;
  double timeout_ms = 30000;  // the game's request timeout

  HostileRun() {
    for (const fs::path& p : {documents, temporary, pictures, home / ".local" / "share", home / ".config"})
      fs::create_directories(p);
    home_env.emplace("HOME", home.string());
    data_env.emplace("XDG_DATA_HOME", (home / ".local" / "share").string());
    config_env.emplace("XDG_CONFIG_HOME", (home / ".config").string());
    server.start();
  }

  // Runs the game on `target`: the start with its requests, then from the menu to the showcase and
  // home again; `between` runs before Play, on the menu.
  void play(const std::string& target, const std::function<void(ads_test::GameRun&)>& between = {}) {
    outside_before = listing(parent.path(), documents);
    home_before = listing(home);
    {
      auto o = ads_test::GameRun::options(target, &server);
      o.documents = documents;
      o.configure = [this](engine::RuntimeConfig& c) {
        c.server = server.address();
        c.caFile = server.ca_file();
        c.netLatencyMs = 20;
        c.netTimeoutMs = timeout_ms;
        c.temporaryDir = temporary;
        c.picturesDir = pictures;
      };
      ads_test::GameRun r(o);
      r.h->advance(25000);  // the ad library starts at 5 s; its house ad loads after the settings
      if (between) between(r);
      r.settle();
      r.to_salon();
      r.tap("next_button");
      r.settle(1100);
      auto* salon = dynamic_cast<game::GameScene*>(r.h->rt().scenes().find("game"));
      ASSERT_TRUE(salon);
      EXPECT_FALSE(salon->salon().navigator_group->isVisible) << "the showcase hides the shelf";
      EXPECT_TRUE(salon->salon().back_button->isVisible) << "the showcase's Back";
      r.home();
      for (const auto& url : r.h->rt().system().opened_urls()) EXPECT_TRUE(allowed_link(url)) << "opened " << url;
      scenario::expect_session_decodes(*r.h);
      scenario::expect_options_decode(*r.h);
    }
    expect_nothing_written_outside();
    scenario::expect_state_files_decode(documents);
  }

  void expect_nothing_written_outside() {
    EXPECT_EQ(listing(parent.path(), documents), outside_before);
    EXPECT_EQ(listing(home), home_before);
  }
};

// --- Every fault at every stage ------------------------------------------------------------------------

struct FaultRow {
  std::size_t fault, stage;
};
void PrintTo(const FaultRow& row, std::ostream* os) { *os << kFaults[row.fault].name << " at stage " << row.stage; }

class HostileServerFault : public testing::TestWithParam<FaultRow> {};

TEST_P(HostileServerFault, TheGamePlaysOnAndKeepsItsFiles) {
  const FaultCase& fault = kFaults[GetParam().fault];
  const Stage& stage = kStages[GetParam().stage];
  HostileRun run;
  for (const std::string route : stage.routes) {
    const Fault f = fault.make(run.server.address(), route);
    if (f.delayMs > 0) run.timeout_ms = kSlowRunTimeoutMs;
    run.server.set_fault(route, f);
  }
  run.play(stage.target);
  // The fault was met: each faulted route was asked.
  for (const std::string route : stage.routes) {
    const std::string path = path_of(route), key = route.find('?') == std::string::npos ? "" : route.substr(route.find('?') + 1);
    const auto asked = run.server.requests(path);
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [&](const auto& r) {
      return key.empty() || std::any_of(r.query.begin(), r.query.end(), [&](const auto& q) { return q.first == key; });
    })) << route << " was never asked";
  }
}

std::vector<FaultRow> every_fault_at_every_stage() {
  std::vector<FaultRow> rows;
  for (std::size_t f = 0; f < kFaults.size(); ++f)
    for (std::size_t s = 0; s < kStages.size(); ++s) rows.push_back({f, s});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryEndpoint, HostileServerFault, testing::ValuesIn(every_fault_at_every_stage()),
                         [](const testing::TestParamInfo<FaultRow>& row) {
                           return std::string(kFaults[row.param.fault].name) + "_at_stage_" +
                                  std::to_string(row.param.stage);
                         });

// --- Hostile values inside otherwise good answers ----------------------------------------------------

engine::Value fixture_json(const std::string& file) {
  const auto text = scenario::read_file(fs::path(MAKER_SERVER_FIXTURES) / file);
  return text ? engine::json_decode(*text).value_or(engine::Value()) : engine::Value();
}

using Edit = std::function<void(engine::Value&)>;

// Serves the shipped fixture `file`, edited, at `route`; the other requests of the route's path (its
// "?KEY" routes) keep their own answers.
void serve_edited(HostileRun& run, const std::string& route, const std::string& file, const Edit& edit) {
  engine::Value doc = fixture_json(file);
  edit(doc);
  Fault f;
  f.body = engine::json_encode(doc);
  f.contentType = "application/json";
  run.server.set_fault(route, f);
  static const std::map<std::string, std::vector<std::string>> kOthers = {
      {"/pimvel_xp.php", {"?ref", "?tpl", "?cn"}}, {"/get_gdpr_config.php", {"?action"}}};
  if (const auto others = kOthers.find(route); others != kOthers.end())
    for (const auto& key : others->second) run.server.set_fault(route + key, {});
}

void set_icons(engine::Value& game, const std::string& name) {
  for (const char* key : {"url_icon", "url_icon_hd", "url_icon_xhd"}) game[key] = "games.pimvel.example/icons/" + name;
}
void each_game(engine::Value& list, const std::function<void(engine::Value&)>& fn) {
  for (auto& game : list["games"]) fn(game);
}

// Passes the parental gate when it asks: the right button is the sum its message asks for.
void pass_gate(testing_support::Harness& h) {
  h.frames(2);
  const engine::AlertRecord* gate = h.open_alert("Adult Verification");
  if (!gate) return;
  int a = 0, b = 0;
  ASSERT_EQ(std::sscanf(gate->message.c_str(), "%d + %d", &a, &b), 2) << gate->message;
  const auto right = std::find(gate->buttons.begin(), gate->buttons.end(), std::to_string(a + b));
  ASSERT_NE(right, gate->buttons.end());
  h.answer(static_cast<int>(right - gate->buttons.begin()) + 1);
  h.frames(2);
}

void tap_centre(testing_support::Harness& h, const engine::ObjectPtr& object) {
  if (!object || !object->isVisible) return;
  const engine::Point p = scenario::centre(object);
  h.tap(p.x, p.y);
  pass_gate(h);
}

// Everything on "play" that opens a link from a server's answer: the consent notice's privacy page,
// the newer strip's banner, and the house ad's action once it shows at Home.
void open_links_on_play(ads_test::GameRun& r) {
  testing_support::Harness& h = *r.h;
  if (promo::services(h.app()).loaded_gdpr_notice()) {
    h.tap(60, 11);  // on the notice's strip, away from its close button
    pass_gate(h);
    if (h.open_alert("Confirm")) h.answer(2);
    h.frames(2);
  }
  if (promo::Carousel* carousel = promo::services(h.app()).lib_crosspromo_v2().carousel())
    if (carousel->item("banner")) tap_centre(h, carousel->item("banner")->display);
  r.to_salon();
  r.home();  // the run's first ad decision is refused
  r.to_salon();
  h.advance(61000);
  r.home();  // the house ad covers the menu
  h.advance(1200);
  tap_centre(h, h.find("play"));
  h.advance(300);
  if (h.app().KEY_EVENT_BLOCKED) {  // still up: the back key closes it
    h.key("back");
    h.advance(300);
  }
}

// On "itunes": the icon slider's first icon, as its tap asks the strip (past the gate).
void open_links_on_itunes(ads_test::GameRun& r) {
  promo::Crosspromo& slider = promo::services(r.h->app()).crosspromo();
  ASSERT_FALSE(slider.icons().empty());
  slider.openDownloadURL(engine::Value(slider.icons().front().data_index));
}

struct ValueRow {
  std::string name;
  const char* target;
  std::function<void(HostileRun&)> serve;
  bool open_links = false;
  std::vector<std::string> opened;  // with good links: what the taps open, in order
};
void PrintTo(const ValueRow& row, std::ostream* os) { *os << row.name; }

struct Hostile {
  const char* label;
  std::string text;
};

// File names: each becomes the house ad's template name and a strip icon's name on "play", a house-ad
// image's and a slider icon's name on "itunes".
const std::vector<Hostile> kFileNames = {
    {"parent_path", "../session.dat"},    {"backslash", "..\\options.data"},  {"dot_dot", ".."},
    {"colon", "c:session.dat"},           {"nul", std::string("x\0.png", 6)}, {"session_dat", "session.dat"},
    {"options_data", "options.data"},     {"ads_state", "lib_ads_data.json"},
};
// Links: the house ad's action, every strip entry's store link, the consent notice's privacy page.
const std::vector<Hostile> kLinks = {
    {"javascript", "javascript:alert(document.cookie)"},
    {"file", "file:///etc/passwd"},
    {"intent", "intent://scan/#Intent;scheme=zxing;package=com.example;end"},
    {"tel", "tel:+15555550100"},
};

// Numbers, as text and as JSON numbers, in every numeric field of the settings, the house ad, its
// template, the strip list and the consent configuration.
struct HostileNumber {
  const char* label;
  engine::Value value;
};
const std::vector<HostileNumber> kNumbers = {
    {"huge_text", "1e999"}, {"negative_text", "-86400"}, {"nan_text", "NaN"},
    {"huge", 1e300},        {"negative", -1},
};

void set_numbers(engine::Value& object, const std::vector<const char*>& keys, const engine::Value& value) {
  for (const char* key : keys) object[key] = value;
}

std::vector<ValueRow> hostile_values() {
  std::vector<ValueRow> rows;
  for (const Hostile& v : kFileNames) {
    rows.push_back({std::string("file_name_") + v.label, "play", [v](HostileRun& run) {
                      serve_edited(run, "/pimvel_xp.php", "house/creative.json",
                                   [&](engine::Value& d) { d["assets"]["template"] = v.text; });
                      serve_edited(run, "/cooking_games/crosspromo.php", "cooking_games/crosspromo.json",
                                   [&](engine::Value& d) { set_icons(d["games"][0], v.text); });
                    },
                    false, {}});
    rows.push_back({std::string("file_name_") + v.label + "_itunes", "itunes", [v](HostileRun& run) {
                      serve_edited(run, "/pimvel_xp.php", "house/creative_itunes.json", [&](engine::Value& d) {
                        d["assets"]["assets"]["bg"] = "ads.pimvel.example/house/" + v.text;
                      });
                      serve_edited(run, "/cooking_games/list.php", "cooking_games/list.json",
                                   [&](engine::Value& d) { set_icons(d["games"][0], v.text); });
                    },
                    false, {}});
  }
  // The same taps with good links first: each of them opens, so the taps reach every opener.
  struct Links {
    std::string label, action, store, privacy;
    std::vector<std::string> opened_on_play, opened_on_itunes;
  };
  std::vector<Links> links = {{"good", "market://details?id=com.pimvel.good", "games.pimvel.example/store/good",
                               "https://www.pimvel.example/good",
                               {"https://www.pimvel.example/good", "https://games.pimvel.example/store/good",
                                "market://details?id=com.pimvel.good"},
                               {"https://games.pimvel.example/store/good"}}};
  for (const Hostile& v : kLinks) links.push_back({v.label, v.text, v.text, v.text, {}, {}});
  for (const Links& l : links) {
    rows.push_back({"link_" + l.label, "play",
                    [l](HostileRun& run) {
                      serve_edited(run, "/pimvel_xp.php", "house/creative.json",
                                   [&](engine::Value& d) { d["assets"]["url"] = l.action; });
                      serve_edited(run, "/cooking_games/crosspromo.php", "cooking_games/crosspromo.json",
                                   [&](engine::Value& d) { each_game(d, [&](engine::Value& g) { g["url_store"] = l.store; }); });
                      serve_edited(run, "/get_gdpr_config.php", "gdpr/config.json",
                                   [&](engine::Value& d) { d["pp"] = l.privacy; });
                    },
                    true, l.opened_on_play});
    rows.push_back({"link_" + l.label + "_itunes", "itunes",
                    [l](HostileRun& run) {
                      serve_edited(run, "/cooking_games/list.php", "cooking_games/list.json",
                                   [&](engine::Value& d) { each_game(d, [&](engine::Value& g) { g["url_store"] = l.store; }); });
                    },
                    true, l.opened_on_itunes});
  }
  for (const HostileNumber& n : kNumbers) {
    rows.push_back({std::string("number_") + n.label, "play", [n](HostileRun& run) {
                      const engine::Value& x = n.value;
                      serve_edited(run, "/ads/get_settings_v3.php", "ads/settings_play.json", [&](engine::Value& d) {
                        set_numbers(d, {"uh", "tba", "eu", "u"}, x);
                        for (auto& entry : d["s"]["play"]) set_numbers(entry, {"pr", "t", "s", "f", "cap", "mid", "fpe", "v"}, x);
                      });
                      serve_edited(run, "/pimvel_xp.php", "house/creative.json", [&](engine::Value& d) {
                        set_numbers(d["assets"], {"tpl_version", "rating_value", "rating_show", "users_value", "users_show"}, x);
                      });
                      serve_edited(run, "/pimvel_xp.php?tpl", "house/template_portrait_showcase.json", [&](engine::Value& d) {
                        engine::Value& layout = d["template"]["layout"];
                        for (auto& block : layout["blocks"]) block["h"] = x;
                        for (const auto& key : layout["items"].getMemberNames())
                          set_numbers(layout["items"][key], {"z", "w", "h", "x", "y", "offset_x", "offset_y", "align_x", "align_y"}, x);
                      });
                      serve_edited(run, "/cooking_games/crosspromo.php", "cooking_games/crosspromo.json",
                                   [&](engine::Value& d) { set_numbers(d, {"version", "rotate_time"}, x); });
                      serve_edited(run, "/get_gdpr_config.php", "gdpr/config.json",
                                   [&](engine::Value& d) { set_numbers(d, {"ttc", "y", "n"}, x); });
                    },
                    false, {}});
  }
  return rows;
}

class HostileServerValue : public testing::TestWithParam<ValueRow> {};

TEST_P(HostileServerValue, TheGamePlaysOnAndKeepsItsFiles) {
  const ValueRow& row = GetParam();
  HostileRun run;
  row.serve(run);
  run.play(row.target, [&](ads_test::GameRun& r) {
    if (!row.open_links) return;
    const bool play = std::string(row.target) == "play";
    play ? open_links_on_play(r) : open_links_on_itunes(r);
    const auto& opened = r.h->rt().system().opened_urls();
    if (!row.opened.empty()) {
      EXPECT_EQ(opened, row.opened);
    } else if (play) {
      // A refused privacy page falls back to the game's own; nothing else opens.
      EXPECT_EQ(opened, std::vector<std::string>{promo::services(r.h->app()).loaded_gdpr_notice()->default_privacy_page()});
    } else {
      EXPECT_TRUE(opened.empty());
    }
  });
}

INSTANTIATE_TEST_SUITE_P(InGoodAnswers, HostileServerValue, testing::ValuesIn(hostile_values()),
                         [](const testing::TestParamInfo<ValueRow>& row) { return row.param.name; });


}  // namespace
