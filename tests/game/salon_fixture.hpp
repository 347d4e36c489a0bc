#pragma once
// The whole game headless, opened straight into the salon with a chosen character.
#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "game/game.hpp"
#include "game/items.hpp"
#include "game/lib_character.hpp"
#include "tests/support/harness.hpp"

namespace salon_test {

using testing_support::Harness;
using testing_support::HarnessOptions;

class SalonTest : public ::testing::Test {
 protected:
  // Starts the game, lets the menu come in, then goes to the salon and waits out the fade.
  void enter(int id = 4, HarnessOptions options = {}) {
    h = std::make_unique<Harness>(options);
    h->advance(400);
    go_to_salon(id);
  }
  void go_to_salon(int id) {
    h->app().choosen_character_id = id;
    h->rt().scenes().goto_scene("game");
    h->advance(400);
    ASSERT_EQ(h->scene(), "game");
  }

  game::GameScene* scene() { return dynamic_cast<game::GameScene*>(h->rt().scenes().find("game")); }
  game::Salon& salon() { return scene()->salon(); }
  game::Navigator& nav() { return *salon().navigator; }
  game::Slot& slot(int count) { return *nav().slot(count); }
  game::Character& character() { return *salon().character; }

  // The slot's position on screen, as it is now.
  engine::Point on_screen(const game::Slot& s) { return s.display->localToContent(0, 0); }

  std::unique_ptr<Harness> h;
};

}  // namespace salon_test
