/*
 * Builds the salon scene, answers its buttons and takes it apart again. GameScene owns one Salon
 * and hands it the scene's view; build_salon then fills that view with layers, buttons,
 * background, shelf and character, leaving pointers to them in the Salon for the tools to share.
 * Button actions and the storage listener reach back to that Salon, so it has to outlive them.
 * Leaving runs the other way: once the scene is hidden it is removed, and destroy goes through
 * cleanup_salon, which stops sound, particles and bubbles before the root goes.
 */
#include "game/game.hpp"

#include <array>
#include <functional>
#include <string>

#include "app/globals.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/events.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "engine/timers.hpp"
#include "engine/widgets.hpp"
#include "game/build_target.hpp"
#include "game/hair_strand.hpp"
#include "game/lib_character.hpp"
#include "game/scenes.hpp"
#include "game/screen_edges.hpp"
#include "game/showcase.hpp"
#include "game/tool_selection.hpp"
#include "game/ui_button.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace game {

namespace {

// Where each character's strands are layered from, where its face is and where glasses snap, relative
// to the character's position (sort point, face) and to its closed-eyes picture (glasses).
struct CharacterPlaces {
  engine::Point sort;
  double face_x1, face_x2, face_y1, face_y2;
  engine::Point glasses;
};

// Rows stand in the order of the character ids: id 1 reads row 0, id 4 reads row 3.
constexpr std::array<CharacterPlaces, 4> kPlaces{{
    {{-30, -230}, -38, 38, -130, -65, {0.5, -1}},
    {{0, -200}, -36, 36, -140, -65, {0, -2}},
    {{-10, -200}, -38, 38, -140, -65, {0, -1}},
    {{-50, -250}, -38, 38, -135, -65, {0, -5}},
}};

constexpr double kCharacterAboveBottom = 160;
constexpr double kCharacterScale = 0.85;

struct ButtonDef {
  const char* name;
  double width, height;
  const char* image;
  const char* pressed;
  double x, y;
  bool visible;
  std::function<void(Salon&)> action;
};

// A button of the interface layer: it clicks and then runs its action when a press is released. Each
// new button goes under the ones made before it.
void add_button(Salon& salon, std::shared_ptr<engine::PushButton>& slot, const ButtonDef& def) {
  // The click handler outlives this call and keeps this pointer, so the salon has to stay at its
  // address for as long as the button can be pressed.
  Salon* s = &salon;
  slot = add_ui_button(salon.app.rt, *salon.salon_root, *salon.interface_group,
                       {.name = def.name, .image = def.image, .pressed = def.pressed, .width = def.width,
                        .height = def.height, .x = def.x, .y = def.y, .action = [s, action = def.action] {
                          // The sound comes before the action, which may already leave the scene.
                          if (s->app.sounds) s->app.sounds->play_sound("button_sound");
                          action(*s);
                        }});
  slot->isVisible = def.visible;
}

std::string expression_of(bool first, const char* a, const char* b) { return first ? a : b; }

}  // namespace

