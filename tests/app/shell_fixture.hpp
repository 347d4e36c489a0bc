#pragma once
// A headless runtime and an App with the shared services, over a small resource folder of generated
// pictures and sounds in a temporary directory, with the log captured.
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
#include "tests/support/pictures.hpp"

namespace shell_test {

namespace fs = std::filesystem;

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
  explicit ShellTest(bool debug = true) : harness_(prepare(debug)) {
    rt().set_log_sink([this](const std::string& line) { log_.push_back(line); });
    harness_.make_settings_and_utils();
    app().session.sound = true;
    app().session.music = true;
    app().sounds = std::make_unique<app::Sounds>(app());
    log_.clear();
  }

  engine::Runtime& rt() { return harness_.rt(); }
  app::App& app() { return harness_.app(); }
  const fs::path& res() const { return res_; }

  void frames(int n) { harness_.frames(n); }

  // True when a log line ends with `tail` (debug lines carry a time stamp in front).
  bool logged(const std::string& tail) const {
    return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) { return line.ends_with(tail); });
  }
  std::vector<std::string>& log_lines() { return log_; }

 private:
  // Writes the resource folder, then says how to build the game over it.
  testing_support::HarnessOptions prepare(bool debug) {
    res_ = temp_.path() / "res";
    const struct {
      const char* file;
      int w, h;
    } pictures[] = {
        {"menu/crosspromotion_dot.png", 16, 16}, {"images/pic.png", 40, 20}, {"images/sheet.png", 60, 20},
        {"menu/on.png", 53, 53},                 {"menu/off.png", 53, 53},
    };
    for (const auto& p : pictures)
      EXPECT_TRUE(testing_support::write_png(res_ / p.file, p.w, p.h, {200, 100, 50, 255})) << p.file;
    write_wav(res_ / "sounds/shower.wav", 500);  // "shower": a fixed-name effect at volume 0.8
    write_wav(res_ / "sounds/shaver.wav", 200);
    fs::create_directories(res_ / "sprites");
    fs::create_directories(res_ / "fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", res_ / "fonts/DejaVuSans.ttf");

    testing_support::HarnessOptions o;
    o.screenWidth = 320;
    o.screenHeight = 480;
    o.seed = 1;
    o.debug = debug;
    o.documents = temp_.path() / "docs";
    o.resources = res_;
    o.start = false;
    return o;
  }

  testing_support::TempDir temp_;
  fs::path res_;
  std::vector<std::string> log_;
  testing_support::Harness harness_;
};

}  // namespace shell_test
