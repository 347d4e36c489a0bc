#include "fuzz/headless_app.hpp"

#include <fstream>
#include <memory>

#include "app/config.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/system.hpp"
#include "tests/support/temp_dir.hpp"

namespace fuzzing {

namespace {

struct Process {
  testing_support::TempDir temp;
  std::filesystem::path documents = temp.path() / "documents", resources = temp.path() / "resources";
  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<app::App> app;

  Process() {
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(resources);
    engine::RuntimeConfig c;
    app::config::apply(c);
    c.headless = true;
    c.screenWidth = 640;
    c.screenHeight = 960;
    c.resourceDir = resources;
    c.documentsDir = documents;
    c.temporaryDir = temp.path();
    c.picturesDir = documents / "Pictures";
    c.device = engine::DeviceProfile::for_target("play");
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
  std::filesystem::create_directories((dir / name).parent_path());
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzzing
