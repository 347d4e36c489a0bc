#include "app/main.hpp"

#include "app/globals.hpp"
#include "app/lib_overlay.hpp"
#include "app/log.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/events.hpp"
#include "engine/particles.hpp"
#include "engine/scenes.hpp"
#include "game/scenes.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "native/plugins.hpp"
#include "native/status_bar.hpp"
#include "promo/promo.hpp"

namespace app {

std::string start_banner(const App& app) {
  const Settings& s = app.settings();
  const std::string first = s.targetPlatform.empty() ? "" : s.targetPlatform.substr(0, 1);
  return "Xxxxxxxxxxxxx " + s.appName + " " + s.app_version + "." + first + " - " + app.rt.device().build +
         " xxxxxxxxxxxxxX";
}

void main(App& app, const StartOptions& options) {
  engine::Runtime& rt = app.rt;
  native::hide_status_bar(rt);
  app.pimvel_settings = std::make_unique<const Settings>(
      make_settings(options.targetPlatform, rt.device().platform, rt.device().apiLevel, options.debug));
  // Anchors are native to our display objects, so the reference-point layer has nothing to load.
  rt.log(start_banner(app));

  app.utils = std::make_unique<Utils>(app);
  // The particle library belongs to the runtime; from here on it moves its particles every frame.
  rt.particles().start_auto_update();
  app.utils->handleErrors();
  // From here on an error goes to the handler just installed, as it would from any callback.
  rt.guard("main", [&app, &rt, &options] {
    app.utils->load_session();
    if (app.settings().debug) app.utils->print_r(app.utils->session_value());
    if (is_true(app.settings().showAds)) {
      app.utils->init_google_analytics();
      app.utils->init_firebase_analytics();
    }

    if (!app.plugins)
      app.plugins = std::make_unique<native::Plugins>(rt, app.settings().targetPlatform, rt.device(),
                                                      native::PluginConfig::defaults());
    // On Android the native side provides the maker's library as the global `pimvelLib`.
    app.pimvelLib.library = app.plugins->pimvelLib();
    // Loading the manager arms its own start 5 s from now.
    app.lib_ads = std::make_unique<ads::lib_ads_v2>(app);
    // The consent notice hides the banner while it is up.
    promo::BannerControl& banner = promo::services(app).banner;
    banner.hide_banner = [&app] {
      if (app.lib_ads) app.lib_ads->hide_banner();
    };
    banner.show_banner = [&app] {
      if (app.lib_ads) app.lib_ads->show_banner();
    };

    app.sounds = std::make_unique<Sounds>(app);
    app.sounds->bgMusic("bg_music", 0.4);

    app.suffix = app.utils->getSuffix().suffix;

    game::register_scenes(app);
    load_lib_overlay(app);
    if (options.ads_panel && app.settings().debug) {
      const engine::Screen& screen = rt.screen();
      rt.stage().insert(app.lib_ads->test(screen.screenOriginX, screen.screenOriginY));
    }

    app.effect_next = engine::SceneEffect::Fade;
    app.effect_time = 300;
    rt.scenes().goto_scene("menu", app.effect_next, app.effect_time);

    rt.input().addKeyListener([&app](const engine::KeyEvent& e) { return on_key(app, e).value_or(false); });
  });
}

std::optional<bool> on_key(App& app, const engine::KeyEvent& event) {
  if (app.KEY_EVENT_BLOCKED) {
    if (debug_enabled(app)) app.rt.log("MAIN: KEY_EVENT_BLOCKED");
    return std::nullopt;
  }
  const auto& device = app.rt.device();
  const bool back = (event.keyName == "back" && (device.platform == "Android" || device.platform == "WinPhone")) ||
                    (device.environment == "simulator" && event.keyName == "q");
  if (!back) return false;

  if (event.phase == engine::KeyPhase::Down) {
    auto& scenes = app.rt.scenes();
    engine::Scene* current = scenes.current();
    if (app.utils && app.utils->loading_img) {
      // The loading text is up: the back key waits for it.
    } else if (current && current->has_back_handler()) {
      current->onBackButtonPressed();
    } else if (scenes.current_name() != "menu") {
      scenes.goto_scene("menu", app.effect_next, app.effect_time);
    }
  }
  return true;
}

}  // namespace app
