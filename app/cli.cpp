#include "app/cli.hpp"

#include <chrono>
#include <climits>
#include <cmath>

#include "engine/json.hpp"

namespace app {

namespace {

const char* const kTargets[] = {"play", "itunes", "amazon", "windows", "tarvessa"};

bool parse_int(const std::string& text, int& out) {
  const auto n = engine::parse_number(text);
  // Checked before the conversion, which is undefined outside the int range.
  if (!n || !(std::fabs(*n) <= INT_MAX) || std::trunc(*n) != *n) return false;
  out = static_cast<int>(*n);
  return true;
}

bool parse_size(const std::string& text, int& w, int& h) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  return parse_int(text.substr(0, x), w) && parse_int(text.substr(x + 1), h) && w > 0 && h > 0 && w <= 8192 &&
         h <= 8192;
}

}  // namespace

std::string usage() {
  return "usage: salon [options]\n"
         "  --target NAME       store build: play, itunes, amazon, windows, tarvessa\n"
         "  --documents DIR     documents directory (default: $XDG_DATA_HOME/tressimo/<target>)\n"
         "  --resources DIR     resource directory (default: the built one)\n"
         "  --screen WxH        device screen in pixels (default: fits the display; 640x960 headless)\n"
         "  --headless          no window, virtual clock\n"
         "  --frames N          headless: run N frames\n"
         "  --screenshot FILE   write a PNG or JPEG of the screen at the end\n"
         "  --script FILE       replay input commands (tap, drag, down, move, up, key, wait, screenshot,\n"
         "                      dump, answer, quit)\n"
         "  --simulator         run as in the simulator (q is the back key, no ads, no app analytics)\n"
         "  --platform NAME     device platform name (Android, iPhone OS, WinPhone, ...)\n"
         "  --api-level N       Android API level\n"
         "  --seed N            seed of the random source\n"
         "  --debug             debug output and switches\n"
         "  --help              this text\n";
}

ParseResult parse_options(int argc, const char* const* argv) {
  Options o;
  auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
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
    } else if (arg == "--target") {
      if (!value(v)) return fail("--target needs a name");
      bool known = false;
      for (const char* t : kTargets) known = known || v == t;
      if (!known) return fail("unknown target '" + v + "'");
      o.target = v;
    } else if (arg == "--documents") {
      if (!value(o.documents) || o.documents.empty()) return fail("--documents needs a directory");
    } else if (arg == "--resources") {
      if (!value(o.resources) || o.resources.empty()) return fail("--resources needs a directory");
    } else if (arg == "--screen") {
      if (!value(v) || !parse_size(v, o.screenWidth, o.screenHeight)) return fail("--screen needs WxH, e.g. 720x1280");
    } else if (arg == "--frames") {
      if (!value(v) || !parse_int(v, o.frames) || o.frames < 0) return fail("--frames needs a whole number");
    } else if (arg == "--screenshot") {
      if (!value(o.screenshot) || o.screenshot.empty()) return fail("--screenshot needs a file");
    } else if (arg == "--script") {
      if (!value(o.script) || o.script.empty()) return fail("--script needs a file");
    } else if (arg == "--platform") {
      if (!value(o.platform) || o.platform.empty()) return fail("--platform needs a name");
    } else if (arg == "--api-level") {
      if (!value(v) || !parse_int(v, o.apiLevel) || o.apiLevel < 1) return fail("--api-level needs a number");
    } else if (arg == "--seed") {
      int seed = 0;
      if (!value(v) || !parse_int(v, seed) || seed < 0) return fail("--seed needs a whole number");
      o.seed = static_cast<std::uint64_t>(seed);
    } else {
      return fail("unknown option '" + arg + "'");
    }
  }
  return ParseResult{o, {}};
}

std::optional<std::string> check_resources(const std::filesystem::path& dir) {
  // A few files every run needs from the start: the menu, the first character's hair, the fonts.
  static constexpr const char* kCoreFiles[] = {"menu/bg.png", "menu/button_play.png", "images/bg/bg.png",
                                               "hair_def_1.json", "fonts/DejaVuSans.ttf"};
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
  c.screenWidth = o.screenWidth ? o.screenWidth : (o.headless ? 640 : 0);
  c.screenHeight = o.screenHeight ? o.screenHeight : (o.headless ? 960 : 0);
  c.resourceDir = o.resources.empty() ? std::filesystem::path(SALON_RESOURCE_DIR) : std::filesystem::path(o.resources);
  // The runtime picks the folders left empty: the documents under the user's data folder, the
  // pictures in the user's pictures folder (a temporary one when headless).
  if (o.documents.empty()) {
    c.documentsFolder = std::filesystem::path("tressimo") / o.target;
  } else {
    c.documentsDir = o.documents;
  }
  c.device = engine::DeviceProfile::for_target(o.target);
  if (o.simulator) c.device.environment = "simulator";
  if (!o.platform.empty()) c.device.platform = o.platform;
  if (o.apiLevel > 0) c.device.apiLevel = o.apiLevel;
  c.seed = o.seed ? o.seed
                  : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return c;
}

}  // namespace app
