#include "game/showcase.hpp"

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "app/globals.hpp"
#include "app/lib_permissions.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "engine/files.hpp"
#include "engine/runtime.hpp"
#include "engine/system.hpp"
#include "engine/timers.hpp"
#include "engine/widgets.hpp"
#include "game/effects.hpp"
#include "game/game.hpp"
#include "game/glasses.hpp"
#include "game/lib_character.hpp"
#include "game/screen_edges.hpp"
#include "game/tool_selection.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "native/mail_form.hpp"

namespace game {

namespace {

namespace fs = std::filesystem;

constexpr double kFadeMs = 500;
constexpr double kStylingScale = 0.85, kStylingAboveBottom = 160;
constexpr double kShowcaseScale = 1, kShowcaseAboveBottom = 130;
constexpr double kEndSmileMs = 5250;
constexpr double kPhotoDelayMs = 200;  // lets the pressed button come up before the buttons go
constexpr double kPhotoDoneMs = 1000;
constexpr double kFlashMs = 800;
constexpr const char* kPhotoTimer = "photo_timer";
constexpr double kMailDelayMs = 200;  // as for a photo
constexpr const char* kMailTimer = "mail_timer";

void play(Salon& salon, const char* sound) {
  if (salon.app.sounds) salon.app.sounds->play_sound(sound);
}

void show(const std::shared_ptr<engine::PushButton>& button, bool visible) {
  if (button) button->isVisible = visible;
}

std::array<std::shared_ptr<engine::PushButton>, 4> all_buttons(const Salon& salon) {
  return {salon.next_button, salon.back_button, salon.home_button, salon.photo_button};
}

// The buttons that a photo takes away while it is made.
std::array<std::shared_ptr<engine::PushButton>, 3> photo_buttons(const Salon& salon) {
  return {salon.photo_button, salon.home_button, salon.back_button};
}

bool photo_button_shown(const Salon& salon) { return salon.app.settings().targetPlatform != "play"; }

// Which of the photo buttons showed before a capture hid them; they come back as they were: in the
// showcase Home, Back and Photo (unless the build has none), but a photo that waited for the storage
// grant may be taken after Back, where only Home shows.
using ShownButtons = std::array<bool, 3>;

ShownButtons hide_photo_buttons(const Salon& salon) {
  const auto buttons = photo_buttons(salon);
  ShownButtons shown{};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    shown[i] = buttons[i] && buttons[i]->isVisible;
    show(buttons[i], false);
  }
  return shown;
}

void restore_photo_buttons(const Salon& salon, const ShownButtons& shown) {
  const auto buttons = photo_buttons(salon);
  for (std::size_t i = 0; i < buttons.size(); ++i) show(buttons[i], shown[i]);
}

// The small logo a picture of the screen carries, at the screen's top left, in front of `parent`'s
// other children.
std::shared_ptr<engine::ImageRect> add_logo(Salon& salon, engine::Group* parent) {
  engine::Runtime& rt = salon.app.rt;
  const engine::Screen& s = rt.screen();
  auto logo = rt.newImageRect(parent, "images/UI/logo_small.png", 112, 50);
  if (logo) {
    logo->anchorX = logo->anchorY = 0;
    logo->x = s.screenOriginX + 5;
    logo->y = s.screenOriginY + 5;
  }
  return logo;
}

// The salon furniture that leaves the screen in the showcase.
void show_furniture(Salon& salon, bool visible) {
  if (salon.navigator_group) salon.navigator_group->isVisible = visible;
  if (!salon.current_scene) return;
  for (const char* name : {"back_overlay", "chair", "bg_light"})
    if (app::Item* item = salon.current_scene->item(name); item && item->display) item->display->isVisible = visible;
}

void place_character(Salon& salon, double scale, double above_bottom) {
  if (!salon.character_group) return;
  salon.character_group->xScale = salon.character_group->yScale = scale;
  salon.character_group->y = screen_edges(salon.app.rt.screen()).bottom - above_bottom;
}

// What changes behind the black.
void at_black(Salon& salon, bool to_showcase) {
  if (to_showcase) {
    if (salon.app.lib_ads) salon.app.lib_ads->show_interstitial("end_scene");
    play(salon, "success");
    show(salon.home_button, true);
    show(salon.back_button, true);
    show(salon.photo_button, photo_button_shown(salon));
    show_furniture(salon, false);
    set_glasses_touchable(salon, false);
    start_emitter(salon, EndShineEmmiter);
    place_character(salon, kShowcaseScale, kShowcaseAboveBottom);
    if (salon.character) {
      salon.character->set_breathe_diff("end");
      salon.character->set_end_expression("happy", kEndSmileMs);
    }
  } else {
    show(salon.home_button, true);
    show(salon.next_button, true);
    show_furniture(salon, true);
    set_glasses_touchable(salon, true);
    place_character(salon, kStylingScale, kStylingAboveBottom);
    if (salon.character) {
      salon.character->set_breathe_diff("hair");
      salon.character->set_character_expression("normal");
    }
  }
}

// Fades the black rectangle to `alpha`; the fade is salon_root's named transition, so it goes with it.
void fade(Salon& salon, const engine::ObjectPtr& rect, double alpha, std::function<void()> then) {
  engine::TweenTo to;
  to.alpha = alpha;
  engine::TweenOptions options;
  options.time = kFadeMs;
  options.onComplete = std::move(then);
  salon.salon_root->transitions["alpha_transition"] = salon.app.rt.transitions().to(rect, to, options);
}

bool photo_running(const Salon& salon) {
  return salon.salon_root->timers.active(kPhotoTimer);
}

void set_photo_buttons_enabled(const Salon& salon, bool enabled) {
  for (const auto& b : photo_buttons(salon))
    if (b) b->setEnabled(enabled);
}

void flash(Salon& salon) {
  engine::Runtime& rt = salon.app.rt;
  auto white = rt.newRect(&rt.stage(), 0, 0, 780, 780);
  white->anchorX = white->anchorY = 0;
  white->x = white->y = -100;
  white->setFillColor(1, 1, 1);
  engine::TweenTo to;
  to.alpha = 0;
  engine::TweenOptions options;
  options.time = kFlashMs;
  options.onComplete = [white] { white->removeSelf(); };
  rt.transitions().to(white, to, options);
}

// The end of a photo: the buttons answer again, after the player has closed the "Success" alert when
// the picture was saved.
void photo_done(Salon& salon, bool saved) {
  salon.salon_root->timers.cancel(kPhotoTimer);
  if (!saved) {
    set_photo_buttons_enabled(salon, true);
    return;
  }
  // The alert may outlive the salon; it holds the buttons only weakly.
  const auto shared = photo_buttons(salon);
  const std::array<std::weak_ptr<engine::PushButton>, 3> buttons{shared[0], shared[1], shared[2]};
  salon.app.rt.alerts().show("Success", salon.app.settings().gallery_save_message, {"OK"}, [buttons](int) {
    for (const auto& weak : buttons)
      if (auto b = weak.lock()) b->setEnabled(true);
  });
}

// "Tressimo 2027-01-15 08.00.00.png", with " (2)" and so on when that name is taken.
fs::path photo_name(const Salon& salon, const fs::path& dir) {
  const std::time_t t = static_cast<std::time_t>(salon.app.rt.system_time());
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
  const std::string base = salon.app.settings().appName + " " + stamp;
  fs::path file = dir / (base + ".png");
  std::error_code ec;
  for (int n = 2; fs::exists(file, ec) && n < 1000; ++n) file = dir / (base + " (" + std::to_string(n) + ").png");
  return file;
}

// Writes the screen as it is drawn now into the photo library under a name of its own; true only
// when the file was written.
bool save_to_photo_library(Salon& salon) {
  const fs::path dir = salon.app.rt.system().pictures_dir;
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return salon.app.rt.screenshot(photo_name(salon, dir));
}

void capture(Salon& salon) {
  engine::Runtime& rt = salon.app.rt;
  app::SceneObject& root = *salon.salon_root;
  root.timers.cancel(kPhotoTimer);
  const ShownButtons shown = hide_photo_buttons(salon);

  bool saved = false;
  if (!salon.windows) {
    auto logo = add_logo(salon, &rt.stage());
    // The banner is hidden just for the capture, keeping whatever hidden state it had.
    if (salon.app.lib_ads) salon.app.lib_ads->hide_banner(false, true);
    saved = save_to_photo_library(salon);
    if (salon.app.lib_ads) salon.app.lib_ads->show_banner(false, true);
    if (logo) logo->removeSelf();
  }
  play(salon, "camera");
  flash(salon);
  restore_photo_buttons(salon, shown);

  Salon* owner = &salon;  // salon_root's timer, cancelled with it
  root.timers[kPhotoTimer] = rt.timers().after(kPhotoDoneMs, [owner, saved](int) { photo_done(*owner, saved); });
}

// The share's second step: the scene with the logo and without the buttons, saved to the temporary
// folder, goes to the e-mail form as its attachment.
void share_by_mail(Salon& salon, const ShownButtons& shown) {
  engine::Runtime& rt = salon.app.rt;
  const app::Settings& settings = salon.app.settings();
  auto logo = add_logo(salon, salon.interface_group.get());
  const auto file = rt.files().path(settings.attachment_filename, engine::Dir::Temporary);
  const bool saved = file && rt.capture_object(*salon.salon_root->group, *file);
  restore_photo_buttons(salon, shown);
  if (logo) logo->removeSelf();
  // Without the picture there is nothing to share: no form with a missing attachment.
  if (saved)
    mail_form(salon.app).show({settings.email_subject, settings.email_message, {{*file, "image"}}});
  else
    rt.log("mail_share: the picture could not be saved to the temporary folder");
  salon.salon_root->timers.cancel(kMailTimer);
}

}  // namespace

