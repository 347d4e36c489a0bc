// The whole game headless against a stand-in of the maker's servers that misbehaves: every endpoint
// the game calls answers with each fault in turn, or with hostile values inside otherwise good
// answers. After each run: nothing written outside the documents directory, every state file
// decodes, no link opened but web and store links, and the game still plays to the showcase.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/load_save.hpp"
#include "engine/json.hpp"
#include "engine/net.hpp"
#include "tests/lib_ads/game_run.hpp"
#include "tests/scenarios/scenario_support.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/maker_server/server.hpp"

namespace {

namespace fs = std::filesystem;
using maker_server::Fault;
using testing_support::ScopedEnv;

constexpr double kTimeoutMs = 300;  // the game's requests here, so that a slow answer costs little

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
    {"slow", [](auto&, auto&) { return with([](Fault& f) { f.delayMs = kTimeoutMs + 200; }); }},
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

bool allowed_link(const std::string& url) {
  static constexpr std::string_view kSchemes[] = {"https://", "http://", "market:", "itms-apps:", "amzn:", "zune:"};
  return std::any_of(std::begin(kSchemes), std::end(kSchemes), [&](std::string_view s) { return url.starts_with(s); });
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
        c.netTimeoutMs = kTimeoutMs;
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
      EXPECT_EQ(r.h->scene(), "game");
      EXPECT_TRUE(r.h->find("back_button") && r.h->find("back_button")->isVisible) << "the showcase";
      r.home();
      for (const auto& url : r.h->rt().system().opened_urls()) EXPECT_TRUE(allowed_link(url)) << "opened " << url;
      scenario::expect_session_decodes(*r.h);
      scenario::expect_options_decode(*r.h);
    }
    expect_nothing_written_outside();
    expect_state_files_decode();
  }

  void expect_nothing_written_outside() {
    EXPECT_EQ(listing(parent.path(), documents), outside_before);
    EXPECT_EQ(listing(home), home_before);
  }

  // The JSON state files and the text-record files of the documents directory, and the cached
  // layout templates, each decode.
  void expect_state_files_decode() {
    for (const auto& entry : fs::recursive_directory_iterator(documents)) {
      if (!entry.is_regular_file()) continue;
      const fs::path& file = entry.path();
      const std::string name = file.filename().string(), ext = file.extension().string();
      const bool in_cache = file.parent_path().filename() == "xpcache";
      const auto text = scenario::read_file(file);
      ASSERT_TRUE(text) << file;
      if (ext == ".json" || ext == ".dat" || (in_cache && ext.empty())) {
        EXPECT_TRUE(engine::json_decode(*text)) << name << " does not decode: " << text->substr(0, 80);
      } else if (ext == ".data") {
        const engine::Value records = app::load_save::decode(*text);
        EXPECT_TRUE(app::is_table(records) && !records.empty()) << name << ": " << text->substr(0, 80);
      } else if (ext == ".png") {
        EXPECT_TRUE(text->starts_with("\x89PNG")) << name << " is no picture";
      }
    }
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
  for (const std::string route : stage.routes) run.server.set_fault(route, fault.make(run.server.address(), route));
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

}  // namespace
