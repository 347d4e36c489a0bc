#pragma once
// The house-ad network against the stand-in of the maker's servers over TLS on 127.0.0.1: a headless
// game with its settings, `utils`, the simulated native plugins and the ad library's utilities, and the
// module made as the manager makes it. The documents directory outlives a game, so a second game is
// the next start of the app. Every "interstitial_event" and "PimvelAdsEvent" is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/events.hpp"
#include "engine/json.hpp"
#include "engine/runtime.hpp"
#include "lib_ads/lib_ads_pimvel.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/plugins.hpp"
#include "tests/support/harness.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/maker_server/server.hpp"

namespace house_test {

namespace fs = std::filesystem;

inline constexpr const char* kAdid = "38400000-8cf0-41bd-b23e-10b96e4ef00d";
inline constexpr const char* kStats = "cn";

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::string fixture(const std::string& name) { return read_text(fs::path(MAKER_SERVER_FIXTURES) / name); }

inline engine::Value json(const std::string& text) {
  auto value = engine::json_decode(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(engine::Value());
}

inline maker_server::Fault body(const engine::Value& doc) {
  maker_server::Fault f;
  f.body = engine::json_encode(doc);
  f.contentType = "application/json";
  return f;
}
inline maker_server::Fault status(int code) {
  maker_server::Fault f;
  f.status = code;
  return f;
}

struct GameSetup {
  std::string target = "play";
  int width = 640, height = 960;  // 640x960: scale 2, the "-hd" images
  std::optional<std::string> adid = std::string(kAdid);
  std::optional<std::vector<std::string>> packages = std::vector<std::string>{};
  std::string app_version_string;  // empty: the device's
};

struct HouseTest : ::testing::Test {
  maker_server::Server server;
  testing_support::TempDir documents;
  std::unique_ptr<testing_support::Harness> game;
  std::unique_ptr<ads::lib_ads_utils> utils;
  std::unique_ptr<ads::lib_ads_pimvel> house;
  std::vector<engine::Value> events;  // "interstitial_event"
  std::vector<engine::Value> house_events;  // "PimvelAdsEvent"
  std::vector<engine::Value> init_events;  // "lib_ads_event"

  HouseTest() { server.start(); }
  ~HouseTest() override { stop(); }

  // Ends the running game (the app's end), keeping the documents.
  void stop() {
    house.reset();
    utils.reset();
    game.reset();
    events.clear();
    house_events.clear();
    init_events.clear();
  }

  // Starts the app: a new game on the same documents, the module loaded as the manager loads it.
  ads::lib_ads_pimvel& start(const GameSetup& setup = {}) {
    stop();
    testing_support::HarnessOptions o;
    o.target = setup.target;
    o.screenWidth = setup.width;
    o.screenHeight = setup.height;
    o.debug = true;
    o.start = false;
    o.documents = documents.path();
    o.configure = [this, &setup](engine::RuntimeConfig& c) {
      c.server = server.address();
      c.caFile = server.ca_file();
      if (!setup.app_version_string.empty()) c.device.appVersion = setup.app_version_string;
    };
    game = std::make_unique<testing_support::Harness>(o);
    game->rt().set_log_sink([this](const std::string& line) { log.push_back(line); });
    game->make_settings_and_utils();
    native::PluginConfig plugins;
    plugins.pimvel_lib.installed_packages = setup.packages;
    game->app().plugins = std::make_unique<native::Plugins>(game->rt(), setup.target, game->rt().device(), plugins);
    engine::EventBus& bus = game->rt().events();
    bus.add("interstitial_event", [this](const engine::Value& e) { events.push_back(e); });
    bus.add("PimvelAdsEvent", [this](const engine::Value& e) { house_events.push_back(e); });
    bus.add("lib_ads_event", [this](const engine::Value& e) { init_events.push_back(e); });
    utils = std::make_unique<ads::lib_ads_utils>(game->app());
    utils->ADID = setup.adid;
    house = std::make_unique<ads::lib_ads_pimvel>(game->app(), *utils);
    return *house;
  }

  // Starts the app and initialises the module (the referrer check included).
  ads::lib_ads_pimvel& started(const GameSetup& setup = {}) {
    start(setup).init(engine::Value(Json::objectValue));
    game->advance(200);
    return *house;
  }

  static ads::hook pimvel_hook(const std::string& pid = "97", const std::string& url_params = {}) {
    ads::hook h;
    h.p = "pimvel";
    h.pid = pid;
    if (!url_params.empty()) h.par["url_params"] = url_params;
    return h;
  }

  // A load and the time its requests take (each answer arrives 50 ms after its request).
  void load(const ads::hook& h = pimvel_hook()) {
    house->load_interstitial(h);
    game->advance(1000);
  }

  // "action/success/info" of the last "interstitial_event".
  std::string last_event() const {
    if (events.empty()) return "none";
    const engine::Value& e = events.back();
    return engine::to_text(e["action"]) + "/" + engine::to_text(e["success"]) + "/" + engine::to_text(e["info"]);
  }
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const auto& e : house_events) out.push_back(engine::to_text(e["status"]));
    return out;
  }

  // The house-ad server's requests, statistics left out unless asked for.
  std::vector<maker_server::RequestRecord> house_requests(bool with_stats = false) const {
    std::vector<maker_server::RequestRecord> out;
    for (auto& r : server.requests("/pimvel_xp.php"))
      if (with_stats || r.value(kStats).empty()) out.push_back(r);
    return out;
  }
  // The creative requests (no template, referrer or statistics request).
  std::vector<maker_server::RequestRecord> creative_requests() const {
    std::vector<maker_server::RequestRecord> out;
    for (auto& r : house_requests())
      if (r.value("tpl").empty() && r.value("ref").empty()) out.push_back(r);
    return out;
  }
  std::vector<maker_server::RequestRecord> stats(const std::string& cn) const {
    std::vector<maker_server::RequestRecord> out;
    for (auto& r : server.requests("/pimvel_xp.php"))
      if (r.value(kStats) == cn) out.push_back(r);
    return out;
  }
  // The image requests (asset addresses under /house/).
  std::vector<std::string> image_requests() const {
    std::vector<std::string> out;
    for (auto& r : server.requests())
      if (r.path.starts_with("/house/")) out.push_back(r.path);
    return out;
  }

  fs::path cache() const { return documents.path() / "xpcache"; }
  // The names in "xpcache/", sorted.
  std::vector<std::string> cached() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(cache(), ec)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The default creative with `change` applied, served in place of the fixture.
  void serve_creative(const std::function<void(engine::Value&)>& change, const std::string& file = "house/creative.json") {
    engine::Value doc = json(fixture(file));
    change(doc);
    server.set_fault("/pimvel_xp.php", body(doc));
    // The other house requests keep their normal answers.
    for (const char* key : {"?tpl", "?cn", "?ref"}) server.set_fault(std::string("/pimvel_xp.php") + key, {});
  }

  std::vector<std::string> log;
};

}  // namespace house_test