native::MailForm& mail_form(app::App& app) {
  if (!app.mail_form) app.mail_form = std::make_unique<native::MailForm>(app.rt);
  return *app.mail_form;
}

void switch_view(Salon& salon, bool to_showcase) {
  if (!salon.salon_root) return;
  engine::Runtime& rt = salon.app.rt;
  app::SceneObject& root = *salon.salon_root;
  for (const auto& b : all_buttons(salon)) {
    if (!b) continue;
    b->setEnabled(false);
    b->isVisible = false;
  }
  if (salon.character) salon.character->release_eyes();
  reset_particles(salon);
  deactivate_tool(salon);
  if (salon.navigator) salon.navigator->reset_tools();

  root.cancel_transition("alpha_transition");
  root.destroy_item("transition_rect");
  const engine::Screen& s = rt.screen();
  auto black = rt.newRect(&rt.stage(), s.contentCenterX, s.contentCenterY, 360, 570);
  black->setFillColor(0, 0, 0);
  black->alpha = 0;
  // In front of everything, it also keeps the shelf and the hair from being touched while the view
  // changes behind it.
  black->isHitTestable = true;
  black->addTouchListener([](engine::TouchEvent&) { return true; });
  root.add_item("transition_rect", black);

  Salon* owner = &salon;  // the fades are salon_root's, cancelled with it
  fade(salon, black, 1, [owner, black, to_showcase] {
    at_black(*owner, to_showcase);
    fade(*owner, black, 0, [owner] {
      owner->salon_root->transitions.cancel("alpha_transition");
      owner->salon_root->destroy_item("transition_rect");
      for (const auto& b : all_buttons(*owner))
        if (b) b->setEnabled(true);
    });
  });
}

