#pragma once
// The game binary's command line.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/runtime.hpp"

namespace app {

struct Options {
  std::string target = SALON_TARGET_PLATFORM;
  std::string documents;   // empty: tressimo/<target> under the XDG data home
  std::string resources;   // empty: the built resource directory
  int screenWidth = 0, screenHeight = 0;  // 0: fit the display (window) or 640x960 (headless)
  bool headless = false;
  int frames = -1;         // headless: frames to run; -1 until the script ends (or 1 without a script)
  std::string screenshot;  // written after the last frame
  std::string script;
  bool simulator = false;
  std::string platform;    // empty: the target's default
  int apiLevel = -1;
  bool debug = false;
  std::uint64_t seed = 0;  // 0: from the clock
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

}  // namespace app
