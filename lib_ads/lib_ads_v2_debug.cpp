// Developer aids: the panel of buttons over every public operation, the debug overrides, and the two
// simulation aids (simulated provider loads and shows, test events), which stay off in every build.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/runtime.hpp"
#include "engine/system.hpp"
#include "engine/widgets.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

namespace {

// Puts buttons for the ad operations on screen, and can replace a provider's interstitial and
// rewarded-video handling with alerts and a full-screen cover. A simulated load or close goes to
// dispatch_test_event, which waits on one shared timer and then puts the result on the event bus
// in the form of a provider's report. The button panel listens for rewarded_video_event to keep
// its video button's label current. Both simulation paths do nothing unless simulated_ads is set.
constexpr double kButtonWidth = 150, kButtonHeight = 30, kLabelSize = 12;
constexpr double kFirstY = 15, kStep = 25, kGroupGap = 10;
constexpr double kSecondColumn = 160;  // the simulation column, right of the first
constexpr const char* kVideoTag = "hookname_1";

const char* flag(bool value) { return value ? "true" : "false"; }

std::string video_label(bool ready) { return ready ? "Show video" : "Video not available"; }

// Relabels a panel button, shrinking a label too long for its face.
void set_label(engine::PushButton& button, const std::string& label) {
  button.setLabel(label);
  // Six units of the face stay free: 150 - 6 leaves 144, so a label 180 wide is scaled by 144 /
  // 180 = 0.8. A label that fits goes back to scale 1, which matters when a button is relabelled
  // with a shorter text.
  const double room = kButtonWidth - 6, width = button.label_view->width;
  button.label_view->xScale = button.label_view->yScale = width > room ? room / width : 1;
}

// The hook's fields, one per line as key " : " value, for the simulated load's alert. The ids (app
// keys and signatures among them) show as "<hidden>", as in every debug dump of the settings.
std::string hook_lines(const hook& h) {
  std::string lines;
  const auto line = [&](const std::string& key, const engine::Value& value) {
    if (value.isNull()) return;
    lines += key + " : " + (value.isObject() || value.isArray() ? engine::json_encode(value) : engine::to_text(value)) + "\n";
  };
  for (const char* key : {"p", "pid", "sid", "tid", "pr", "ty", "s", "cap", "mid", "fpe", "v", "p_orig"}) {
    const std::string_view k(key);
    const bool id = k == "pid" || k == "sid" || k == "tid";
    // An id that is present becomes "<hidden>", while a missing one stays null and gets no line,
    // so the alert still tells whether the hook has it.
    line(key, id && !h.get(key).isNull() ? engine::Value("<hidden>") : h.get(key));
  }
  if (h.par.isObject())
    for (const auto& key : h.par.getMemberNames()) line(key, h.par[key]);
  return lines;
}

// A provider module whose interstitial and rewarded loads and shows are simulated: a load asks the
// developer for its result, a show covers the screen until it is touched. Everything else goes to the
// real module.
class simulated_provider : public ad_provider {
 public:
  // Dispatches a test event of the unit: action and success.
  using dispatch_fn = std::function<void(ad_unit, const std::string&, std::optional<bool>)>;

  simulated_provider(engine::Runtime& rt, std::string provider, std::shared_ptr<ad_provider> real, dispatch_fn dispatch)
      : rt_(rt), provider_(std::move(provider)), real_(std::move(real)), dispatch_(std::move(dispatch)) {}
  // The cover hangs on the stage and its touch listener captures this, so it must leave the stage
  // before this object goes.
  ~simulated_provider() override {
    if (cover_) cover_->removeSelf();
  }

  // The four simulated operations are added to what the real module reports, so callers that check
  // the operations first reach the simulation even where the real module lacks them.
  std::uint32_t operations() const override {
    return real_->operations() | ad_operation::load_interstitial | ad_operation::show_interstitial |
           ad_operation::load_rewarded_video | ad_operation::show_rewarded_video;
  }
  void load_interstitial(const hook& h) override { load(ad_unit::interstitial, h); }
  void show_interstitial(const hook&) override { show(ad_unit::interstitial); }
  void load_rewarded_video(const hook& h) override { load(ad_unit::video, h); }
  void show_rewarded_video(const hook&) override { show(ad_unit::video); }

