#include "game/choose_menu.hpp"

#include <string_view>

#include "app/globals.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "engine/timers.hpp"
#include "game/scenes.hpp"
#include "game/screen_edges.hpp"
#include "game/ui_button.hpp"

namespace game {
namespace {

constexpr const char* kPictures = "images/izbira/";
constexpr double kMargin = 35;
constexpr double kScale = 0.9;
constexpr double kDimmed = 0.12;  // the overlay's alpha while a character is chosen

// Slot i (1 to 4): x from the centre and y from the mid-line; 1 and 2 form the upper row.
struct Slot {
  double dx, dy;
};
constexpr Slot kSlots[4] = {{-72, -85}, {72, -85}, {-72, 100}, {72, 100}};

std::string numbered(const char* name, int index) { return name + std::to_string(index); }

// The display object of a root item; null when its picture was missing and it was never added.
engine::DisplayObject* shown_object(const app::SceneObject& root, std::string_view name) {
  const app::Item* item = root.item(name);
  return item ? item->display.get() : nullptr;
}

void set_visible(const app::SceneObject& root, std::string_view name, bool visible) {
  if (engine::DisplayObject* object = shown_object(root, name)) object->isVisible = visible;
}

}  // namespace

void ChooseMenu::create() {
  engine::Runtime& rt = app_.rt;
  const ScreenEdges edges = screen_edges(rt.screen());

  if (root) root->destroy();
  root = app::lib_object::new_object(app_);
  view->insert(1, root->group);
  selected = 0;
  leaving_ = false;
  auto back_group = root->add_layer("back_group");
  root->add_layer("pics_back");
  auto overlay_group = root->add_layer("overlay_group");
  root->add_layer("pics_front");
  auto interface = root->add_layer("interface_group");

  const double button_y = app_.utils->calcY(kMargin + 10);
  // Both act on every end of a press on them.
  add_ui_button(rt, *root, *interface,
                {.name = "next_button", .image = "images/UI/button_next1.png", .pressed = "images/UI/button_next2.png",
                 .width = 47, .height = 42, .x = edges.right - kMargin, .y = button_y,
                 .action = [this] { leave("game"); }, .acts = ButtonActs::on_any_end})
      ->isVisible = false;
  add_ui_button(rt, *root, *interface,
                {.name = "home_button", .image = "images/UI/button_home1.png", .pressed = "images/UI/button_home2.png",
                 .width = 49, .height = 49, .x = edges.left + kMargin, .y = button_y,
                 .action = [this] { leave("menu"); }, .acts = ButtonActs::on_any_end});

  app::ImageDef bg;
  bg.image = kSalonBackground;
  bg.width = 360;
  bg.height = 570;
  bg.x = edges.centerX;
  bg.y = edges.centerY;
  root->add_item("background", root->add_image(bg, back_group.get()));

  // Halfway between the buttons and the bottom edge: it stays put as taller screens grow at both ends.
  const double mid_line = (button_y + edges.bottom) / 2;
  for (int i = 1; i <= 4; ++i) {
    root->add_group(numbered("character_group_", i), "pics_back");
    add_character(i, edges.centerX + kSlots[i - 1].dx, mid_line + kSlots[i - 1].dy);
  }

  auto overlay = rt.newRect(overlay_group.get(), edges.centerX, edges.centerY, 360, 570);
  overlay->setFillColor(0, 0, 0);
  overlay->alpha = 0;
  overlay->isVisible = false;
  root->add_item("overlay", overlay);
}

void ChooseMenu::add_character(int index, double x, double y) {
  engine::Group* group = root->groups.at(numbered("character_group_", index))->as_group().get();
  const auto image = [&](const std::string& item_name, const std::string& file, double w, double h, double iy) {
    app::ImageDef d;
    d.image = kPictures + file;
    d.width = w;
    d.height = h;
    d.x = x;
    d.y = iy;
    d.scale = kScale;
    return root->add_item(item_name, root->add_image(d, group));
  };
  // A missing picture leaves its part out: without its own picture a character cannot be chosen.
  auto character = image(numbered("character_", index), "c" + std::to_string(index) + "_selection.png", 145, 178, y);
  image(numbered("lamp_shadow_", index), "lamp_shadow.png", 121, 189, y - 10);
  image(numbered("lamp_light_", index), "lamp_light.png", 121, 189, y - 10);
  set_visible(*root, numbered("lamp_light_", index), false);
  image(numbered("lamp_", index), "lamp.png", 121, 189, y - 10);
  if (character)
    character->display->addTouchListener(
        [this, index](engine::TouchEvent& event) { return touch_character(index, event); });
}

void ChooseMenu::light(int index, bool on) {
  set_visible(*root, numbered("lamp_light_", index), on);
  set_visible(*root, numbered("lamp_shadow_", index), !on);
  // The chosen one stands in front of the dimmed stage; the others behind it.
  root->layers.at(on ? "pics_front" : "pics_back")
      ->as_group()
      ->insert(root->groups.at(numbered("character_group_", index))->display);
}

bool ChooseMenu::touch_character(int index, const engine::TouchEvent& event) {
  if (event.phase != engine::TouchPhase::Began) return true;
  if (index == selected) {
    // The character stops listening, so further touches during the fade do nothing.
    if (engine::DisplayObject* character = shown_object(*root, numbered("character_", index)))
      character->removeTouchListeners();
    leave("game");
    return true;
  }
  app_.sounds->play_sound("light");
  if (selected != 0) light(selected, false);
  selected = index;
  light(index, true);
  set_visible(*root, "next_button", true);
  app_.choosen_character_id = index;
  app_.rt.scenes().prefetch("game");  // the salon is likely next

  app::Item* overlay = root->item("overlay");
  if (!overlay->display->isVisible) {
    overlay->display->isVisible = true;
    engine::TweenTo to;
    to.alpha = kDimmed;
    engine::TweenOptions o;
    o.time = 300;
    overlay->set_transition(engine::own(app_.rt.transitions(), app_.rt.transitions().to(overlay->display, to, o)));
  }
  return true;
}

void ChooseMenu::leave(const std::string& scene) {
  if (leaving_) return;
  leaving_ = true;
  app_.sounds->play_sound("button_sound");
  app_.rt.scenes().goto_scene(scene, app_.effect_next, app_.effect_time);
}

void ChooseMenu::show(engine::Phase phase) {
  if (phase == engine::Phase::Did) app_.utils->logScreen(app_.rt.scenes().current_name());
}

void ChooseMenu::hide(engine::Phase phase) {
  if (phase == engine::Phase::Did) app_.rt.scenes().remove_scene(name);
}

void ChooseMenu::destroy() {
  if (root) root->destroy();
  root.reset();
}

}  // namespace game