void take_photo(Salon& salon) {
  if (!salon.salon_root) return;
  if (!app::is_true(app::lib_permissions::check_storage(salon.app))) return;  // a grant comes back as an event
  if (photo_running(salon)) return;
  set_photo_buttons_enabled(salon, false);
  if (salon.character) salon.character->release_eyes();
  Salon* owner = &salon;  // salon_root's timer, cancelled with it
  salon.salon_root->timers[kPhotoTimer] =
      salon.app.rt.timers().after(kPhotoDelayMs, [owner](int) { capture(*owner); });
}

void mail_share(Salon& salon) {
  if (!salon.salon_root || salon.salon_root->timers.active(kMailTimer)) return;
  const ShownButtons shown = hide_photo_buttons(salon);
  if (salon.character) salon.character->release_eyes();
  Salon* owner = &salon;  // salon_root's timer, cancelled with it
  salon.salon_root->timers[kMailTimer] =
      salon.app.rt.timers().after(kMailDelayMs, [owner, shown](int) { share_by_mail(*owner, shown); });
}

void on_storage_permission(Salon& salon, const engine::Value& event) {
  if (!event.isObject()) return;
  const engine::Value& status = event["status"];
  if (!status.isString() || status.asString() != "approved") return;
  engine::Runtime& rt = salon.app.rt;
  // Owned by the salon: its end cancels the retry.
  Salon* owner = &salon;
  salon.photo_retry = engine::own(rt.timers(), rt.timers().after(0, [owner](int) {
    owner->photo_retry.release();
    take_photo(*owner);
  }));
}

}  // namespace game