  void init(const engine::Value& params) override { real_->init(params); }
  // Hooks of type interstitial_video are loaded and shown through load_video and show_video, so
  // they still reach the real module.
  void load_video(const hook& h) override { real_->load_video(h); }
  void show_video(const hook& h) override { real_->show_video(h); }
  bool is_rewarded_video_ready(const hook& h) override { return real_->is_rewarded_video_ready(h); }
  void load_banner(const hook& h) override { real_->load_banner(h); }
  void hide_banner(const hook& h) override { real_->hide_banner(h); }
  void destroy_banner(const hook& h) override { real_->destroy_banner(h); }
  void load_panel(const hook& h) override { real_->load_panel(h); }
  void show_panel(const hook& h) override { real_->show_panel(h); }
  void hide_panel(const hook& h) override { real_->hide_panel(h); }
  void onSystemEvent(const std::string& type) override { real_->onSystemEvent(type); }

 private:
  // Turns the developer's answer into a "preload" report. Index 1 is the first button, Success,
  // and gives true; another index gives false. The callback uses this, so the alert's handle is
  // kept in alert_, which interstitial and video loads share.
  void load(ad_unit unit, const hook& h) {
    const char* title = unit == ad_unit::video ? "Preload REWARDED VIDEO" : "Preload INTERSTITITAL";
    alert_ = engine::own(rt_.alerts(), rt_.alerts().show(title, hook_lines(h), {"Success", "Failed"},
                                                         [this, unit](int index) { dispatch_(unit, "preload", index == 1); }));
  }

  void show(ad_unit unit) {
    if (cover_) cover_->removeSelf();
    const engine::Screen& scr = rt_.screen();
    cover_ = rt_.newGroup(&rt_.stage());
    cover_->name = "simulated_ad";
    auto rect = rt_.newRect(cover_.get(), scr.contentCenterX, scr.contentCenterY, scr.actualContentWidth,
                            scr.actualContentHeight);
    rect->setFillColor(1, 0.9, 0.1);
    rect->alpha = 0.9;
    auto words = rt_.newText(cover_.get(), provider_ + " " + (unit == ad_unit::video ? "rewarded video" : "interstitial"),
                             scr.contentCenterX, scr.contentCenterY, "DejaVuSans-Bold.ttf", 16, 0, engine::TextAlign::Center);
    words->setFillColor(0, 0, 0);
    // Returning true in every phase marks the touch as handled, so it does not go on to controls
    // under the cover; the end of the touch closes it.
    rect->addTouchListener([this, unit](engine::TouchEvent& event) {
      if (event.phase == engine::TouchPhase::Ended) close(unit);
      return true;
    });
  }

  // A video first asks how its playback ended; the answer comes after the close, as a real video's
  // report can.
  void close(ad_unit unit) {
    if (cover_) cover_->removeSelf();
    // Without the reset, the next show() or the destructor would call removeSelf() again on a
    // group already removed.
    cover_.reset();
    if (unit == ad_unit::video) {
      alert_ = engine::own(rt_.alerts(), rt_.alerts().show("Playback", "REWARDED VIDEO playback ended:", {"Success", "Failed"},
                                                           [this](int index) {
                                                             dispatch_(ad_unit::video, "playback_ended", index == 1);
                                                           }));
    }
    dispatch_(unit, "closed", std::nullopt);
  }

  engine::Runtime& rt_;
  std::string provider_;
  std::shared_ptr<ad_provider> real_;
  dispatch_fn dispatch_;
  engine::Alert alert_;
  std::shared_ptr<engine::Group> cover_;
};

}  // namespace

// The button is held weakly, so a group the caller has dropped is not kept alive from here.
// Members are destroyed in reverse order, so the listener goes before the pointer it reads.
struct lib_ads_v2::debug_panel {
  std::weak_ptr<engine::PushButton> video_button;
  engine::Listening<engine::EventBus> listener;
};

