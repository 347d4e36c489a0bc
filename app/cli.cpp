/*
 * Turns the command line into a running game in three stages: the arguments become an Options
 * record or a one-line error, the Options become an engine configuration, and the last function
 * builds the runtime and the game from that and drives them. Bad options, a missing display and
 * missing resources are caught before the runtime exists. A script, if given, is replayed first;
 * then come the headless frames or the window loop, and the screenshot last.
 */
#include "app/cli.hpp"

#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/config.hpp"
#include "app/globals.hpp"
#include "app/main.hpp"
#include "engine/json.hpp"
#include "engine/script.hpp"
#include "native/plugins.hpp"

namespace app {

namespace {

const char* const kTargets[] = {"play", "itunes", "amazon", "windows", "tarvessa"};

// A day at 60 frames a second: more is a typing mistake, not a run anyone waits for.
constexpr int kMostFrames = 60 * 60 * 60 * 24;

// Succeeds for whole numbers from -INT_MAX to INT_MAX and leaves out untouched otherwise. The
// range test is negated so that a NaN, which fails <= as well, is refused too.
bool parse_int(const std::string& text, int& out) {
  const auto n = engine::parse_number(text);
  // Checked before the conversion, which is undefined outside the int range.
  if (!n || !(std::fabs(*n) <= INT_MAX) || std::trunc(*n) != *n) return false;
  out = static_cast<int>(*n);
  return true;
}

// Splits at the first 'x': "720x1280" gives w 720 and h 1280. w may already be written when h
// turns out bad; parse_options then returns an error without the Options.
bool parse_size(const std::string& text, int& w, int& h) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  return parse_int(text.substr(0, x), w) && parse_int(text.substr(x + 1), h) && w > 0 && h > 0 && w <= 8192 &&
         h <= 8192;
}

// "HOST:PORT" with a non-empty host of URL host characters and a port of 1 to 65535.
bool parse_server(const std::string& text) {
  // The last colon divides host from port, so a bracketed address keeps its own colons:
  // "[::1]:8443" gives "[::1]" and 8443.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (char c : text.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '[' && c != ']' && c != ':')
      return false;
  int port = 0;
  return parse_int(text.substr(colon + 1), port) && port >= 1 && port <= 65535;
}

}  // namespace

// Kept in step with parse_options by hand: an option added there needs its line here. The 5184000
// is kMostFrames written out, 60 * 60 * 60 * 24.
std::string usage() {
  return "usage: salon [options]\n"
         "  --target NAME       store build: play, itunes, amazon, windows, tarvessa\n"
         "  --documents DIR     documents directory (default: $XDG_DATA_HOME/tressimo/<target>)\n"
         "  --resources DIR     resource directory (default: the built one)\n"
         "  --pictures DIR      where photos are saved (default: the user's pictures folder;\n"
         "                      headless: Pictures in the documents directory)\n"
         "  --screen WxH        device screen in pixels (default: fits the display; 640x960 headless)\n"
         "  --headless          no window, virtual clock\n"
         "  --frames N          headless: run N frames (at most 5184000, a day at 60 Hz)\n"
         "  --screenshot FILE   write a PNG or JPEG of the screen at the end\n"
         "  --script FILE       replay input commands (tap, drag, down, move, up, key, wait, screenshot,\n"
         "                      dump, answer, quit)\n"
         "  --simulator         run as in the simulator (q is the back key, no ads, no app analytics)\n"
         "  --platform NAME     device platform name (Android, iPhone OS, WinPhone, ...)\n"
         "  --api-level N       Android API level\n"
         "  --seed N            seed of the random source\n"
         "  --ad-networks FILE  how the simulated native plugins behave (JSON)\n"
         "  --server HOST:PORT  fetch from this server in place of every server host\n"
         "  --ca-file FILE      also trust the CA certificates in FILE (PEM)\n"
         "  --net-latency MS    headless: virtual delay of every network answer (default 50)\n"
         "  --now EPOCH         headless: the system clock starts at EPOCH seconds (default: now)\n"
         "  --debug             debug output and switches\n"
         "  --ads-panel         with --debug: the ad library's debug panel above the scenes\n"
         "  --help              this text\n";
}

