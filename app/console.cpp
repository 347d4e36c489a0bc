/*
 * Shows debug lines as a stack of text objects inside one group on the stage. start makes the
 * group, print adds each line under the last one and then shifts the whole group so that the
 * newest ends on the bottom edge, and stop takes everything off again. A line keeps its place
 * within the group; only the group moves. Nothing is printed before start.
 */
#include "app/console.hpp"

#include <SDL_version.h>

#include "app/globals.hpp"
#include "app/log.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"

namespace app {
namespace {

constexpr engine::Color kRed{1, 0, 0, 1};

// Decided when the program is compiled, so it names the build's architecture: a 32-bit x86 build
// says "x86" on a 64-bit machine too.
const char* architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

}  // namespace

// A list of pairs rather than a map, because info prints them in this order. The settings may not
// be there yet, in which case their two entries are "nil".
std::vector<std::pair<std::string, std::string>> system_info(const App& app) {
  const engine::DeviceProfile& d = app.rt.device();
  const bool android = d.platform == "Android";
  const engine::Value none;  // what this device does not know prints as "nil"
  auto value = [](const engine::Value& v) { return text_form(v); };
  SDL_version sdl;
  // Asks the SDL library in use at run time; the header's macros would give the version compiled
  // against.
  SDL_GetVersion(&sdl);
  const std::string runtime_version =
      std::to_string(sdl.major) + "." + std::to_string(sdl.minor) + "." + std::to_string(sdl.patch);
  return {
      {"android_app_version_code", value(none)},
      {"android_app_package_name", value(android ? engine::Value(d.bundleId) : none)},
      {"android_display_approximate_dpi", value(none)},
      {"android_display_density_name", value(none)},
      {"android_display_width_in_inches", value(none)},
      {"android_display_height_in_inches", value(none)},
      {"android_display_x_dpi", value(none)},
      {"android_display_y_dpi", value(none)},
      {"app_name", app.pimvel_settings ? app.settings().appName : value(none)},
      {"app_version_string", d.appVersion},
      {"architecture_info", architecture()},
      {"build", d.build},
      {"device_id", value(none)},
      {"environment", d.environment},
      {"ios_advertising_identifier", value(none)},
      {"ios_advertising_tracking_enabled", value(none)},
      {"ios_identifier_for_vendor", value(none)},
      {"model", d.model},
      {"name", d.model},
      {"platform_name", d.platform},
      {"platform_version", android ? std::to_string(d.apiLevel) : value(none)},
      {"max_texture_size", value(none)},
      {"max_texture_units", value(none)},
      {"target_app_store", app.pimvel_settings ? app.settings().targetPlatform : value(none)},
      {"texture_memory_used", "0"},  // the engine does not count texture memory
      {"version", runtime_version},
  };
}

// A negative screen origin means the screen shows more than the content area: with a content
// height of 480 and an origin of -44, top is -44, bottom 524 and the band 568.
DebugConsole::DebugConsole(App& app)
    : console_height(app.rt.screen().contentHeight - 2 * app.rt.screen().screenOriginY),
      left(app.rt.screen().screenOriginX),
      top(app.rt.screen().screenOriginY),
      bottom(app.rt.screen().contentHeight - app.rt.screen().screenOriginY),
      width(app.rt.screen().contentWidth - 2 * app.rt.screen().screenOriginX),
      app_(app) {}

DebugConsole::~DebugConsole() { stop(); }

// A field left out keeps the value it had before this start.
void DebugConsole::start(const ConsoleParams& params) {
  if (params.height) console_height = *params.height;
  if (params.font_color) font_color = *params.font_color;
  if (params.font_size) font_size = *params.font_size;
  if (params.terminal) terminal = *params.terminal;
  stop();
  group = app_.rt.newGroup(&app_.rt.stage());
  lines.clear();
  enabled = true;
}

void DebugConsole::stop() {
  enabled = false;
  for (const auto& line : lines) line->removeSelf();
  lines.clear();
  if (group) group->removeSelf();
  group.reset();
}

void DebugConsole::print(const std::string& text, const std::optional<engine::Color>& colour) {
  // Also guards group, which is null until start.
  if (!enabled) return;
  engine::Runtime& rt = app_.rt;
  if (terminal) rt.log("> (" + seconds_stamp(app_) + "): " + text);
  const double y = lines.empty() ? top : lines.back()->y + lines.back()->height;
  auto line = rt.newText(group.get(), "> " + text, left, y, kBoldFont, font_size, width, engine::TextAlign::Left);
  line->anchorX = line->anchorY = 0;
  const engine::Color c = colour.value_or(font_color);
  line->setFillColor(c.r, c.g, c.b, c.a);
  lines.push_back(line);

  // The newest line ends on the bottom edge; what has left the band above goes.
  group->toFront();
  // With bottom at 480, a line at y 40 and 10 high puts the group at 430, so the line ends at 430
  // + 40 + 10 = 480.
  group->y = bottom - (line->y + line->height);
  const double band_top = bottom - console_height;
  // A line goes as soon as its top is above the band, even if its lower part is still inside.
  std::erase_if(lines, [&](const std::shared_ptr<engine::Text>& l) {
    if (group->y + l->y >= band_top) return false;
    l->removeSelf();
    return true;
  });
}

void DebugConsole::info() {
  if (!enabled) return;
  print("-- SYS INFO ---------------------------------------------");
  for (const auto& [key, value] : system_info(app_)) print(key + ": " + value);
  print("---------------------------------------------------------");
}

void DebugConsole::add_text(const std::string& text, bool error) {
  print(text, error ? std::optional<engine::Color>(kRed) : std::nullopt);
}

}  // namespace app
