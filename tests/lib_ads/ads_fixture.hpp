#pragma once
// A headless game instance with its settings, `utils`, the simulated native plugins and the ad manager
// made as start-up makes them; the log and the manager's "lib_ads_v2_event"s are kept for the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/files.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "native/plugins.hpp"
#include "tests/support/harness.hpp"
#include "tools/maker_server/server.hpp"

namespace ads_test {

// A provider module that records every call; it offers exactly the operations it is given.
class recording_provider : public ads::ad_provider {
 public:
  explicit recording_provider(std::uint32_t ops) : ops_(ops) {}
  std::uint32_t operations() const override { return ops_; }
  void init(const engine::Value& params) override { calls.push_back("init " + engine::json_encode(params)); }
  void onSystemEvent(const std::string& type) override { calls.push_back("system " + type); }
  std::vector<std::string> calls;

 private:
  std::uint32_t ops_;
};

struct GameOptions {
  std::string target = "play";
  bool debug = true;
  bool simulator = false;
  std::string plugins_target;  // the store the plugins follow; empty: `target`
  native::AdvertisingIdConfig advertising_id{std::string("38400000-8cf0-41bd-b23e-10b96e4ef00d"), 1};
  std::function<void(app::Settings&)> settings;  // changes to the build settings
  std::function<void(testing_support::Harness&)> before;  // runs before the manager loads
  maker_server::Server* server = nullptr;  // the stand-in the game fetches from; none: a closed port

  GameOptions& store(std::string t) { target = std::move(t); return *this; }
  GameOptions& release() { debug = false; return *this; }
  GameOptions& in_simulator() { simulator = true; return *this; }
  GameOptions& plugins_of(std::string t) { plugins_target = std::move(t); return *this; }
  GameOptions& adid(std::optional<std::string> id, int polls) { advertising_id = {std::move(id), polls}; return *this; }
  GameOptions& with_settings(std::function<void(app::Settings&)> f) { settings = std::move(f); return *this; }
  GameOptions& against(maker_server::Server& s) { server = &s; return *this; }
  GameOptions& before_load(std::function<void(testing_support::Harness&)> f) { before = std::move(f); return *this; }
};

class Game {
 public:
  explicit Game(GameOptions o = {}) : options_(std::move(o)), harness_(harness_options(options_)) {
    harness_.rt().set_log_sink([this](const std::string& line) { log.push_back(line); });
    harness_.make_settings_and_utils();
    if (options_.settings) {
      app::Settings changed = app().settings();
      options_.settings(changed);
      app().pimvel_settings = std::make_unique<const app::Settings>(changed);
    }
    native::PluginConfig config;
    config.advertising_id = options_.advertising_id;
    app().plugins = std::make_unique<native::Plugins>(
        rt(), options_.plugins_target.empty() ? options_.target : options_.plugins_target, rt().device(), config);
    app().pimvelLib.library = app().plugins->pimvelLib();  // as start-up sets it
    rt().events().add("lib_ads_v2_event", [this](const engine::Value& e) { events.push_back(e); });
    if (options_.before) options_.before(harness_);
    app().lib_ads = std::make_unique<ads::lib_ads_v2>(app());
  }

  engine::Runtime& rt() { return harness_.rt(); }
  app::App& app() { return harness_.app(); }
  ads::lib_ads_v2& ads() { return *app().lib_ads; }
  testing_support::Harness& harness() { return harness_; }
  void advance(double ms) { harness_.advance(ms); }

  bool logged(const std::string& part) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::optional<engine::Value> document(const std::string& name) {
    return app().utils->fileExists(name) ? app().utils->loadTable(name) : std::nullopt;
  }
  void write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(rt().files().write(name, engine::Dir::Documents, text));
  }
  // The "result"/"info" of every "lib_ads_v2_event", "result/info" each.
  std::vector<std::string> event_results() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e["result"].asString() + "/" + e["info"].asString());
    return out;
  }
  // Lets the start run: 5 s to the start timer, the first advertising-id poll, and the settings reply
  // (50 ms of virtual latency).
  void start() { advance(6200); }
  // Registers a recording provider for `id` and gives it back once made.
  std::shared_ptr<recording_provider> provide(const std::string& id, std::uint32_t ops) {
    auto module = std::make_shared<recording_provider>(ops);
    ads().provide_module("lib_ads.lib_ads_" + id, [module, this] {
      ++modules_made;
      return module;
    });
    return module;
  }

  std::vector<std::string> log;
  std::vector<engine::Value> events;
  int modules_made = 0;

 private:
  static testing_support::HarnessOptions harness_options(const GameOptions& o) {
    testing_support::HarnessOptions h;
    h.target = o.target;
    h.debug = o.debug;
    h.simulator = o.simulator;
    h.start = false;
    if (o.server) {
      h.configure = [server = o.server](engine::RuntimeConfig& c) {
        c.server = server->address();
        c.caFile = server->ca_file();
      };
    }
    return h;
  }
  GameOptions options_;
  testing_support::Harness harness_;
};

// A stand-in of the maker's servers on a free port with the shipped fixtures.
inline std::unique_ptr<maker_server::Server> stand_in() {
  auto server = std::make_unique<maker_server::Server>();
  server->start();
  return server;
}

// A fixture file of the stand-in, as text.
inline std::string fixture(const std::string& name) {
  std::ifstream in(std::string(MAKER_SERVER_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The settings requests the stand-in got.
inline std::vector<maker_server::RequestRecord> settings_requests(const maker_server::Server& server) {
  std::vector<maker_server::RequestRecord> out;
  for (auto& r : server.requests())
    if (r.path == "/ads/get_settings_v3.php") out.push_back(r);
  return out;
}

inline engine::NetAnswer reply(int status, std::string body) {
  engine::NetAnswer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

inline engine::NetAnswer transport_error() {
  engine::NetAnswer a;
  a.transport_error = true;
  a.error = "could not connect";
  return a;
}

}  // namespace ads_test
