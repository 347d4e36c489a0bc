#pragma once
// Whole-game runs against the stand-in of the maker's servers over TLS on 127.0.0.1 (or against a
// closed port: no network), with the menu's strips and notice looked at through their modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "engine/json.hpp"
#include "engine/runtime.hpp"
#include "promo/crosspromo.hpp"
#include "promo/lib_crosspromo_v2.hpp"
#include "promo/lib_gdpr_notice.hpp"
#include "promo/promo.hpp"
#include "tests/support/harness.hpp"
#include "tools/maker_server/server.hpp"

namespace promo_test {

namespace fs = std::filesystem;
using testing_support::Harness;
using testing_support::HarnessOptions;

inline void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline engine::Value json(const std::string& text) {
  auto v = engine::json_decode(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(engine::Value());
}

inline std::string fixture(const std::string& name) { return read_file(fs::path(MAKER_SERVER_FIXTURES) / name); }

// An answer of a route in place of its fixture.
inline maker_server::Fault body(const std::string& text) {
  maker_server::Fault f;
  f.body = text;
  return f;
}
inline maker_server::Fault status(int code) {
  maker_server::Fault f;
  f.status = code;
  return f;
}

// The stand-in with the shipped fixtures, and games made against it.
struct PromoTest : ::testing::Test {
  maker_server::Server server;
  std::unique_ptr<Harness> game;
  double latency_ms = 50;  // virtual time from a request to its answer

  PromoTest() { server.start(); }

  // A game on `target` that fetches from the stand-in (online) or from a closed port; `documents`
  // keeps state between two games.
  Harness& start(const std::string& target = "play", bool online = true, const fs::path& documents = {}) {
    game.reset();
    HarnessOptions o;
    o.target = target;
    o.documents = documents;
    if (online) {
      o.configure = [this](engine::RuntimeConfig& c) {
        c.server = server.address();
        c.caFile = server.ca_file();
        c.netLatencyMs = latency_ms;
      };
    }
    game = std::make_unique<Harness>(o);
    return *game;
  }

  promo::Promo& promo() { return promo::services(game->app()); }
  promo::LibCrosspromoV2& v2() { return promo().lib_crosspromo_v2(); }
  promo::Crosspromo& slider() { return promo().crosspromo(); }

  // Requests the stand-in got for `path`.
  std::vector<maker_server::RequestRecord> requests(const std::string& path) const {
    std::vector<maker_server::RequestRecord> out;
    for (auto& r : server.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  bool has_document(const std::string& name) const { return fs::exists(game->documents() / name); }
  const std::vector<std::string>& opened() { return game->rt().system().opened_urls(); }

  // Leaves the menu for the character choice and lets the change end; back again.
  void leave_menu() {
    game->rt().scenes().goto_scene("choose_menu", engine::SceneEffect::Fade, 300);
    game->advance(400);
  }
  void back_to_menu() {
    game->rt().scenes().goto_scene("menu", engine::SceneEffect::Fade, 300);
    game->advance(400);
  }
};

// A list entry of the newer strip's form for a game id.
inline engine::Value entry(const std::string& id, const std::string& icon_name = {}) {
  const std::string name = icon_name.empty() ? id : icon_name;
  engine::Value e(Json::objectValue);
  e["app_id"] = id;
  e["app_name"] = id;
  e["url_icon"] = "games.pimvel.example/icons/" + name + ".png";
  e["url_icon_hd"] = "games.pimvel.example/icons/" + name + "-hd.png";
  e["url_icon_xhd"] = "games.pimvel.example/icons/" + name + "-xhd.png";
  e["url_store"] = "games.pimvel.example/store/play?id=com.pimvel." + id;
  return e;
}

inline std::string list_answer(const std::vector<engine::Value>& games, const engine::Value& rotate = {},
                               int version = 5) {
  engine::Value answer(Json::objectValue);
  answer["version"] = version;
  if (!rotate.isNull()) answer["rotate_time"] = rotate;
  answer["games"] = engine::Value(Json::arrayValue);
  for (auto& g : games) answer["games"].append(g);
  return engine::json_encode(answer);
}

}  // namespace promo_test
