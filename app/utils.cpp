/*
 * Reads and writes JSON tables through the runtime's files service, keeps the session record on
 * top of them, and adds time, layout, table and colour helpers. The live record is app_.session:
 * load_session fills it through loadTable and decode_session, and a later change reaches the disk
 * only when saveSession encodes the whole record again. Optional fields stay absent in both
 * directions. Methods that aren't static work through app_, so the App and its runtime must
 * outlive the module, including its destructor.
 */
#include "app/utils.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "app/load_save.hpp"
#include "app/log.hpp"
#include "app/settings.hpp"
#include "engine/files.hpp"
#include "engine/system.hpp"

namespace app {
namespace {

// A const lookup yields null for a missing key, so a missing field and one of the wrong type both
// come back absent. The record must be an object or null, because JsonCpp rejects a lookup by key
// on other types; decode_session checks this first.
std::optional<bool> bool_field(const engine::Value& record, const char* key) {
  const engine::Value& field = record[key];
  if (!field.isBool()) return std::nullopt;
  return field.asBool();
}

std::optional<double> number_field(const engine::Value& record, const char* key) {
  const engine::Value& field = record[key];
  if (!field.isNumeric()) return std::nullopt;  // booleans are not numeric
  return field.asDouble();
}

}  // namespace

std::string text_form(const engine::Value& value) {
  return value.isNull() ? "nil" : engine::to_text(value);
}

std::optional<Session> decode_session(const engine::Value& value) {
  if (!value.isObject()) return std::nullopt;
  Session s;
  s.music = bool_field(value, "music");
  s.sound = bool_field(value, "sound");
  s.first_run = number_field(value, "first_run");
  s.first_day_rate = number_field(value, "first_day_rate");
  return s;
}

// Absent fields are left out, not written as null. Starting from an object value makes an empty
// session encode as {}, which decode_session still accepts.
engine::Value encode_session(const Session& session) {
  engine::Value v(Json::objectValue);
  if (session.music) v["music"] = *session.music;
  if (session.sound) v["sound"] = *session.sound;
  if (session.first_run) v["first_run"] = *session.first_run;
  if (session.first_day_rate) v["first_day_rate"] = *session.first_day_rate;
  return v;
}

Utils::Utils(App& app) : app_(app) {}

Utils::~Utils() {
  // Nothing the engine still holds may call back into a destroyed module.
  if (handling_errors_) app_.rt.set_error_handler(nullptr);
  monitorMem(true);
  displayMemUsage(true);
  if (loading_img) loading_img->removeSelf();
}

// --- JSON table files ---

bool Utils::fileExists(const std::string& name, engine::Dir directory) const {
  if (name.empty()) throw std::invalid_argument("fileName is missing");
  const auto path = app_.rt.files().path(name, directory);
  return path && engine::opens_as_regular_file(*path);
}

std::optional<engine::Value> Utils::loadTable(const std::string& name, engine::Dir directory) const {
  const auto text = app_.rt.files().read(name, directory);
  if (!text) return std::nullopt;
  return engine::json_decode(*text);
}

bool Utils::saveTable(const engine::Value& table, const std::string& name) const {
  return app_.rt.files().write(name, engine::Dir::Documents, engine::json_encode(table));
}

// --- Session record ---

void Utils::load_session() {
  const std::string& name = app_.settings().session_data_file;
  std::optional<Session> loaded;
  // Any object counts as loaded, even with fields missing: {} leaves music and sound absent, and
  // the defaults below are not applied to it.
  if (auto table = loadTable(name)) loaded = decode_session(*table);
  if (loaded) {
    app_.session = *loaded;
  } else {
    // Missing, or not a record: start again with music and sound on. A file that is there but cannot
    // be read is kept by the files service, which then refuses these saves: the run goes on with the
    // new record in memory only.
    app_.session = Session{};
    app_.session.music = true;
    app_.session.sound = true;
    saveSession();
  }
  // Tests presence, not value, so a stored 0 is kept. A new record has been saved once by now and
  // is saved again with its stamp.
  if (!app_.session.first_run) {
    app_.session.first_run = std::floor(app_.rt.system_time());
    saveSession();
  }
}

void Utils::saveSession() { saveTable(session_value(), app_.settings().session_data_file); }

engine::Value Utils::session_value() const { return encode_session(app_.session); }

// --- Loading text and time helpers ---

void Utils::show_loading(bool on) {
  // The old text goes first in either case, so repeated calls with true never stack two texts.
  if (loading_img) {
    loading_img->removeSelf();
    loading_img.reset();
  }
  if (!on) return;
  const engine::Screen& screen = app_.rt.screen();
  loading_img = app_.rt.newText(&app_.rt.stage(), "Loading...", screen.contentCenterX, screen.contentCenterY,
                                "FredokaOne-Regular.ttf", 22);
}

// Hours are neither padded nor wrapped at a day: 90061 gives 25 hours, then 1 minute from the
// remaining 61 seconds, then 1 second, so "25:01:01".
std::string Utils::formatTime(double seconds) {
  const double hours = std::floor(seconds / 3600);
  const double minutes = std::floor((seconds - hours * 3600) / 60);
  const double rest = seconds - hours * 3600 - minutes * 60;
  auto two = [](double n) {
    std::string text = n < 10 ? "0" : "";
    text += engine::format_number(n);
    return text;
  };
  return engine::format_number(hours) + ":" + two(minutes) + ":" + two(rest);
}

double Utils::get_timezone() const {
  const auto now = static_cast<std::time_t>(std::floor(app_.rt.system_time()));
  std::tm utc{};
  gmtime_r(&now, &utc);
  utc.tm_isdst = -1;  // let the zone's own rules say whether summer time applies
  // mktime reads the UTC fields as local time, so the difference is the offset. At two hours east,
  // 12:00 UTC read as local time is 10:00 UTC, which gives 7200.
  return std::difftime(now, std::mktime(&utc));
}

// --- Screen geometry ---

double Utils::calcY(double y) const {
  double result = y + app_.rt.screen().screenOriginY;
  // The pimvel_settings test comes first, so settings() is not called while it is unset.
  if (app_.pimvel_settings && is_true(app_.settings().showAds)) result += app_.settings().ads_offset;
  return result;
}

// Shifts the opposite way to calcY and ignores the ads offset: with an origin of -40, 440 becomes
// 480.
double Utils::calcYBottom(double y) const { return y - app_.rt.screen().screenOriginY; }

ImageSuffix Utils::getSuffix() const {
  // Rounded to 10 decimals, so a scale of 1.75 that arrives as 1.7499999999999998 still counts.
  char text[64];
  std::snprintf(text, sizeof text, "%.10f", 1.0 / app_.rt.contentScaleY());
  ImageSuffix result;
  result.scale = std::strtod(text, nullptr);
  // A content scale of 0.5 gives 2 and selects "-hd"; a content scale of 1 gives 1 and keeps the
  // defaults.
  if (result.scale >= 1.75) {
    result.suffix = "-hd";
    result.multiplier = 0.5;
  }
  return result;
}

// --- Small helpers ---

engine::Value Utils::copy_table(const engine::Value& value) { return value; }  // values copy deeply

// Entries of b win, and nested tables are replaced whole, not merged. Arrays overlay by index
// instead of appending: [1,2,3] with [9] gives [9,2,3]. An object paired with an array gives
// nothing.
std::optional<engine::Value> Utils::merge_tables(const engine::Value& a, const engine::Value& b) {
  if (!((a.isObject() && b.isObject()) || (a.isArray() && b.isArray()))) return std::nullopt;
  engine::Value merged = a;
  if (b.isObject()) {
    for (const std::string& key : b.getMemberNames()) merged[key] = b[key];
  } else {
    for (Json::ArrayIndex i = 0; i < b.size(); ++i) merged[i] = b[i];
  }
  return merged;
}

bool Utils::print_r(const engine::Value& value, const std::optional<std::string>& indent) const {
  if (!debug_enabled(app_)) return false;
  // Only a call without an indent starts at the left edge. Even an empty indent adds four spaces,
  // which is how each nested level, passed its parent's prefix, moves further in.
  const std::string prefix = indent ? *indent + "    " : "";
  if (!is_table(value)) {
    app_.rt.log(prefix + text_form(value));
    return true;
  }
  for_each_entry(value, [&](const std::string& key, const engine::Value& item) {
    if (!is_table(item)) return app_.rt.log(prefix + "[" + key + "] => " + text_form(item));
    app_.rt.log(prefix + "[" + key + "] => {");
    print_r(item, prefix);
    app_.rt.log(prefix + "}");
  });
  return true;
}

engine::Color Utils::rgb2unit(const engine::Value& colour) {
  double c[4] = {1, 1, 1, 1};
  if (colour.isArray()) {
    // Each component keeps its position, so a non-numeric one leaves 1 there. [255, 51] gives 1,
    // 0.2, 1, 1; values above 255 are not clamped.
    for (Json::ArrayIndex i = 0; i < colour.size() && i < 4; ++i)
      if (colour[i].isNumeric()) c[i] = colour[i].asDouble() / 255;
  }
  return {c[0], c[1], c[2], c[3]};
}

}  // namespace app