// The buttons' actions capture this, so the returned group must not be used after the lib_ads_v2
// object is gone. Each call also installs a new debug_panel, and the video button of an earlier
// group then stops following the rewarded results.
std::shared_ptr<engine::Group> lib_ads_v2::test(double x, double y) {
  engine::Runtime& rt = app_.rt;
  auto group = rt.newGroup();
  group->name = "lib_ads_v2_test";
  group->x = x;
  group->y = y;

  double next_y = kFirstY;
  // Places a button at the running height and moves that height on. Init sits at y 15, next_y
  // becomes 40, the gap makes it 50, and "Preload interstitial" lands there. The column is a left
  // edge and x a centre, so column 0 gives x 75 and column 160 gives 235.
  const auto button = [&](double column, const std::string& label, std::function<void(engine::PushButton&)> action) {
    engine::ButtonOptions o;
    o.theme = "widget_theme_android";
    o.width = kButtonWidth;
    o.height = kButtonHeight;
    o.fontSize = kLabelSize;
    o.font = "DejaVuSans.ttf";
    o.label = label;
    o.name = label;
    auto made = rt.newButton(group.get(), std::move(o));
    set_label(*made, label);
    // The button owns this callback, so a strong pointer in it would be a cycle that never frees
    // the button. The lock holds the button for the length of the action, which may relabel it.
    std::weak_ptr<engine::PushButton> weak = made;
    made->options.onRelease = [weak, action = std::move(action)](engine::ButtonEvent&) {
      if (const auto self = weak.lock()) action(*self);
    };
    made->x = column + kButtonWidth / 2;
    made->y = next_y;
    next_y += kStep;
    return made;
  };
  const auto gap = [&] { next_y += kGroupGap; };
  const auto call = [](std::function<void()> fn) { return [fn = std::move(fn)](engine::PushButton&) { fn(); }; };

  button(0, "Init", call([this] { init(); }));
  gap();
  button(0, "Preload interstitial", call([this] { preload_interstitial(); }));
  button(0, "Show interstitial", call([this] { show_interstitial("change_scene"); }));
  button(0, "Interstitial BAD HOOK", call([this] { show_interstitial("i_am_a_bad_hook_name"); }));
  gap();
  button(0, "Show banner", call([this] { show_banner(); }));
  button(0, "Hide banner", call([this] { hide_banner(); }));
  button(0, "Show NEXT banner", call([this] { show_banner(true); }));
  button(0, std::string("Keep banner hidden ") + flag(keep_banner_hidden), [this](engine::PushButton& self) {
    keep_banner_hidden = !keep_banner_hidden;
    set_label(self, std::string("Keep banner hidden ") + flag(keep_banner_hidden));
  });
  button(0, "Pimvel banner", call([this] { show_pimvel_banner(true); }));
  gap();
  button(0, "Show Panel", call([this] { show_panel(); }));
  button(0, "Hide Panel", call([this] { hide_panel(); }));
  gap();
  button(0, "Load video", call([this] { preload_video(); }));
  auto video = button(0, video_label(false), call([this] { show_video(kVideoTag); }));
  gap();
  button(0, "Change scene", call([this] { change_scene("change_scene"); }));
  button(0, "Reset times", call([this] {
    // With 0 here, should_show_interstitial measures the gap as the whole of now(). The flag
    // was_tried_before stays as it was, so the rule for the first attempt does not come back.
    global_last_ad_shown = 0;
    data.reward_views.clear();  // in memory only: the file keeps them until the next save
  }));
  button(0, "Print roadmap", call([this] { print_road_map(); }));
  gap();
  button(0, "Download settings", call([this] { get_remote_settings(); }));

  if (simulated_ads) {
    next_y = kFirstY;
    const auto test_button = [&](const char* label, ad_unit unit, const char* action, std::optional<bool> success) {
      button(kSecondColumn, label, call([this, unit, action, success] { dispatch_test_event(unit, {{}, action, success}); }));
    };
    test_button("Interstitial success", ad_unit::interstitial, "preload", true);
    test_button("Interstitial failed", ad_unit::interstitial, "preload", false);
    test_button("Interstitial close", ad_unit::interstitial, "closed", std::nullopt);
    test_button("Rewarded success", ad_unit::video, "preload", true);
    test_button("Rewarded failed", ad_unit::video, "preload", false);
    test_button("Rewarded finished", ad_unit::video, "playback_ended", true);
    test_button("Rewarded aborted", ad_unit::video, "playback_ended", false);
  }

  // One panel hears the rewarded results at a time: the newest.
  auto panel = std::make_shared<debug_panel>();
  panel->video_button = video;
  // The listener gets a plain pointer because the panel owns it: capturing the shared_ptr would
  // make the panel keep itself alive.
  debug_panel* p = panel.get();
  panel->listener = engine::own(rt.events(), rt.events().add("rewarded_video_event", [this, p](const engine::Value& e) {
    const auto shown = p->video_button.lock();
    if (!shown || !shown->is_live()) return;
    const std::string action = engine::to_text(e["action"]);
    // Only a JSON true counts as success; a missing field or the number 1 reads as false.
    const bool success = e["success"].isBool() && e["success"].asBool();
    if (action == "preload") return set_label(*shown, video_label(success));
    if (action != "playback_ended") return;
    if (success) app_.rt.alerts().show("Thanks", "Thanks for watching.", {"No Problem"}, nullptr);
    else app_.rt.alerts().show("Huh", "No prize for you", {"Some other time"}, nullptr);
    set_label(*shown, video_label(is_video_ready(kVideoTag)));
  }));
  debug_panel_ = std::move(panel);
  return group;
}

