#pragma once
// Small steps shared by the menu and character-choice tests: where an object sits on the screen, how
// often a sound file was started, and waiting for a scene change to finish.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio.hpp"
#include "engine/scenes.hpp"
#include "tests/support/harness.hpp"

namespace menu_test {

// The centre of an object's content bounds.
inline engine::Point centre(const engine::ObjectPtr& object) {
  const engine::Bounds b = object->contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

inline void tap(testing_support::Harness& h, const std::string& name) {
  auto object = h.find(name);
  ASSERT_TRUE(object) << name;
  const engine::Point p = centre(object);
  h.tap(p.x, p.y);
}

// Sounds started whose file name is `file` ("button.ogg", "light1.ogg").
inline int plays(testing_support::Harness& h, const std::string& file) {
  int n = 0;
  for (const engine::AudioCall& c : h.rt().audio().calls())
    if (c.op == engine::AudioOp::Play && c.file.filename() == file) ++n;
  return n;
}

// Runs frames until no scene change is under way (and at least `ms`).
inline void settle(testing_support::Harness& h, double ms = 400) {
  h.advance(ms);
  for (int i = 0; i < 120 && h.rt().scenes().changing(); ++i) h.frames(1);
}

inline void write_file(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

}  // namespace menu_test
