#pragma once
// The whole game headless, in the salon with a chosen character, for the salon benchmarks: a fresh
// documents folder, the built resources, start-up, the menu, then the salon.
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/config.hpp"
#include "app/globals.hpp"
#include "app/main.hpp"
#include "engine/runtime.hpp"
#include "game/game.hpp"
#include "game/tool_selection.hpp"

namespace bench_support {

class SalonGame {
 public:
  // `settle_ms`: how long the salon runs before the measuring starts.
  SalonGame(int character, double settle_ms, int screen_width = 720, int screen_height = 1280) {
    namespace fs = std::filesystem;
    documents_ = fs::temp_directory_path() / ("salon-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(documents_);
    engine::RuntimeConfig c;
    app::config::apply(c);
    c.headless = true;
    c.screenWidth = screen_width;
    c.screenHeight = screen_height;
    c.resourceDir = SALON_RESOURCE_DIR;
    c.documentsDir = c.temporaryDir = c.picturesDir = documents_;
    c.device = engine::DeviceProfile::for_target("play");
    c.server = "127.0.0.1:1";  // the ad library's requests stay on this machine (and fail at once)
    runtime_ = std::make_unique<engine::Runtime>(c);
    runtime_->set_log_sink([](const std::string&) {});
    app_ = std::make_unique<app::App>(*runtime_);
    app::main(*app_, app::StartOptions{"play", false});
    runtime_->advance(400);
    app_->choosen_character_id = character;
    runtime_->scenes().goto_scene("game");
    runtime_->advance(settle_ms);
  }
  ~SalonGame() {
    app_.reset();
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(documents_, ec);
  }
  SalonGame(const SalonGame&) = delete;
  SalonGame& operator=(const SalonGame&) = delete;

  engine::Runtime& rt() { return *runtime_; }
  game::Salon& salon() { return dynamic_cast<game::GameScene&>(*runtime_->scenes().find("game")).salon(); }

  // Takes the shelf's tool of that type (a spray by its colour index, 0 for the first).
  void select(const std::string& type, int color = 0) {
    for (const game::SlotPtr& s : salon().navigator->slots)
      if (s->type == type && (color == 0 || s->index == color)) {
        game::select_tool(salon(), *s);
        return;
      }
  }

 private:
  std::filesystem::path documents_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<app::App> app_;
};

}  // namespace bench_support
