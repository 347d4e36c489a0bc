#include "game/scenes.hpp"

#include "app/globals.hpp"

namespace game {

namespace {

// A plain scene that shows one background picture centred on the content; the real menu, choice and
// salon scenes replace it.
class PlainScene : public engine::Scene {
 public:
  PlainScene(app::App& app, const char* background) : app_(app), background_(background) {}
  void create() override {
    const auto& s = app_.rt.screen();
    app_.rt.newImageRect(view.get(), background_, 360, 570);
    if (view->numChildren() > 0) {
      view->child(1)->x = s.contentCenterX;
      view->child(1)->y = s.contentCenterY;
    }
  }
  void hide(engine::Phase phase) override {
    if (phase == engine::Phase::Did) app_.rt.scenes().remove_scene(name);
  }

 private:
  app::App& app_;
  const char* background_;
};

}  // namespace

void register_scenes(app::App& app) {
  auto& scenes = app.rt.scenes();
  scenes.register_scene("menu", [&app] { return std::make_unique<PlainScene>(app, "menu/bg.png"); });
  scenes.register_scene("choose_menu", [&app] { return std::make_unique<PlainScene>(app, "images/bg/bg.png"); });
  scenes.register_scene("game", [&app] { return std::make_unique<PlainScene>(app, "images/bg/bg.png"); });
}

}  // namespace game
