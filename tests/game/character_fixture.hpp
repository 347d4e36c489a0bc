#pragma once
// Characters built straight into a test group on the stage of a headless game, placed the way the
// salon places them (screen centre, visible bottom - 160, scale 0.85).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/runtime.hpp"
#include "game/lib_character.hpp"
#include "tests/support/harness.hpp"

namespace character_test {

// Harness options for a game of the given target, started or not.
inline testing_support::HarnessOptions game_options(const char* target, bool start = true) {
  testing_support::HarnessOptions o;
  o.target = target;
  o.start = start;
  return o;
}

class CharacterTest : public ::testing::Test {
 protected:
  explicit CharacterTest(testing_support::HarnessOptions options = game_options("play")) : harness_(options) {
    stage_group_ = rt().newGroup(&rt().stage());
    stage_group_->x = 160;
    stage_group_->y = 480 - 160;
    stage_group_->xScale = stage_group_->yScale = 0.85;
  }

  engine::Runtime& rt() { return harness_.rt(); }
  app::App& app() { return harness_.app(); }
  testing_support::Harness& harness() { return harness_; }
  engine::Group& character_group() { return *stage_group_; }

  game::CharacterPtr make_character(int id, engine::ObjectPtr eyes_target = nullptr) {
    auto c = game::lib_character::new_character(app(), {id, std::move(eyes_target)});
    if (c) stage_group_->insert(c->group);
    return c;
  }

 private:
  testing_support::Harness harness_;
  std::shared_ptr<engine::Group> stage_group_;
};

}  // namespace character_test
