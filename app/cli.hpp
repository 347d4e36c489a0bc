#pragma once
// The game binary's command line.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "engine/runtime.hpp"

namespace app {

struct Options {
  std::string target = SALON_TARGET_PLATFORM;
  std::string documents;   // empty: tressimo/<target> under the XDG data home
  std::string resources;   // empty: the built resource directory
  std::string pictures;    // empty: the runtime's choice (RuntimeConfig::picturesDir)
  int screenWidth = 0, screenHeight = 0;  // 0: fit the display (window) or 640x960 (headless)
  bool headless = false;
  int frames = -1;         // headless: frames to run; -1 until the script ends (or 1 without a script)
  std::string screenshot;  // written after the last frame
  std::string script;
  bool simulator = false;
  std::string platform;    // empty: the target's default
  int apiLevel = -1;
  bool debug = false;
  bool ads_panel = false;  // with --debug: the ad library's debug panel above the scenes
  std::uint64_t seed = 0;  // 0: from the clock
  std::string ad_networks;  // the simulated plugins' JSON file; empty: their defaults
  std::string server;      // "HOST:PORT" standing in for every server host; empty: none
  std::string caFile;      // an extra CA file the network trusts
  double netLatencyMs = 50;             // headless: virtual delay of every network answer
  std::optional<double> now;            // headless: the system clock's start, seconds since the epoch
  bool help = false;
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // one line, set when options is empty
};

ParseResult parse_options(int argc, const char* const* argv);
std::string usage();

// Why `dir` cannot be the game's resource directory (it lacks the game's own files), or nothing.
std::optional<std::string> check_resources(const std::filesystem::path& dir);

// The engine configuration for a run with these options.
engine::RuntimeConfig runtime_config(const Options& options);

// Exit status of a command-line failure: a bad option, no display, a missing resource directory, a
// script or a screenshot that fails. Each is one line on the error stream.
inline constexpr int kUsageError = 2;

// The game binary: parses the command line, builds the runtime and the game, runs it in a window or
// headless, and returns the exit status.
int run_binary(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace app
