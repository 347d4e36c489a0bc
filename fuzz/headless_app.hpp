#pragma once
// One headless game runtime and App per fuzzing process, made on first use and reused by every input:
// documents and resources are fresh temporary folders (removed at exit), the network points at a closed
// local port, logs go nowhere. Only the build settings and `utils` are made, as start-up makes them.
#include <filesystem>
#include <string_view>

#include "app/globals.hpp"
#include "engine/runtime.hpp"

namespace fuzzing {

app::App& headless_app();
const std::filesystem::path& documents_dir();
const std::filesystem::path& resource_dir();

// Writes `bytes` as `dir`/`name`, replacing what was there.
void put_file(const std::filesystem::path& dir, std::string_view name, std::string_view bytes);

inline void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace fuzzing