// The order matters: the layers must exist before anything is put on them, the touch surface
// before the character whose eyes listen to it, and the sort point before the strands are layered.
void build_salon(Salon& salon) {
  app::App& app = salon.app;
  engine::Runtime& rt = app.rt;
  // On a rebuild the old root goes first; the lists and the shelf pointer below live in the Salon
  // itself, so they are emptied by hand.
  if (salon.salon_root) salon.salon_root->destroy();
  salon.salon_root = app::lib_object::new_object(app);
  app::SceneObject& root = *salon.salon_root;
  salon.view->insert(1, root.group);

  salon.bubble_list.clear();
  salon.drop_positions.clear();
  salon.windows = is_windows(app);
  salon.navigator.reset();

  salon.back_group = root.add_layer("back_group");
  salon.character_group = root.add_layer("character_group");
  salon.effects_group = root.add_layer("effects_group");
  salon.navigator_group = root.add_layer("navigator_group");
  salon.interface_group = root.add_layer("interface_group");

  const ScreenEdges e = screen_edges(rt.screen());
  const double top = app.utils->calcY(button_margin + 10);
  add_button(salon, salon.next_button,
             {"next_button", 47, 42, "images/UI/button_next1.png", "images/UI/button_next2.png",
              e.right - button_margin, top, true, [](Salon& s) { switch_view(s, true); }});
  add_button(salon, salon.back_button,
             {"back_button", 47, 42, "images/UI/button_back1.png", "images/UI/button_back2.png",
              e.left + button_margin, e.bottom - button_margin, false, [](Salon& s) { switch_view(s, false); }});
  add_button(salon, salon.home_button,
             {"home_button", 49, 49, "images/UI/button_home1.png", "images/UI/button_home2.png",
              e.left + button_margin, top, true, [](Salon& s) {
                if (s.app.lib_ads) s.app.lib_ads->show_interstitial("home_button");
                s.app.rt.scenes().goto_scene("menu", s.app.effect_next, s.app.effect_time);
              }});
  // On "windows" this button has the same place as next_button. It starts hidden while next_button
  // starts visible, so the two don't cover each other at first.
  add_button(salon, salon.photo_button,
             {"photo_button", 49, 49, "images/UI/button_photo1.png", "images/UI/button_photo1.png",
              e.right - button_margin, salon.windows ? top : e.bottom - button_margin, false,
              [](Salon& s) { take_photo(s); }});

  salon.current_scene = build_salon_background(salon);
  root.add_item("current_scene", salon.current_scene);

  salon.navigator = build_shelf(salon);
  root.add_item("navigator", salon.navigator);

  const int id = app.choosen_character_id;

  // Sees every touch first and claims none, so the touch goes on to what lies under the finger.
  const auto& scr = rt.screen();
  // Its parent is the stage, not the root's group, which puts it in front of the salon's layers.
  // Being an item of the root ties it to the salon all the same.
  salon.eyes_rect =
      rt.newRect(&rt.stage(), scr.contentCenterX, scr.contentCenterY, scr.actualContentWidth, scr.actualContentHeight);
  salon.eyes_rect->isVisible = false;
  // Keeps touches coming to the rectangle although it is not drawn.
  salon.eyes_rect->isHitTestable = true;
  root.add_item("eyes_rect", salon.eyes_rect);

  salon.character = lib_character::new_character(app, {id, salon.eyes_rect});
  const double cx = e.centerX, cy = e.bottom - kCharacterAboveBottom;
  salon.character_group->x = cx;
  salon.character_group->y = cy;
  salon.character_group->xScale = salon.character_group->yScale = kCharacterScale;
  // The scene then stays with its background, shelf and buttons; everything below needs the
  // character.
  if (!salon.character) return;  // only ids 1 to 4 have a character
  Character& character = *salon.character;
  salon.character_group->insert(character.group);
  root.add_item("character", salon.character);

  // The return above also guards this index: an id of 0 or 5 would read outside the four rows.
  const CharacterPlaces& places = kPlaces[id - 1];
  // These offsets are screen distances and are not multiplied by kCharacterScale. With cx 160 and
  // a bottom edge of 480, cy is 320, so character 2 gets the sort point (160, 120) and a face from
  // x 124 to 196 and y 180 to 255.
  salon.sort_point = {cx + places.sort.x, cy + places.sort.y};
  salon.face_rect = FaceRect{cx + places.face_x1, cx + places.face_x2, cy + places.face_y1, cy + places.face_y2};
  if (auto blink = character.item_object("eyes_blink"))
    salon.glasses_point = {blink->x + places.glasses.x, blink->y + places.glasses.y};

  choose_expressions(salon, id);

  // Bubble groups are placed at the touch's screen coordinates and move with the head.
  salon.bubble_group = rt.newGroup(character.head.get());
  // The shift cancels a typical touch position: with centerX 160 and bottom 480 the group sits at
  // (-160, -360), so a bubble placed at (160, 360) lands on the head's origin.
  salon.bubble_group->x = -e.centerX;
  salon.bubble_group->y = -0.75 * e.bottom;

  layer_by_nearness(character, salon.sort_point, true);
}

// Needs back_group. The pictures stack in the order of the calls, and one that fails to load is
// left out without stopping the rest.
app::SceneObjectPtr build_salon_background(Salon& salon) {
  engine::Runtime& rt = salon.app.rt;
  const ScreenEdges e = screen_edges(rt.screen());
  auto scene = app::lib_object::new_object(salon.app);
  salon.back_group->insert(scene->group);
  const auto image = [&](const char* name, const char* file, double w, double h, double x, double y) {
    auto picture = rt.newImageRect(scene->group.get(), file, w, h);
    if (!picture) return picture;
    picture->x = x;
    picture->y = y;
    scene->add_item(name, picture);
    return picture;
  };
  image("background", kSalonBackground, 360, 570, e.centerX, e.centerY);
  image("back_overlay", kSalonOverlay, 360, 570, e.centerX, e.centerY);
  auto light = image("bg_light", kSalonLight, 335, 563, e.centerX, e.centerY);
  image("chair", kSalonChair, 252, 185, e.centerX, e.bottom - 114);

  if (light) {
    // The light comes on a moment after the salon opens.
    light->alpha = 0;
    // The scene's own timer table holds the callback, so a shared pointer in it would keep the
    // scene alive through itself.
    std::weak_ptr<app::Animated> weak = scene;
    scene->timers["bg_light"] = rt.timers().after(1500, [weak, light, &rt](int) {
      auto self = std::static_pointer_cast<app::SceneObject>(weak.lock());
      if (!self) return;
      self->timers.cancel("bg_light");
      engine::TweenTo to;
      to.alpha = 1;
      engine::TweenOptions options;
      options.time = 300;
      // The fade starts at 1500 ms and reaches full light at 1800 ms. Kept in the scene's table,
      // it can be stopped with the scene.
      self->transitions["bg_light"] = rt.transitions().to(light, to, options);
    });
  }
  return scene;
}