// Works in debug mode only. A key is applied if its value has the expected type, so a missing key
// keeps the current setting, and {"skip_simulator_check": 1} changes nothing because 1 is a
// number, not a boolean.
void lib_ads_v2::set_debug_params(const engine::Value& params) {
  if (!app_.settings().debug || !params.isObject()) return;
  log("lib_ads_v2 set_debug_params:");
  app_.utils->print_r(params);
  if (const engine::Value& url = params["download_settings_url"]; url.isString()) download_settings_url = url.asString();
  if (const engine::Value& off = params["get_remote_settings_disabled"]; off.isBool())
    get_remote_settings_disabled = off.asBool();
  if (const engine::Value& skip = params["skip_simulator_check"]; skip.isBool()) skip_simulator_check = skip.asBool();
}

// Sends one made-up report after params.delay. The units share test_dispatch_timer, so a second
// call before the first has fired cancels it and only the later event goes out. The parameters are
// copied into the callback, as the caller's object may be gone by then.
void lib_ads_v2::dispatch_test_event(ad_unit unit, const test_event& params) {
  if (!simulated_ads || !app_.settings().debug) return;
  test_dispatch_timer.cancel();
  test_dispatch_timer.start(app_.rt.timers(), params.delay, [this, unit, params](int) {
    test_dispatch_timer.clear();
    const auto map = road_map.find(unit);
    // An explicit provider wins, then the one the unit's loop is waiting for. With "undefined" no
    // load is pending, and credit_preload ignores a preload event because it has no listen_to to
    // match.
    const std::string provider = params.provider ? *params.provider
                                 : map != road_map.end() && map->second.listen_to ? *map->second.listen_to
                                                                                   : "undefined";
    engine::Value event(Json::objectValue);
    event["provider"] = provider;
    event["action"] = params.action;
    if (params.success) event["success"] = *params.success;
    log(std::string("DISPATCHING TEST EVENT: ") + unit_name(unit) + ", " + provider + ", " + params.action + ", " +
        (params.success ? flag(*params.success) : "nil"));
    app_.rt.events().dispatch(std::string(unit_name(unit)) + "_event", event);
  }, 1, "lib_ads test dispatch");
}

void lib_ads_v2::inject_simulated_ads(provider_data& record) {
  if (!simulated_ads || !record.lib) return;
  const std::string provider = record.provider;
  // The old module is copied into the wrapper before record.lib is reassigned, so it lives on as
  // real_. The provider name is copied too, because the callback outlives this call.
  record.lib = std::make_shared<simulated_provider>(
      app_.rt, provider, record.lib, [this, provider](ad_unit unit, const std::string& action, std::optional<bool> success) {
        dispatch_test_event(unit, {provider, action, success});
      });
}

}  // namespace ads
