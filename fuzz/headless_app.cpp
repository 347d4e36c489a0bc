/*
 * Builds a single Process on first use and hands out its parts by reference. Construction goes
 * from the temporary folder to the directories inside it, then the runtime configured with those
 * paths, then the App on that runtime; teardown runs the other way. Inputs share this state, so
 * whatever one leaves in the folders or the App is there for the next.
 */
#include "fuzz/headless_app.hpp"

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/config.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/system.hpp"

namespace fuzzing {

namespace {

// The process's folder, in memory where the system offers that: every save of the game syncs its file
// to disk, which would otherwise cost more than the whole rest of an input.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::error_code ec;
    const std::filesystem::path root =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
    std::string pattern = (root / "salon-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path = pattern;
  }
  ~TempFolder() {
    // The error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

struct Process {
  // Declared first because the paths below are initialised from it, and so destroyed last, once
  // the runtime is gone.
  TempFolder temp;
  std::filesystem::path documents = temp.path / "documents", resources = temp.path / "resources";
  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<app::App> app;

  Process() {
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(resources);
    engine::RuntimeConfig c;
    // Applied before the assignments below, so that those have the last word.
    app::config::apply(c);
    c.headless = true;
    c.screenWidth = 640;
    c.screenHeight = 960;
    c.resourceDir = resources;
    c.documentsDir = documents;
    c.temporaryDir = temp.path;
    c.picturesDir = documents / "Pictures";
    c.device = engine::DeviceProfile::for_target("play");
    // A fixed seed and a constant system time keep these two from varying between runs of the same
    // input.
    c.seed = 7;
    c.server = "127.0.0.1:1";  // nothing leaves the machine
    c.systemTime = [] { return 1'800'000'000.0; };
    runtime = std::make_unique<engine::Runtime>(c);
    runtime->set_log_sink([](const std::string&) {});
    runtime->audio().keep_calls(false);
    app = std::make_unique<app::App>(*runtime);
    const engine::DeviceProfile& device = runtime->device();
    app->pimvel_settings =
        std::make_unique<const app::Settings>(app::make_settings("play", device.platform, device.apiLevel, false));
    app->utils = std::make_unique<app::Utils>(*app);
  }
  ~Process() {
    // The App was built on a reference to the runtime, so it goes first.
    app.reset();
    runtime.reset();
  }
};

Process& process() {
  static Process p;
  return p;
}

}  // namespace

app::App& headless_app() { return *process().app; }
const std::filesystem::path& documents_dir() { return process().documents; }
const std::filesystem::path& resource_dir() { return process().resources; }

void put_file(const std::filesystem::path& dir, std::string_view name, std::string_view bytes) {
  // Taken from the joined path, so a name with subfolders gets them made too.
  std::filesystem::create_directories((dir / name).parent_path());
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzzing
