/*
 * Drives a runtime from text, one command a line, and describes its state as JSON. run_script_file
 * hands a file's text to run_script, which checks each line against kCommands (name, word count,
 * number ranges) before run_command touches the runtime. Input commands queue their events and
 * step the frames themselves, so a script runs synchronously. The first failing line ends the run,
 * and what earlier lines did stays done. Dumps come from dump_tree, which walks the stage through
 * node_of and steps no frame.
 */
#include "engine/script.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/events.hpp"
#include "engine/files.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "engine/system.hpp"

namespace engine {

namespace {

// Any run of whitespace separates words, which also drops the carriage return of a CRLF line.
// There is no quoting: a file name with a space becomes two words and fails the word count in
// run_script.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// One frame of the runtime's beat: a single step headless, a real frame in a window.
void frame(Runtime& rt) { rt.advance(1000.0 / rt.config().fps); }

struct Command {
  const char* name;
  // One letter per numeric argument: 'x' a coordinate, 't' a time in ms, 'n' a button index.
  // Null: the command takes one word instead.
  const char* numbers;
  const char* usage;
};

// A new row also needs a branch in run_command; without one the command passes the checks and then
// silently does nothing. An empty `numbers` means no arguments at all, unlike null.
constexpr Command kCommands[] = {
    {"tap", "xx", "tap X Y"},
    {"drag", "xxxxt", "drag X1 Y1 X2 Y2 MS"},
    {"down", "xx", "down X Y"},
    {"move", "xx", "move X Y"},
    {"up", "xx", "up X Y"},
    {"wait", "t", "wait MS"},
    {"answer", "n", "answer N"},
    {"key", nullptr, "key NAME"},
    {"screenshot", nullptr, "screenshot FILE"},
    {"dump", nullptr, "dump FILE"},
    {"quit", "", "quit"},
    {"suspend", "", "suspend"},
    {"resume", "", "resume"},
};

// Numbers are bounded so that every later step (frame counts, conversions to int) stays defined and
// a mistyped script cannot run for ever.
struct Range {
  double lo, hi;
};
Range range_of(char kind) {
  switch (kind) {
    case 't': return {0, 3'600'000};  // up to an hour
    case 'n': return {0, 1'000'000};
    default: return {-1'000'000, 1'000'000};
  }
}

// Each phase gets a frame of its own, so a press and its release do not reach the runtime in the
// same step.
void touch(Runtime& rt, TouchPhase phase, double x, double y) {
  rt.input().queue_touch(phase, x, y);
  frame(rt);
}

// Runs one parsed command; returns an error text, empty on success.
std::string run_command(Runtime& rt, const Command& command, const std::vector<std::string>& words,
                        const std::vector<double>& n, ScriptResult& result) {
  const std::string name = command.name;
  if (name == "tap") {
    touch(rt, TouchPhase::Began, n[0], n[1]);
    touch(rt, TouchPhase::Ended, n[0], n[1]);
  } else if (name == "drag") {
    const double frame_ms = 1000.0 / rt.config().fps;
    // One move a frame, and at least one even for 0 ms. The small subtraction absorbs rounding: at
    // 60 frames a second, 500 ms should give 30 moves, and a quotient a hair above 30 would
    // otherwise be rounded up to 31.
    const int moves = std::max(1, static_cast<int>(std::ceil(n[4] / frame_ms - 1e-9)));
    touch(rt, TouchPhase::Began, n[0], n[1]);
    for (int i = 1; i <= moves; ++i) {
      // Counting from 1 leaves the start point to the Began touch; the last move has k = 1, so the
      // finger is at X2 Y2 before it lifts.
      const double k = static_cast<double>(i) / moves;
      touch(rt, TouchPhase::Moved, n[0] + (n[2] - n[0]) * k, n[1] + (n[3] - n[1]) * k);
    }
    touch(rt, TouchPhase::Ended, n[2], n[3]);
  } else if (name == "down") {
    touch(rt, TouchPhase::Began, n[0], n[1]);
  } else if (name == "move") {
    touch(rt, TouchPhase::Moved, n[0], n[1]);
  } else if (name == "up") {
    touch(rt, TouchPhase::Ended, n[0], n[1]);
  } else if (name == "wait") {
    rt.advance(n[0]);
  } else if (name == "answer") {
    // A fraction is refused here because the cast would turn 1.5 into button 1. answer() itself
    // refuses an index beyond the alert's button count, while 0 dismisses.
    if (n[0] != std::floor(n[0]) || !rt.alerts().answer(static_cast<int>(n[0])))
      return "no open alert takes the answer " + excerpt(words[1]);
    frame(rt);  // the answer is delivered on the next frame
  } else if (name == "key") {
    // A name no key arrives under would be delivered and quietly ignored.
    if (!is_key_name(words[1])) return "unknown key \"" + excerpt(words[1]) + "\" (keys: back, a to z)";
    rt.input().queue_key(KeyPhase::Down, words[1]);
    frame(rt);
    rt.input().queue_key(KeyPhase::Up, words[1]);
    frame(rt);
  } else if (name == "screenshot") {
    if (!rt.screenshot(words[1])) return "cannot write the screenshot " + excerpt(words[1]);
  } else if (name == "dump") {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    if (!write_file_atomic(words[1], Json::writeString(builder, dump_tree(rt)) + "\n"))
      return "cannot write the dump " + excerpt(words[1]);
  } else if (name == "suspend" || name == "resume") {
    name == "suspend" ? rt.suspend() : rt.resume();
    frame(rt);  // delivers "applicationSuspend" / "applicationResume"
  } else if (name == "quit") {
    result.quit = true;
    rt.quit();
  }
  return {};
}

// Whole numbers as integers, so dumps read "160" rather than "160.0".
Value number(double v) {
  // The limit lies just under 2^53 (about 9.007e15), up to which a double holds whole numbers
  // exactly, so the cast loses nothing. The finite test keeps NaN and infinities from the cast.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return Value(static_cast<Json::Int64>(v));
  return Value(v);
}

Value node_of(const DisplayObject& object) {
  Value node(Json::objectValue);
  node["type"] = object.type();
  if (!object.name.empty()) node["name"] = object.name;
  node["x"] = number(object.x);
  node["y"] = number(object.y);
  node["xScale"] = number(object.xScale);
  node["yScale"] = number(object.yScale);
  node["rotation"] = number(object.rotation);
  node["alpha"] = number(object.alpha);
  node["isVisible"] = object.isVisible;
  node["isHitTestable"] = object.isHitTestable;
  node["anchorX"] = number(object.anchorX);
  node["anchorY"] = number(object.anchorY);
  const Bounds b = object.contentBounds();
  Value bounds(Json::arrayValue);
  for (double v : {b.xMin, b.yMin, b.xMax, b.yMax}) bounds.append(number(v));
  node["bounds"] = bounds;
  // The casts below rely on kind() matching the object's real class. With no default case, a
  // compiler can point out a kind added to the enum but not handled here.
  switch (object.kind()) {
    case ObjectKind::Image: node["image"] = static_cast<const ImageRect&>(object).image(); break;
    case ObjectKind::Text: node["text"] = static_cast<const Text&>(object).text(); break;
    case ObjectKind::BitmapText: node["text"] = static_cast<const BitmapText&>(object).text(); break;
    case ObjectKind::Group:
    case ObjectKind::Container:
    case ObjectKind::Button: {
      Value children(Json::arrayValue);
      for (const auto& child : static_cast<const Group&>(object).children())
        if (child) children.append(node_of(*child));
      node["children"] = children;
      break;
    }
    case ObjectKind::Rect:
    case ObjectKind::Circle:
    case ObjectKind::Line:
    case ObjectKind::Emitter: break;
  }
  return node;
}

}  // namespace

ScriptResult run_script(Runtime& runtime, const std::string& text) {
  ScriptResult result;
  // Editors may start a UTF-8 file with a byte-order mark; it is no part of the first command.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream in(text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto words = split_words(line);
    // Only a first word starting with # makes a comment; a # later in the line is an ordinary
    // argument.
    if (words.empty() || words[0].starts_with("#")) continue;
    const auto fail = [&](std::string error) {
      result.ok = false;
      result.line = number;
      result.error = std::move(error);
      return result;
    };
    const Command* command = nullptr;
    for (const auto& c : kCommands)
      if (words[0] == c.name) command = &c;
    if (!command) return fail("unknown command \"" + excerpt(words[0]) + "\"");
    const std::string_view kinds = command->numbers ? command->numbers : "";
    // For example, "tap" wants two words after its name, "quit" none and "key" one. For "key"
    // `kinds` is empty, so the number loop is skipped and the word reaches run_command as it
    // stands.
    const std::size_t wanted = command->numbers ? kinds.size() : 1;
    if (words.size() != wanted + 1) return fail(std::string("expected \"") + command->usage + "\"");
    std::vector<double> numbers;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const std::string& word = words[i + 1];
      const auto value = parse_number(word);
      if (!value || !std::isfinite(*value))
        return fail("\"" + excerpt(word) + "\" is not a number in \"" + command->usage + "\"");
      const Range r = range_of(kinds[i]);
      if (!(*value >= r.lo && *value <= r.hi))
        return fail("\"" + excerpt(word) + "\" is outside " + format_number(r.lo) + " to " + format_number(r.hi) +
                    " in \"" + command->usage + "\"");
      numbers.push_back(*value);
    }
    if (const std::string error = run_command(runtime, *command, words, numbers, result); !error.empty())
      return fail(error);
    // Lines after "quit" are not even parsed, so a mistake there goes unreported.
    if (result.quit) return result;
  }
  return result;
}