// Reads the arguments from left to right and stops at the first bad one. A repeated option
// overwrites its earlier value. --help only sets a flag, so "--help --bogus" is still an error.
ParseResult parse_options(int argc, const char* const* argv) {
  Options o;
  auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value, whatever it looks like, and moves i past it
    // so the loop does not read it as an option. At the end of the list it returns false and
    // leaves out alone.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--simulator") {
      o.simulator = true;
    } else if (arg == "--debug") {
      o.debug = true;
    } else if (arg == "--ads-panel") {
      o.ads_panel = true;
    } else if (arg == "--target") {
      if (!value(v)) return fail("--target needs a name");
      bool known = false;
      for (const char* t : kTargets) known = known || v == t;
      if (!known) return fail("unknown target '" + engine::excerpt(v) + "'");
      o.target = v;
    } else if (arg == "--documents") {
      if (!value(o.documents) || o.documents.empty()) return fail("--documents needs a directory");
    } else if (arg == "--resources") {
      if (!value(o.resources) || o.resources.empty()) return fail("--resources needs a directory");
    } else if (arg == "--pictures") {
      if (!value(o.pictures) || o.pictures.empty()) return fail("--pictures needs a directory");
    } else if (arg == "--screen") {
      if (!value(v) || !parse_size(v, o.screenWidth, o.screenHeight)) return fail("--screen needs WxH, e.g. 720x1280");
    } else if (arg == "--frames") {
      // Negative counts are refused so that -1 keeps meaning "not given"; 0 is a real request for
      // no frames.
      if (!value(v) || !parse_int(v, o.frames) || o.frames < 0 || o.frames > kMostFrames)
        return fail("--frames needs a whole number from 0 to " + std::to_string(kMostFrames));
    } else if (arg == "--screenshot") {
      if (!value(o.screenshot) || o.screenshot.empty()) return fail("--screenshot needs a file");
    } else if (arg == "--script") {
      if (!value(o.script) || o.script.empty()) return fail("--script needs a file");
    } else if (arg == "--platform") {
      if (!value(o.platform) || o.platform.empty()) return fail("--platform needs a name");
    } else if (arg == "--api-level") {
      if (!value(v) || !parse_int(v, o.apiLevel) || o.apiLevel < 1) return fail("--api-level needs a number");
    } else if (arg == "--ad-networks") {
      if (!value(o.ad_networks) || o.ad_networks.empty()) return fail("--ad-networks needs a file");
    } else if (arg == "--seed") {
      // Read as an int, so the largest seed is INT_MAX. A seed of 0 counts as not given:
      // runtime_config then takes one from the clock.
      int seed = 0;
      if (!value(v) || !parse_int(v, seed) || seed < 0) return fail("--seed needs a whole number");
      o.seed = static_cast<std::uint64_t>(seed);
    } else if (arg == "--server") {
      if (!value(o.server) || !parse_server(o.server)) return fail("--server needs HOST:PORT, e.g. 127.0.0.1:8443");
    } else if (arg == "--ca-file") {
      if (!value(o.caFile) || o.caFile.empty()) return fail("--ca-file needs a file");
    } else if (arg == "--net-latency") {
      const auto ms = value(v) ? engine::parse_number(v) : std::nullopt;
      if (!ms || !(*ms >= 0 && *ms <= 60000)) return fail("--net-latency needs 0 to 60000 ms");
      o.netLatencyMs = *ms;
    } else if (arg == "--now") {
      // Up to the year 9999: later times stay exact in a double and format as dates everywhere.
      const auto epoch = value(v) ? engine::parse_number(v) : std::nullopt;
      if (!epoch || !(*epoch >= 0 && *epoch <= 253402300799.0)) return fail("--now needs seconds since 1970");
      o.now = *epoch;
    } else {
      return fail("unknown option '" + engine::excerpt(arg) + "'");
    }
  }
  // Checked after the loop so that the two options may come in either order.
  if (o.ads_panel && !o.debug) return fail("--ads-panel needs --debug");
  return ParseResult{o, {}};
}

std::optional<std::string> check_resources(const std::filesystem::path& dir) {
  // A few files every run needs from the start: the menu, the first character's hair, the fonts.
  static constexpr const char* kCoreFiles[] = {"menu/bg.png", "menu/button_play.png", "images/bg/bg.png",
                                               "hair_def_1.json", "fonts/DejaVuSans.ttf"};
  // With an error code the file tests return false on failure instead of throwing, so a path that
  // cannot be examined is reported like a missing one.
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return "no resource directory at " + dir.string();
  for (const char* file : kCoreFiles)
    if (!std::filesystem::is_regular_file(dir / file, ec))
      return dir.string() + " is not the game's resource directory (no " + file + ")";
  return std::nullopt;
}

