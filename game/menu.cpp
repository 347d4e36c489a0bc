#include "game/menu.hpp"

#include "app/globals.hpp"
#include "app/parental_gate.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/toggle.hpp"
#include "app/ui_effects.hpp"
#include "app/utils.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "engine/system.hpp"
#include "engine/timers.hpp"
#include "engine/widgets.hpp"
#include "game/scenes.hpp"
#include "game/screen_edges.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "promo/lib_gdpr_notice.hpp"
#include "promo/promo.hpp"

namespace game {
namespace {

// The standard press: a quick swell, then a settling wobble, about 300 ms in all.
app::ui_effects::BounceParams press_bounce(std::string name = "bounce") {
  app::ui_effects::BounceParams p;
  p.name = std::move(name);
  p.times = {100, 50, 50, 50, 50};
  p.scales = {1.2, 0.9, 1.1, 0.95, 1};
  return p;
}

bool is_partner_edition(const app::App& app) { return app.settings().targetPlatform == "tarvessa"; }

// "1.15" on "play" reads "1.15.p".
std::string version_text(const app::Settings& s) {
  return s.app_version + "." + (s.targetPlatform.empty() ? "" : s.targetPlatform.substr(0, 1));
}

app::ImageDef picture(std::string image, double w, double h, double x, double y, double anchor_y = 0.5) {
  app::ImageDef d;
  d.image = std::move(image);
  d.width = w;
  d.height = h;
  d.x = x;
  d.y = y;
  d.anchor_y = anchor_y;
  return d;
}

}  // namespace

std::string privacy_policy_url(const app::Settings& settings) {
  // The maker's web site, always over https whatever scheme the setting carries.
  std::string host = settings.appURL;
  if (const auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
  while (!host.empty() && host.back() == '/') host.pop_back();
  return "https://" + host + "/privacy-policy.shtml";
}

bool MenuRoot::button_press(app::Item* button) {
  if (!button || !button->display) return false;
  if (!buttons_enabled) return false;
  buttons_enabled = false;
  app_.sounds->buttonSound();

  auto bounce_params = press_bounce("transition");
  std::weak_ptr<Animated> weak_root = weak_from_this();
  const bool to_choice = button->display->name == "button_start";
  if (to_choice) app_.rt.scenes().prefetch("choose_menu");  // decoding while the button bounces
  bounce_params.callback = [this, weak_root, to_choice] {
    if (weak_root.expired()) return;
    if (to_choice) {
      if (app_.lib_ads) app_.lib_ads->show_interstitial("play_button");
      app_.rt.scenes().goto_scene("choose_menu", app_.effect_next, app_.effect_time);
    }
    set_timer(engine::own(app_.rt.timers(), app_.rt.timers().after(300, [this, weak_root](int) {
      if (!weak_root.expired()) buttons_enabled = true;
    })));
  };
  app::ui_effects::bounce(app_, button->shared_from_this(), bounce_params);
  return true;
}

void MenuRoot::button_game_bounce() {
  Item* start = item("button_start");
  if (!start) return;
  app::ui_effects::BounceParams p;
  p.times = {2000, 150, 150, 125, 125, 100};
  p.scales_x = {1, 1.2, 0.9, 1.1, 0.95, 1};
  p.scales_y = {1, 0.9, 1.2, 0.95, 1.1, 1};
  p.loop = true;
  app::ui_effects::bounce(app_, start->shared_from_this(), p);
}

void Menu::create() {
  engine::Runtime& rt = app_.rt;
  const ScreenEdges edges = screen_edges(rt.screen());
  const app::Utils& utils = *app_.utils;

  root = std::make_shared<MenuRoot>(app_);
  view->insert(root->group);
  auto bg = root->add_layer("bg");
  auto interface = root->add_layer("interface");
  root->add_layer("crosspromo");  // the cross-promotion strip goes here

  root->add_item("background",
                 root->add_image(picture(kMenuBackground, 360, 570, edges.centerX, edges.centerY), bg.get()));
  if (!is_partner_edition(app_)) add_privacy_link(*bg);
  const double strip_y = utils.calcYBottom(480);
  root->add_item("crosspromo_bg",
                 root->add_image(picture(kMenuStripBackground, 360, 118, edges.centerX, strip_y, 1), bg.get()));

  // Play. Its press goes through button_press, which looks the button up again: the record may be gone
  // by the time the finger lifts.
  std::weak_ptr<MenuRoot> weak = root;
  engine::ButtonOptions play;
  play.defaultFile = play.overFile = "menu/button_play.png";
  play.width = play.height = 91;
  play.name = "button_start";
  play.onRelease = [weak](engine::ButtonEvent&) {
    if (auto self = weak.lock()) self->button_press(self->item("button_start"));
  };
  auto start = rt.newButton(interface.get(), play);
  start->x = edges.right - 55;
  start->y = strip_y - 165;
  root->add_item("button_start", start);

  // The title logo plays too: an invisible area that lets the touch go on to what lies below.
  auto logo = rt.newRect(interface.get(), edges.centerX - 76, edges.centerY - 148, 165, 80);
  logo->isVisible = false;
  logo->isHitTestable = true;
  logo->addTouchListener([weak](engine::TouchEvent&) {
    if (auto self = weak.lock()) self->button_press(self->item("button_start"));
    return false;
  });
  root->add_item("button_start_logo", logo);

  app::ToggleParams music;
  music.on = "menu/button_sound_11.png";
  music.off = "menu/button_sound_12.png";
  music.onWidth = music.onHeight = music.offWidth = music.offHeight = 53;
  music.state = app_.session.music ? engine::Value(*app_.session.music) : engine::Value();
  app::App& a = app_;
  music.callback = [&a](app::Toggle& toggle) {
    // Each tap restarts the bounce; only the last one completes, so the music follows the final state.
    auto params = press_bounce();
    std::weak_ptr<app::Animated> weak_toggle = toggle.weak_from_this();
    params.callback = [&a, weak_toggle] {
      if (auto t = std::static_pointer_cast<app::Toggle>(weak_toggle.lock())) a.sounds->toggleMusic(t->state);
    };
    app::ui_effects::bounce(a, toggle.shared_from_this(), params);
  };
  auto toggle = app::toggle::new_toggle(app_, music);
  toggle->group->x = edges.left + 30;
  toggle->group->y = strip_y - 140;
  interface->insert(toggle->group);
  root->add_item("button_music", toggle);

  const app::Settings& s = app_.settings();
  auto version = rt.newText(nullptr, version_text(s), edges.left + 2, edges.bottom, "DejaVuSans.ttf", 8);
  version->anchorX = 0;
  version->anchorY = 1;
  root->group->insert(version);  // in front of every layer
  root->add_item("version", version);

  if (!is_partner_edition(app_)) start_crosspromo(*bg);
  if (is_partner_edition(app_)) {
    root->add_item("crosspromo_txt",
                   root->add_image(picture("menu/crosspromotion_bg_2.png", 107, 37, edges.centerX, strip_y - 50),
                                   interface.get()));
  }

  root->buttons_enabled = true;
}

// The strip of the maker's other games in the `crosspromo` layer; a tap goes through the parental gate.
void Menu::start_crosspromo(engine::Group& bg) {
  const ScreenEdges edges = screen_edges(app_.rt.screen());
  auto layer = root->layers.at("crosspromo")->as_group();
  promo::StripParams params;
  params.size_x = 58.5;
  params.size_y = 81;
  params.parent_group = layer;
  params.start_x = 29 + app_.rt.screen().screenOriginX;
  // A copy of the strip's face: the gate may answer after this menu is gone.
  app::App& a = app_;
  params.item_callback = [&a, strip = strip_](const engine::Value& value) {
    app::parental_gate::show_dialog(a, [strip, value]() mutable { strip.openDownloadURL(value); });
  };
  strip_.init(params);
  if (strip_.is_v2()) {
    layer->x = edges.centerX;
    layer->y = edges.bottom - 50;
    return;
  }
  const app::Item* strip_bg = root->item("crosspromo_bg");
  const double bg_y = strip_bg ? strip_bg->display->y : app_.utils->calcYBottom(480);
  root->add_item("crosspromo_txt",
                 root->add_image(picture("menu/firstscreen_download_more.png", 119, 11, edges.centerX, bg_y - 97), &bg));
  layer->y = app_.utils->calcYBottom(453);
}

void Menu::add_privacy_link(engine::Group& layer) {
  const ScreenEdges edges = screen_edges(app_.rt.screen());
  auto privacy = root->add_image(
      picture("menu/privacy.png", 93, 27, edges.centerX, app_.utils->calcYBottom(480) - 108, 1), &layer);
  if (!privacy) return;
  std::weak_ptr<MenuRoot> weak = root;
  privacy->display->addTouchListener([this, weak](engine::TouchEvent& event) {
    auto self = weak.lock();
    if (!self || !self->buttons_enabled) return false;  // passed on to what lies below
    if (event.phase == engine::TouchPhase::Began) open_privacy_prompt();
    return true;
  });
  root->add_item("privacy", privacy);
}

void Menu::open_privacy_prompt() {
  app::App& a = app_;
  app::parental_gate::show_dialog(a, [&a] {
    a.rt.alerts().show("Confirm", "Would you like to visit our Privacy Policy webpage?", {"No", "Yes"},
                       [&a](int index) {
                         if (index == 2) a.rt.system().open_url(privacy_policy_url(a.settings()));
                       });
  });
}

void Menu::show(engine::Phase phase) {
  // The consent notice loads with the first show of a process; later loads do nothing.
  if (phase == engine::Phase::Will) promo::services(app_).lib_gdpr_notice();
  if (phase != engine::Phase::Did || !root) return;
  root->button_game_bounce();
  app_.utils->rateDialog();
  app_.utils->logScreen(app_.rt.scenes().current_name());
}

void Menu::hide(engine::Phase phase) {
  if (phase != engine::Phase::Did) return;
  app_.utils->showRateDialog = true;
  app_.rt.scenes().remove_scene(name);
}

void Menu::destroy() {
  strip_.destroy();  // also on the partner edition, where it never started
  if (root) root->destroy();
  root.reset();
}

}  // namespace game
