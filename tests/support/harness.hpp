#pragma once
// Drives the whole game headless for tests: a fresh documents directory, a seeded random source, the
// real resources, and the moves a child makes (tap, drag, back key) on the virtual clock. Without
// start-up it is the one way tests build a headless runtime with an App, to which the tests of single
// services add the globals they need. The audio recorder keeps its log of calls for the tests that
// read it; long runs turn it off, since it grows with every sound.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "engine/system.hpp"
#include "tests/support/temp_dir.hpp"

namespace testing_support {

struct HarnessOptions {
  std::string target = "play";
  int screenWidth = 640, screenHeight = 960;
  std::uint64_t seed = 7;
  bool debug = false;
  bool ads_panel = false;  // with `debug`: the ad library's debug panel above the scenes
  bool simulator = false;
  std::string platform;  // empty: the target's default
  int apiLevel = -1;
  double systemTime = 1'800'000'000;  // seconds; advances with the virtual clock
  std::filesystem::path documents;    // empty: a fresh temporary directory
  std::filesystem::path resources;    // empty: the built resources
  bool start = true;                  // run the start-up sequence
  bool keep_audio_calls = true;       // the audio recorder's log of calls, for tests that read it
  // Has the last word on the engine configuration (a clock of the test's own, say).
  std::function<void(engine::RuntimeConfig&)> configure;
};

class Harness {
 public:
  explicit Harness(HarnessOptions options = {});
  ~Harness();

  // Without start-up: the build settings and `utils`, made as start-up makes them, and nothing else.
  void make_settings_and_utils();

  engine::Runtime& rt() { return *runtime_; }
  app::App& app() { return *app_; }
  const std::filesystem::path& documents() const { return documents_; }

  // Input in content units; each call steps the frames it needs.
  void tap(double x, double y);
  void drag(const std::vector<engine::Point>& path, double ms_per_step = 1000.0 / 60);
  void down(double x, double y);
  void move(double x, double y);
  void up(double x, double y);
  void key(const std::string& name);  // "down" then "up"
  void advance(double ms) { runtime_->advance(ms); }
  void frames(int n);

  engine::ObjectPtr find(const std::string& name);
  std::string scene() { return runtime_->scenes().current_name(); }
  bool answer(int button) { return runtime_->alerts().answer(button); }
  // The open alert with this title, or null.
  const engine::AlertRecord* open_alert(const std::string& title) const;
  // The files in the pictures folder, where photos are saved.
  std::vector<std::filesystem::path> photos() const;
  bool screenshot(const std::filesystem::path& file) { return runtime_->screenshot(file); }
  // Moves the system clock (seconds) without running frames.
  void shift_system_time(double seconds) { time_offset_ += seconds; }

 private:
  HarnessOptions options_;
  std::unique_ptr<TempDir> temp_;
  std::filesystem::path documents_;
  double base_time_ = 0, time_offset_ = 0;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<app::App> app_;
};

}  // namespace testing_support
