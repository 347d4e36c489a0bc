/*
 * Asks a server whether a consent text is due and lays it out as a strip at the top of the screen.
 * init() sends the request unless the marker file exists; on_answer() either saves the marker or
 * passes the parsed fields to show(), which builds the notice. While the strip is up the ad banner
 * is hidden and a frame listener keeps the strip in front, and its `on_destroy` undoes both.
 * Callbacks check a weak pointer or `lifeline_` where their target may be gone.
 */
#include "promo/lib_gdpr_notice.hpp"

#include <algorithm>

#include "app/load_save.hpp"
#include "app/log.hpp"
#include "app/parental_gate.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/runtime.hpp"
#include "promo/crosspromo_entry.hpp"

namespace promo {
namespace {

constexpr const char* kConsentHost = "gdpr.pimvel.example";

// `more_games_app_id`, else the last part of `sku`, else "no_name".
std::string app_name(const app::App& app) {
  const app::Settings& s = app.settings();
  if (!s.more_games_app_id.empty()) return s.more_games_app_id;
  if (!s.sku.empty()) {
    // A `sku` of "com.maker.game" gives "game"; one without a dot is used whole.
    const auto dot = s.sku.rfind('.');
    return dot == std::string::npos ? s.sku : s.sku.substr(dot + 1);
  }
  app::debug_log(app, "LIB_GDPR_NOTICE", "ERROR: NO APP NAME");
  return "no_name";
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The notice

void ConsentNotice::create() {
  engine::Runtime& rt = app_.rt;
  const engine::Screen& screen = rt.screen();
  module_.banner_.hide_banner();
  module_.listen_to_frames(true);

  // The separator passed is two characters, a backslash and the letter n, not a line feed.
  std::vector<std::string> lines = app::my_split(notice.text, "\\n");
  if (lines.empty()) lines.emplace_back();
  const double c = static_cast<double>(lines.size());
  const double h = LibGdprNotice::kLineStep * c + 10;
  // A strip lower than 26 adds the missing height to `p`: a height of 20 gives 16, while 26 or
  // more gives 10. Half of `p` shifts the text lines down.
  const double p = h < 26 ? 10 + (26 - h) : 10;
  // With content 480 wide and screenOriginX at -20 the width is 520, so the strip reaches past the
  // content area to the screen's edges.
  const double w = screen.contentWidth - 2 * screen.screenOriginX;
  strip_height = h;
  group->x = screen.contentCenterX;
  group->y = screen.screenOriginY + notice.y_offset + h / 2;

  auto bg = rt.newRect(group.get(), 0, 0, w, h);
  bg->setFillColor(0, 0, 0, 0.6);
  std::weak_ptr<Animated> weak = weak_from_this();
  bg->addTouchListener([weak](engine::TouchEvent& event) {
    auto self = std::static_pointer_cast<ConsentNotice>(weak.lock());
    if (self && event.phase == engine::TouchPhase::Ended && !self->clicked) self->open_privacy_page();
    return true;
  });
  add_item("bg", bg);

  auto close_button = rt.newImageRect(group.get(), "images/gdpr_notice/cancel.png", 25, 25);
  if (close_button) {
    close_button->x = w / 2 - 13;
    close_button->y = -h / 2 + 13;
    close_button->addTouchListener([weak](engine::TouchEvent& event) {
      auto self = std::static_pointer_cast<ConsentNotice>(weak.lock());
      if (self && event.phase == engine::TouchPhase::Began && !self->clicked) {
        // Set before the fade starts, so that neither a second tap nor the end of this touch on
        // the strip behind acts while the notice is closing.
        self->clicked = true;
        self->close();
      }
      return true;
    });
    add_item("close_button", close_button);
  }

  std::vector<std::shared_ptr<engine::Text>> texts;
  double widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto text = rt.newText(group.get(), lines[i], 0, p / 2 + (static_cast<double>(i) - c / 2) * LibGdprNotice::kLineStep,
                           app::kBoldFont, LibGdprNotice::kTextSize);
    text->setFillColor(1, 1, 1);
    widest = std::max(widest, text->width);
    add_item("text_" + std::to_string(i + 1), text);
    texts.push_back(text);
  }
  // All lines shrink by the same factor so that their sizes stay equal: with w 520 and a widest
  // line of 980 the scale is 490 / 980 = 0.5.
  if (widest > w - 30)
    for (auto& text : texts) text->xScale = text->yScale = (w - 30) / widest;

  group->alpha = 0;
  engine::TweenOptions in;
  in.time = 50;
  in.easing = "inSine";
  LibGdprNotice& module = module_;
  const bool notify = notice.notify;
  in.onComplete = [weak, &module, notify] {
    if (weak.expired()) return;
    if (auto self = weak.lock()) self->cancel("transition");
    if (notify) {
      // With `notify` the marker waits until the server has answered the ping; if that fails, the
      // next init() asks again. Without it, the marker is saved as soon as the strip has faded in.
      module.ping("open", true);
    } else {
      module.save_marker();
    }
  };
  engine::TweenTo shown;
  shown.alpha = 1;
  set_transition(engine::own(rt.transitions(), rt.transitions().to(group, shown, in)));
  // A time of 0 or less leaves the notice up until the user closes it or the scene hides.
  if (notice.close_time > 0) {
    timers["close"] = rt.timers().after(notice.close_time, [weak](int) {
      if (auto self = std::static_pointer_cast<ConsentNotice>(weak.lock())) {
        self->timers.cancel("close");
        self->close();
      }
    });
  }
}

void ConsentNotice::close() {
  // The notice may be closed while it is still fading in; two tweens must not drive the same
  // alpha.
  cancel_transition();
  engine::TweenOptions out;
  out.time = 50;
  out.easing = "outSine";
  std::weak_ptr<Animated> weak = weak_from_this();
  LibGdprNotice& module = module_;
  out.onComplete = [weak, &module] {
    // This strong reference keeps the object alive through destroy(), whose `on_destroy` lets go
    // of the module's own pointer.
    auto self = std::static_pointer_cast<ConsentNotice>(weak.lock());
    if (!self) return;
    self->cancel("transition");
    self->destroy();
    if (module.notice == self) module.notice.reset();
  };
  engine::TweenTo gone;
  gone.alpha = 0;
  set_transition(engine::own(app_.rt.transitions(), app_.rt.transitions().to(group, gone, out)));
}

void ConsentNotice::open_privacy_page() {
  app::App& a = app_;
  // The callbacks below take the app and a copy of the address, not the notice, which its timer
  // may close while a dialog is still open.
  const std::string address = notice.privacy_address;
  app::parental_gate::show_dialog(a, [&a, address] {
    a.rt.alerts().show("Confirm", "Would you like to visit our Privacy Policy webpage?", {"No", "Yes"},
                       [&a, address](int index) {
                         if (index == 2) a.rt.system().open_url(address);
                       });
  });
}

// ---------------------------------------------------------------------------------------------------
// The module

LibGdprNotice::LibGdprNotice(app::App& app, const BannerControl& banner) : app_(app), banner_(banner) {
  const app::Settings& s = app.settings();
  const std::string fv = app::is_true(s.showAds) ? "0" : "1";
  // ping() appends "&action=" to this same address, so it has to end inside its query part.
  config_url_ = request_scheme(s) + kConsentHost + "/get_gdpr_config.php?store=" + query_value(s.targetPlatform) +
                "&app=" + query_value(app_name(app)) + "&bid=" + query_value(app.rt.device().bundleId) + "&fv=" + fv;
  default_pp_ = "https://" + web_host(s) + "/privacy-policy.shtml";
}

LibGdprNotice::~LibGdprNotice() {
  listen_to_frames(false);
  if (notice) {
    notice->on_destroy = nullptr;  // the game is ending: no banner calls, no pings
    notice->destroy();
  }
}

void LibGdprNotice::debug(const std::string& message) const { app::debug_log(app_, "LIB_GDPR_NOTICE", message); }

void LibGdprNotice::init() {
  active_ = true;
  if (!app_.utils->fileExists(kMarkerFile)) {
    request_ = engine::NetRequest(app_.rt.net(), app_.rt.net().get(config_url_, [this](const engine::NetAnswer& a) {
      on_answer(a);
    }));
  }
  if (engine::Scene* scene = app_.rt.scenes().current()) {
    // The listener stays in the scene's list and may be called after this module is gone; the weak
    // token tells it so.
    std::weak_ptr<int> alive = lifeline_;
    scene->hide_listeners.push_back([this, alive](engine::Phase phase) {
      if (phase == engine::Phase::Will && !alive.expired()) destroy();
    });
  } else {
    debug("ERROR NO SCENE");
  }
}

// Pings are left running, so the "close" ping that `on_destroy` may send from here still goes out.
void LibGdprNotice::destroy() {
  active_ = false;
  request_.reset();
  // Moving the pointer to a local keeps the notice alive until its destroy() returns and leaves
  // the member already empty for `on_destroy`.
  if (auto shown = std::move(notice)) shown->destroy();
  listen_to_frames(false);
}

void LibGdprNotice::enterFrame() {
  if (notice && notice->group) notice->group->toFront();
}

// Numbers that are missing or cannot be converted become 0, which means no timed close, no offset
// and no pings.
NoticeParams notice_params(const engine::Value& answer, const std::string& default_privacy) {
  NoticeParams params;
  params.text = engine::to_text(answer["t"]);
  params.close_time = engine::to_number(answer["ttc"]).value_or(0);
  params.y_offset = engine::to_number(answer["y"]).value_or(0);
  const engine::Value& pp = answer["pp"];
  // Only a web address opens from the notice; anything else leads to our own privacy page.
  params.privacy_address = pp.isString() && is_http_url(pp.asString()) ? pp.asString() : default_privacy;
  params.notify = engine::to_number(answer["n"]).value_or(0) > 0;
  return params;
}

void LibGdprNotice::listen_to_frames(bool on) {
  // The old listener goes first, so repeated calls with true leave one listener, not several.
  frame_listener_.reset();
  if (on) frame_listener_ = engine::own(app_.rt, app_.rt.addFrameListener([this](double) { enterFrame(); }));
}

void LibGdprNotice::on_answer(const engine::NetAnswer& answer) {
  request_.release();
  if (!active_) {
    debug("Not initialized on callback");
    return;
  }
  if (answer.transport_error) return;
  const auto body = engine::json_decode(answer.body);
  if (!body || !body->isObject()) return;
  const engine::Value& t = (*body)["t"];
  // Without a text there is nothing to tell: nothing shows and nothing is saved, so the next start asks again.
  if (!t.isString()) return;
  // The answer "e" shows nothing but saves the marker, so init() stops asking while that file
  // exists.
  if (t.asString() == "e") {
    save_marker();
    return;
  }
  show(notice_params(*body, default_pp_));
}

void LibGdprNotice::show(NoticeParams params) {
  // The old notice has to go before the new one is created: its `on_destroy` shows the banner and
  // stops the frame listener, which would otherwise undo what create() sets up.
  if (auto old = notice) old->destroy();
  auto made = std::make_shared<ConsentNotice>(app_, *this, std::move(params));
  notice = made;
  const bool notify = made->notice.notify;
  std::weak_ptr<int> alive = lifeline_;
  made->on_destroy = [this, alive, notify](app::SceneObject& self) {
    if (alive.expired()) return;
    listen_to_frames(false);
    banner_.show_banner();
    if (notify) ping("close", false);
    // Compared by identity, so that a dying notice does not clear the pointer to a newer one.
    if (notice.get() == &self) notice.reset();
  };
  app_.rt.stage().insert(made->group);
  made->create();
}

void LibGdprNotice::save_marker() {
  engine::Value marker(Json::objectValue);
  marker["seen"] = true;
  app_.utils->saveTable(marker, kMarkerFile);
}

void LibGdprNotice::ping(const std::string& action, bool mark_seen) {
  // Answered pings are cleared out when the next one is sent; those still in flight keep their
  // handles.
  std::erase_if(pings_, [](const engine::NetRequest& r) { return !r.active(); });
  pings_.emplace_back(app_.rt.net(),
                      app_.rt.net().get(config_url_ + "&action=" + action, [this, mark_seen](const engine::NetAnswer& a) {
                        // Any answer that arrives counts, whatever its content. The "close" ping
                        // passes false and leaves the marker alone.
                        if (mark_seen && !a.transport_error) save_marker();
                      }));
}

}  // namespace promo