// Each reaction is drawn once per build and then stays fixed. draw(3) > 1 holds for two of the
// three values, so the first word is the likelier one.
void choose_expressions(Salon& salon, int id) {
  if (!salon.character) return;
  engine::Runtime& rt = salon.app.rt;
  Character& c = *salon.character;
  const auto draw = [&rt](int hi) { return rt.random_int(1, hi); };

  c.shampoo_expression = expression_of(draw(3) > 1, "happy", "surprise");
  // 1 to 3 give "happy", 4 gives "surprise" and 5 to 10 give "sad".
  const int shower = draw(10);
  c.shower_expression = shower < 4 ? "happy" : shower == 4 ? "surprise" : "sad";
  const bool scissors = draw(3) > 1;
  // The same draw is read the other way round for character 4, who is mostly happy about scissors
  // where the others are mostly sad.
  c.scissors_expression = id == 4 ? expression_of(scissors, "happy", "sad") : expression_of(scissors, "sad", "happy");
  // Only character 4 uses a draw here, so a build for that id takes one random number more than
  // the others.
  c.trimmer_expression = id == 4 ? expression_of(draw(2) == 2, "happy", "sad") : "sad";
  const bool grow = draw(3) > 1;
  c.grow_expression = id == 4 ? expression_of(grow, "surprise", "sad") : expression_of(grow, "surprise", "happy");
  c.change_expression = expression_of(draw(3) > 1, "happy", "surprise");
  c.color_expression = expression_of(draw(3) > 1, "surprise", "happy");
}

Salon::~Salon() {
  // A salon dropped without cleanup_salon (the runtime's end, a test): the handlers on its objects and
  // the named items of its root hold the salon by reference, so its view leaves the display (which
  // drops every touch listener in it) and the items stop. No more than that: the App may be gone.
  if (view) view->removeSelf();
  // cleanup_salon leaves the root null, so after a regular end there is nothing more to stop.
  if (!salon_root) return;
  salon_root->timers.clear();
  salon_root->transitions.clear();
}

// The Salon lives on after this as a member of the scene, so its pointers are cleared too. Hair
// and bubbles go while the character and its head still exist.
void cleanup_salon(Salon& salon) {
  engine::Runtime& rt = salon.app.rt;
  rt.particles().cleanup();
  salon.face_rect.reset();
  if (salon.tool_channel) {
    rt.audio().fade_out(*salon.tool_channel, 200);
    // The channel is forgotten at once, though its sound still takes 200 ms to fade.
    salon.tool_channel.reset();
  }
  if (salon.character) salon.character->remove_hair();
  // erase returns the next entry, so the loop moves on by removing and leaves the map empty.
  for (auto it = salon.bubble_list.begin(); it != salon.bubble_list.end(); it = salon.bubble_list.erase(it)) {
    // Stops the bubble's motion before its display object is taken away.
    it->second->cancel("transition");
    if (it->second->display) it->second->display->removeSelf();
  }
  if (salon.salon_root) salon.salon_root->destroy();
  salon.salon_root.reset();
  salon.navigator.reset();
  salon.character.reset();
  salon.current_scene.reset();
  salon.eyes_rect.reset();
  salon.next_button = salon.back_button = salon.home_button = salon.photo_button = nullptr;
  salon.back_group = salon.character_group = salon.effects_group = salon.navigator_group = salon.interface_group =
      salon.bubble_group = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The scene

GameScene::GameScene(app::App& app) : salon_(app) {}

void GameScene::create() {
  engine::Runtime& rt = salon_.app.rt;
  // build_salon inserts the root into this view, so it has to be set first.
  salon_.view = view;
  rt.particles().start_auto_update();
  build_salon(salon_);
  // The handler uses this scene and its salon. The listener is declared after salon_, so it is
  // destroyed before it even when destroy() has not run.
  permission_listener_ = engine::own(rt.events(), rt.events().add("gotStoragePermissionEvent", [this](const engine::Value& event) {
                                       on_storage_permission(salon_, event);
                                     }));
}

void GameScene::show(engine::Phase phase) {
  if (phase == engine::Phase::Did && salon_.app.utils)
    salon_.app.utils->logScreen(salon_.app.rt.scenes().current_name());
}

void GameScene::hide(engine::Phase phase) {
  // Waiting for Did keeps the salon whole while the change of scene still shows it.
  if (phase == engine::Phase::Did) salon_.app.rt.scenes().remove_scene(name);
}

void GameScene::destroy() {
  cleanup_salon(salon_);
  permission_listener_.reset();
  // cleanup_salon does not touch this timer; left running, a waiting photo could fire on an
  // emptied salon.
  salon_.photo_retry.reset();
}

}  // namespace game
