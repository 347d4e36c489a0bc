#pragma once
// A headless runtime and an App with the shared services, over a small resource folder of generated
// pictures and sounds in a temporary directory, with the log captured.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/runtime.hpp"
#include "tests/support/harness.hpp"

namespace shell_test {

namespace fs = std::filesystem;

inline void write_png(const fs::path& file, int w, int h) {
  fs::create_directories(file.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurface(0, w, h, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 100, 50, 255));
  ASSERT_EQ(IMG_SavePNG(s, file.string().c_str()), 0);
  SDL_FreeSurface(s);
}

// A silent 16-bit mono PCM file of `ms` milliseconds.
inline void write_wav(const fs::path& file, int ms) {
  fs::create_directories(file.parent_path());
  const std::uint32_t rate = 22050, samples = rate * ms / 1000, data = samples * 2;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(data);
  const std::vector<char> zeros(data, 0);
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

class ShellTest : public ::testing::Test {
 protected:
  explicit ShellTest(bool debug = true) {
    res_ = temp_.path() / "res";
    write_png(res_ / "menu/crosspromotion_dot.png", 16, 16);
    write_png(res_ / "images/pic.png", 40, 20);
    write_png(res_ / "images/sheet.png", 60, 20);
    write_png(res_ / "menu/on.png", 53, 53);
    write_png(res_ / "menu/off.png", 53, 53);
    write_wav(res_ / "sounds/shower.wav", 500);  // "shower": a fixed-name effect at volume 0.8
    write_wav(res_ / "sounds/shaver.wav", 200);
    fs::create_directories(res_ / "sprites");
    fs::create_directories(res_ / "fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", res_ / "fonts/DejaVuSans.ttf");
    fs::create_directories(temp_.path() / "docs");

    engine::RuntimeConfig c;
    c.headless = true;
    c.screenWidth = 320;
    c.screenHeight = 480;
    c.resourceDir = res_;
    c.documentsDir = temp_.path() / "docs";
    c.temporaryDir = temp_.path();
    c.picturesDir = temp_.path() / "pictures";
    rt_ = std::make_unique<engine::Runtime>(c);
    rt_->set_log_sink([this](const std::string& line) { log_.push_back(line); });
    app_ = std::make_unique<app::App>(*rt_);
    app_->pimvel_settings =
        std::make_unique<const app::Settings>(app::make_settings("play", "Android", 28, debug));
    app_->session.sound = true;
    app_->session.music = true;
    app_->utils = std::make_unique<app::Utils>(*app_);
    app_->sounds = std::make_unique<app::Sounds>(*app_);
    log_.clear();
  }

  ~ShellTest() override {
    app_.reset();
    rt_.reset();
  }

  engine::Runtime& rt() { return *rt_; }
  app::App& app() { return *app_; }
  const fs::path& res() const { return res_; }

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt_->step();
  }

  // True when a log line ends with `tail` (debug lines carry a time stamp in front).
  bool logged(const std::string& tail) const {
    return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) { return line.ends_with(tail); });
  }
  std::vector<std::string>& log_lines() { return log_; }

 private:
  testing_support::TempDir temp_;
  fs::path res_;
  std::vector<std::string> log_;
  std::unique_ptr<engine::Runtime> rt_;
  std::unique_ptr<app::App> app_;
};

}  // namespace shell_test
