// The scenes' push buttons: where they go, and which ends of a press run their action.
#include "game/ui_button.hpp"

#include <gtest/gtest.h>

#include "app/globals.hpp"
#include "engine/widgets.hpp"
#include "tests/support/harness.hpp"

namespace {

using game::ButtonActs;
using testing_support::Harness;
using testing_support::HarnessOptions;

// Builds a scene by hand, without starting the app: a root object whose group is on the stage, and
// one layer in it to receive the buttons. Tests add buttons through add(), press them with the
// harness's touches and count how often the action ran.
class UiButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    HarnessOptions o;
    o.start = false;
    h = std::make_unique<Harness>(o);
    root = app::lib_object::new_object(h->app());
    h->rt().stage().insert(root->group);
    layer = root->add_layer("interface_group");
  }
  // The action keeps a reference to `runs`, so the counter must outlive any press on the button.
  std::shared_ptr<engine::PushButton> add(const std::string& name, ButtonActs acts, int& runs) {
    return game::add_ui_button(h->rt(), *root, *layer,
                               {.name = name, .image = "images/UI/button_home1.png",
                                .pressed = "images/UI/button_home2.png", .width = 49, .height = 49, .x = 100,
                                .y = 100, .action = [&runs] { ++runs; }, .acts = acts});
  }

  std::unique_ptr<Harness> h;
  app::SceneObjectPtr root;
  std::shared_ptr<engine::Group> layer;
};

TEST_F(UiButtonTest, EachNewButtonGoesUnderTheOnesBeforeAndIsRecordedByName) {
  int runs = 0;
  const auto first = add("first", ButtonActs::on_release, runs);
  const auto second = add("second", ButtonActs::on_release, runs);
  // Adding the second button moved the first from place 1 to 2, so new buttons go in at the back
  // of the layer.
  EXPECT_EQ(layer->index_of(second.get()), 1);  // counted from 1, the back
  EXPECT_EQ(layer->index_of(first.get()), 2);
  ASSERT_TRUE(root->item("second"));
  EXPECT_EQ(root->item("second")->display, second);
  EXPECT_EQ(second->name, "second");
  EXPECT_DOUBLE_EQ(second->x, 100);
  EXPECT_DOUBLE_EQ(second->y, 100);
  const auto normal = std::dynamic_pointer_cast<engine::ImageRect>(second->default_view);
  const auto pressed = std::dynamic_pointer_cast<engine::ImageRect>(second->over_view);
  ASSERT_TRUE(normal);
  ASSERT_TRUE(pressed);
  EXPECT_EQ(normal->image(), "images/UI/button_home1.png");
  EXPECT_EQ(pressed->image(), "images/UI/button_home2.png");
  EXPECT_DOUBLE_EQ(normal->width, 49);
  EXPECT_DOUBLE_EQ(normal->height, 49);
}

TEST_F(UiButtonTest, ActsOnAReleaseOnItOrOnEveryEnd) {
  struct Case {
    const char* what;
    ButtonActs acts;
    // The button is 49 wide, so it spans 75.5 to 124.5: a press ending at 110 is still on it, one
    // ending at 200 is off it.
    double end_x;  // the press begins at the button's centre, 100
    int runs;
  };
  const Case cases[] = {
      {"released on it", ButtonActs::on_release, 110, 1},
      {"slid off", ButtonActs::on_release, 200, 0},
      {"any end, released on it", ButtonActs::on_any_end, 110, 1},
      {"any end, slid off", ButtonActs::on_any_end, 200, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new stage. A button left from the case before would lie above the new one
    // at the same spot and take its press.
    SetUp();
    int runs = 0;
    add("button", c.acts, runs);
    h->down(100, 100);
    // The press alone runs nothing in either mode; only its end can.
    EXPECT_EQ(runs, 0);
    h->move(c.end_x, 100);
    h->up(c.end_x, 100);
    EXPECT_EQ(runs, c.runs);
  }
}

}  // namespace
