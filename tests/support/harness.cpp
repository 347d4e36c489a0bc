/*
 * Builds a headless engine runtime with an App on top of it and turns the gestures of a test into
 * input for that runtime. Touches and keys are queued first and a frame is run after each, so the
 * press and the release of one gesture fall in different frames. Time is virtual: it moves by the
 * frames stepped or the milliseconds advanced, and the system clock given to the engine is
 * computed from it.
 */
#include "tests/support/harness.hpp"

#include <stdexcept>

#include "app/config.hpp"
#include "app/main.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/events.hpp"
#include "engine/system.hpp"

namespace testing_support {

Harness::Harness(HarnessOptions o) : options_(o), base_time_(o.systemTime) {
  if (o.documents.empty()) {
    temp_ = std::make_unique<TempDir>();
    documents_ = temp_->path() / "documents";
    std::filesystem::create_directories(documents_);
  } else {
    documents_ = o.documents;
  }
  engine::RuntimeConfig c;
  app::config::apply(c);
  c.headless = true;
  c.screenWidth = o.screenWidth;
  c.screenHeight = o.screenHeight;
  c.resourceDir = o.resources.empty() ? std::filesystem::path(SALON_TEST_RESOURCE_DIR) : o.resources;
  c.documentsDir = documents_;
  c.temporaryDir = temp_ ? temp_->path() : std::filesystem::temp_directory_path();
  c.picturesDir = documents_ / "Pictures";
  c.device = engine::DeviceProfile::for_target(o.target);
  // These replace the target's defaults only when the test asks: an empty platform or an API level
  // of 0 or below keeps the profile's own value.
  if (o.simulator) c.device.environment = "simulator";
  if (!o.platform.empty()) c.device.platform = o.platform;
  if (o.apiLevel > 0) c.device.apiLevel = o.apiLevel;
  c.seed = o.seed;
  // No test reaches the maker's real hosts: every request goes to a closed local port (a transport
  // error) unless the test points the game at its own stand-in server in `configure`.
  c.server = "127.0.0.1:1";
  // Reads runtime_ at each call, and it is still null while the Runtime is being constructed,
  // hence the 0. With the default base, 2000 ms played and a shift of 60 s, the result is
  // 1800000062.
  c.systemTime = [this]() { return base_time_ + time_offset_ + (runtime_ ? runtime_->now_ms() / 1000 : 0); };
  if (o.configure) o.configure(c);
  runtime_ = std::make_unique<engine::Runtime>(c);
  runtime_->set_log_sink([](const std::string&) {});
  runtime_->audio().keep_calls(o.keep_audio_calls);
  app_ = std::make_unique<app::App>(*runtime_);
  if (o.start) app::main(*app_, app::StartOptions{o.target, o.debug, o.ads_panel});
}

void Harness::make_settings_and_utils() {
  const engine::DeviceProfile& device = runtime_->device();
  app_->pimvel_settings = std::make_unique<const app::Settings>(
      app::make_settings(options_.target, device.platform, device.apiLevel, options_.debug));
  app_->utils = std::make_unique<app::Utils>(*app_);
}

Harness::~Harness() {
  // The App holds on to the runtime it was made with, so it goes first. temp_ is declared before
  // both and so is destroyed after them.
  app_.reset();
  runtime_.reset();
}

void Harness::frames(int n) {
  for (int i = 0; i < n; ++i) runtime_->step();
}

void Harness::down(double x, double y) {
  runtime_->input().queue_touch(engine::TouchPhase::Began, x, y);
  runtime_->step();
}
void Harness::move(double x, double y) {
  runtime_->input().queue_touch(engine::TouchPhase::Moved, x, y);
  runtime_->step();
}
void Harness::up(double x, double y) {
  runtime_->input().queue_touch(engine::TouchPhase::Ended, x, y);
  runtime_->step();
}

void Harness::tap(double x, double y) {
  down(x, y);
  up(x, y);
}

void Harness::drag(const std::vector<engine::Point>& path, double ms_per_step) {
  // An empty path does nothing, and a single point amounts to a tap. Four points give a press,
  // three moves of ms_per_step each and a release at the last point.
  if (path.empty()) return;
  down(path.front().x, path.front().y);
  for (std::size_t i = 1; i < path.size(); ++i) {
    runtime_->input().queue_touch(engine::TouchPhase::Moved, path[i].x, path[i].y);
    runtime_->advance(ms_per_step);
  }
  up(path.back().x, path.back().y);
}

void Harness::key(const std::string& name) {
  runtime_->input().queue_key(engine::KeyPhase::Down, name);
  runtime_->step();
  runtime_->input().queue_key(engine::KeyPhase::Up, name);
  runtime_->step();
}

const engine::AlertRecord* Harness::open_alert(const std::string& title) const {
  for (const auto& a : runtime_->alerts().open())
    if (a.title == title) return &a;
  return nullptr;
}

std::vector<std::filesystem::path> Harness::photos() const {
  std::vector<std::filesystem::path> out;
  // With the error code, a pictures folder that does not exist yet gives an empty list instead of
  // an exception. The order of the entries is unspecified.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(runtime_->system().pictures_dir, ec)) out.push_back(e.path());
  return out;
}

engine::ObjectPtr Harness::find(const std::string& name) { return engine::find_by_name(runtime_->stage_ptr(), name); }

}  // namespace testing_support
