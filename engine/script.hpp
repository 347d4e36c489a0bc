#pragma once
// Scripted input for bug reports and acceptance checks, one command a line, coordinates in content
// units: "tap X Y", "drag X1 Y1 X2 Y2 MS" (moves in 60 Hz steps), "down X Y", "move X Y", "up X Y",
// "key NAME", "wait MS", "screenshot FILE", "dump FILE", "answer N", "quit", "suspend", "resume" (the app
// goes to the background and back, as when the window is minimised and restored). Blank lines and lines
// starting with "#" are skipped. Coordinates lie within +-1000000, times within 0 to 3600000 ms (an
// hour) and answers within 0 to 1000000; any other number makes the line malformed, and so does a key
// name that no key arrives under (see is_key_name: "back", the back key, and the letters "a" to "z").
// A leading UTF-8 byte-order mark is skipped. Errors quote at most 40 characters of what the script
// said.
#include <cstddef>
#include <filesystem>
#include <string>

#include "engine/json.hpp"

namespace engine {

class Runtime;

struct ScriptResult {
  bool ok = true;
  int line = 0;  // the failing line, counted from 1
  std::string error;
  bool quit = false;
};

// Runs a whole script against the runtime, stepping frames as the commands need.
ScriptResult run_script(Runtime& runtime, const std::string& text);
// A script file must be a regular file of at most kScriptLimit bytes; anything else fails at line 0.
inline constexpr std::size_t kScriptLimit = 1 << 20;
ScriptResult run_script_file(Runtime& runtime, const std::filesystem::path& file);

// The display tree as JSON: {"scene", "time_ms", "alerts", "opened_urls", "stage"}; a node has type,
// name (when set), x, y, xScale, yScale, rotation, alpha, isVisible, isHitTestable, anchorX, anchorY,
// bounds [xMin, yMin, xMax, yMax], image (pictures), text (texts) and children.
Value dump_tree(Runtime& runtime);

}  // namespace engine