engine::RuntimeConfig runtime_config(const Options& o) {
  engine::RuntimeConfig c;
  c.headless = o.headless;
  // parse_size sets both sides or fails, so a given size wins as a pair. Without one, headless
  // gets 640x960 and a window gets 0, which leaves the size to the display.
  c.screenWidth = o.screenWidth ? o.screenWidth : (o.headless ? 640 : 0);
  c.screenHeight = o.screenHeight ? o.screenHeight : (o.headless ? 960 : 0);
  c.resourceDir = o.resources.empty() ? std::filesystem::path(SALON_RESOURCE_DIR) : std::filesystem::path(o.resources);
  c.picturesDir = o.pictures;
  // The runtime picks the folders left empty: the documents under the user's data folder, the
  // pictures in the user's pictures folder (the documents' own "Pictures" when headless).
  if (o.documents.empty()) {
    // A relative folder, e.g. tressimo/play; only one of documentsFolder and documentsDir is set
    // here.
    c.documentsFolder = std::filesystem::path("tressimo") / o.target;
  } else {
    c.documentsDir = o.documents;
  }
  // The target's profile is assigned whole, so the overrides below have to come after it.
  c.device = engine::DeviceProfile::for_target(o.target);
  if (o.simulator) c.device.environment = "simulator";
  if (!o.platform.empty()) c.device.platform = o.platform;
  if (o.apiLevel > 0) c.device.apiLevel = o.apiLevel;
  c.server = o.server;
  c.caFile = o.caFile;
  c.netLatencyMs = o.netLatencyMs;
  c.startTime = o.now;
  // The clock's seed changes from run to run; a repeatable run needs a non-zero --seed.
  c.seed = o.seed ? o.seed
                  : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return c;
}

namespace {

int usage_error(std::ostream& err, const std::string& line) {
  err << "salon: " << line << '\n';
  return kUsageError;
}

}  // namespace

int run_binary(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const ParseResult parsed = parse_options(argc, argv);
  if (!parsed.options) return usage_error(err, parsed.error + " (salon --help lists the options)");
  const Options& o = *parsed.options;
  if (o.help) {
    out << usage();
    return 0;
  }
  if (!o.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return usage_error(err,
                       "no display here; for a screenshot run: salon --headless --frames 120 --screenshot shot.png");

  engine::RuntimeConfig config = runtime_config(o);
  // Fills in the content size, frame rate and picture settings that runtime_config leaves alone,
  // so it has to come before the runtime is built from config.
  config::apply(config);
  if (const auto problem = check_resources(config.resourceDir))
    return usage_error(err, *problem + " (build the 'resources' target)");

  std::optional<native::PluginConfig> plugins = native::PluginConfig::defaults();
  if (!o.ad_networks.empty()) {
    plugins = native::PluginConfig::from_file(o.ad_networks);
    if (!plugins)
      return usage_error(err, engine::excerpt(o.ad_networks, 200) + " is not a readable JSON object");
  }

  // The game keeps a reference to the runtime, so the runtime is declared first and destroyed
  // last.
  engine::Runtime runtime(config);
  App game(runtime);
  game.plugins = std::make_unique<native::Plugins>(runtime, o.target, runtime.device(), std::move(*plugins));
  // Inside this namespace main is app::main, which starts the game, not the process's entry point.
  main(game, StartOptions{o.target, o.debug, o.ads_panel});

  int status = 0;
  if (!o.script.empty()) {
    const engine::ScriptResult r = engine::run_script_file(runtime, o.script);
    if (!r.ok) {
      // A line of 0 or less gives no place in the script, so the position is left out; otherwise
      // it reads like "demo.txt:12: ".
      const std::string where = r.line > 0 ? engine::excerpt(o.script, 200) + ":" + std::to_string(r.line) + ": " : "";
      return usage_error(err, where + r.error);
    }
    // A script that quit ends the run here, unless a screenshot is still owed.
    if (r.quit && o.screenshot.empty()) return 0;
  }
  if (o.headless) {
    // A given --frames wins, even 0. Otherwise no frames are added after a script, and a run
    // without one gets 60, a second at the configured rate.
    const int frames = o.frames >= 0 ? o.frames : (o.script.empty() ? 60 : 0);
    for (int i = 0; i < frames && !runtime.quitting(); ++i) runtime.step();
  } else {
    status = runtime.run();
  }
  if (!o.screenshot.empty() && !runtime.screenshot(o.screenshot))
    return usage_error(err, "could not write the screenshot " + engine::excerpt(o.screenshot, 200));
  return status;
}

}  // namespace app
