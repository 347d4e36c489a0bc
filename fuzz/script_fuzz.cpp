// The script language of bug reports and acceptance checks, run on the process's headless runtime.
// Scripts that name files ("screenshot", "dump") are left out, since a fuzzer must write nowhere, and so
// are those that "quit", which would end the runtime every later input needs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/runtime.hpp"
#include "engine/script.hpp"
#include "fuzz/headless_app.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find("screenshot") != std::string::npos || text.find("dump") != std::string::npos ||
      text.find("quit") != std::string::npos) return 0;
  engine::Runtime& rt = fuzzing::headless_app().rt;
  const engine::ScriptResult result = engine::run_script(rt, text);
  fuzzing::check(result.ok == result.error.empty());
  fuzzing::check(result.ok ? result.line == 0 : result.line >= 1);
  return 0;
}
