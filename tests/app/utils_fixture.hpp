/*
 * Builds a game on temporary folders and routes its log and system clock into plain fields that a
 * test can read or change. The constructor turns the options into a harness configuration, starts
 * capturing the log, then creates the settings and `utils`. Tests drive the game through `rt` and
 * `utils()` and check the outcome in `log` or in the documents folder. The JSON helpers bring
 * values to one text form for comparison.
 */
#pragma once
// A headless game instance with its build settings and `utils`, fresh documents and resource folders,
// and a system clock the test moves.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/runtime.hpp"
#include "tests/support/harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace utils_test {

using testing_support::TempDir;

struct GameOptions {
  std::string target = "play";
  bool debug = false;
  std::string environment = "device";
};

struct Game {
  // The order of these members matters. options() reads both folder paths while `harness` is being
  // initialised, and `rt` and `app` point into the harness. Destruction runs in reverse, so the
  // game goes before its folders.
  TempDir documents, resources;
  double clock = 1'700'000'000;
  std::function<void()> on_clock;  // runs each time the game reads the system clock
  std::vector<std::string> log;
  testing_support::Harness harness;
  engine::Runtime* rt;
  app::App* app;

  explicit Game(const GameOptions& o = {}) : harness(options(o)), rt(&harness.rt()), app(&harness.app()) {
    // The sink and the clock callback capture `this`, so a Game has to stay at its address while
    // in use.
    rt->set_log_sink([this](const std::string& line) { log.push_back(line); });
    // This comes after the sink is set, so lines logged during creation are captured too. The next
    // line needs `utils` to exist.
    harness.make_settings_and_utils();
    app->utils->analytics_log_to_file = false;
  }

  app::Utils& utils() { return *app->utils; }
  const app::Settings& settings() const { return app->settings(); }

  // Replaces the build settings with an edited copy.
  void edit_settings(const std::function<void(app::Settings&)>& edit) {
    // The stored settings are const, so a copy is edited and swapped in. The old object is
    // destroyed, which invalidates references taken to it earlier.
    app::Settings s = app->settings();
    edit(s);
    app->pimvel_settings = std::make_unique<const app::Settings>(std::move(s));
  }

  // A file that cannot be opened gives nullopt and an empty file gives "", so tests can tell the
  // two apart.
  std::optional<std::string> read(const std::string& name) const {
    std::ifstream in(documents.path() / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(documents.path() / name, std::ios::binary) << text;
  }
  // Matches a whole line, not a part of one.
  bool logged(const std::string& line) const {
    for (const auto& l : log)
      if (l == line) return true;
    return false;
  }

 private:
  testing_support::HarnessOptions options(const GameOptions& o) {
    testing_support::HarnessOptions h;
    h.target = o.target;
    h.debug = o.debug;
    h.simulator = o.environment == "simulator";
    h.seed = 1;
    h.documents = documents.path();
    h.resources = resources.path();
    h.start = false;
    h.configure = [this](engine::RuntimeConfig& c) {
      c.systemTime = [this] {
        if (on_clock) on_clock();
        return clock;
      };
    };
    return h;
  }
};

inline engine::Value json(const std::string& text) {
  auto v = engine::json_decode(text);
  if (!v) throw std::runtime_error("bad JSON in test: " + text);
  return *v;
}

// The compact encoding, so that 3 and 3.0 compare equal; "absent" for no value.
inline std::string enc(const std::optional<engine::Value>& v) { return v ? engine::json_encode(*v) : "absent"; }
inline std::string enc(const char* json_text) { return engine::json_encode(json(json_text)); }

}  // namespace utils_test
