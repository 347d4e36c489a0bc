#pragma once
// Small helpers for engine tests: a temporary folder and a headless runtime living in it.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/runtime.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine_test {

using testing_support::TempDir;

inline engine::RuntimeConfig headless_config(const std::filesystem::path& root) {
  engine::RuntimeConfig config;
  config.headless = true;
  config.resourceDir = root / "res";
  config.documentsDir = root / "docs";
  config.temporaryDir = root / "tmp";
  config.picturesDir = root / "pictures";
  std::filesystem::create_directories(config.resourceDir);
  return config;
}

// A headless runtime in its own temporary folder.
struct Headless {
  TempDir dir;
  std::unique_ptr<engine::Runtime> rt;
  // `tweak` adjusts the configuration before the runtime is made.
  explicit Headless(const std::function<void(engine::RuntimeConfig&)>& tweak = {})
      : rt(std::make_unique<engine::Runtime>(config(tweak))) {}
  engine::Runtime& operator*() { return *rt; }
  engine::Runtime* operator->() { return rt.get(); }

 private:
  engine::RuntimeConfig config(const std::function<void(engine::RuntimeConfig&)>& tweak) const {
    auto c = headless_config(dir.path());
    if (tweak) tweak(c);
    return c;
  }
};

}  // namespace engine_test