ScriptResult run_script_file(Runtime& runtime, const std::filesystem::path& file) {
  const FileRead read = read_regular_file(file, kScriptLimit);
  const auto fail = [&file](const char* why) {
    return ScriptResult{false, 0, "cannot read the script " + excerpt(file.string(), 200) + ": " + why, false};
  };
  switch (read.status) {
    case FileStatus::Ok: return run_script(runtime, read.data);
    case FileStatus::Missing: return fail("no such file");
    case FileStatus::NotRegular: return fail("not a regular file");
    // The wording repeats kScriptLimit (1 << 20 bytes) and must change with it.
    case FileStatus::TooLarge: return fail("larger than 1 MiB");
    case FileStatus::Unreadable: break;
  }
  return fail("it does not open");
}

Value dump_tree(Runtime& runtime) {
  Value dump(Json::objectValue);
  dump["scene"] = runtime.scenes().current_name();
  dump["time_ms"] = number(runtime.now_ms());
  Value alerts(Json::arrayValue);
  for (const auto& alert : runtime.alerts().open()) {
    Value entry(Json::objectValue);
    entry["id"] = static_cast<Json::UInt64>(alert.id.slot);
    entry["title"] = alert.title;
    entry["message"] = alert.message;
    Value buttons(Json::arrayValue);
    for (const auto& button : alert.buttons) buttons.append(button);
    entry["buttons"] = buttons;
    alerts.append(entry);
  }
  dump["alerts"] = alerts;
  Value urls(Json::arrayValue);
  // System records a link before deciding whether to hand it over, so refused links appear here
  // too.
  for (const auto& url : runtime.system().opened_urls()) urls.append(url);
  dump["opened_urls"] = urls;
  dump["stage"] = node_of(runtime.stage());
  return dump;
}

}  // namespace engine
