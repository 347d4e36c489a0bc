// Banners: the bar at the screen edge, the banner loop, hiding and showing around the game's moments,
// and the house banner, built in and switched off.
#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

namespace {

constexpr const char* kBarImage = "lib_ads/lib_ads_banner.png";
constexpr double kBarWidth = 570, kBarHeight = 60;
constexpr double kLoopRestart = 45;                      // seconds, after a whole loop without a banner
constexpr double kRetryWait = 60, kRetryWaitDebug = 10;  // seconds a failed hook is passed over

const char* flag(bool value) { return value ? "true" : "false"; }

// Right above the scenes: the simulated networks' "ad_overlay", which brings itself to the front of the
// stage, draws their banners over the bar, and the developer's panels and notices stay above it too.
void put_above_scenes(engine::Runtime& rt, const engine::ObjectPtr& bar) {
  engine::Group& stage = rt.stage();
  stage.insert(stage.index_of(&rt.scenes().root()) + 1, bar);
}

}  // namespace

bool lib_ads_v2::may_load(const hook& h) const {
  const double retry_wait = app_.settings().debug ? kRetryWaitDebug : kRetryWait;
  return h.success == true || !h.last_try || now() - *h.last_try >= retry_wait;
}

bool lib_ads_v2::move_loop(ads::road_map& map, bool next, const char* stop_log, const char* set_log) {
  if (!next && map.counter != 0) return true;
  const int position = map.counter + 1 > static_cast<int>(map.hooks.size()) ? 1 : map.counter + 1;
  if (map.starting_id && position == *map.starting_id) {
    log(stop_log + std::to_string(position));
    map.starting_id.reset();
    return false;
  }
  map.counter = position;
  if (!map.starting_id) {
    map.starting_id = position;
    if (set_log) log(set_log + std::to_string(position));
  }
  return true;
}

bool lib_ads_v2::show_banner(bool next, bool keep_state) {
  if (!ad_unit_enabled(ad_unit::banner) || banners_disabled) {
    log("show_banner() - banners disabled");
    return false;
  }
  if (!keep_state) keep_banner_hidden = false;
  if (keep_banner_hidden) return false;
  ads::road_map& map = road_map.at(ad_unit::banner);
  show_banner_border(true, &map.hooks.front());
  if (!can_serve(ad_unit::banner)) return true;

  // Each pass that moves on takes one position; coming back to `starting_id` ends the loop, so a walk
  // takes at most one pass per hook.
  for (;;) {
    if (!move_loop(map, next, "stop show banner loop at counter: ", "set show banner counter: ")) {
      set_preload_timer(ad_unit::banner, kLoopRestart);
      return false;
    }
    hook& h = map.hooks[map.counter - 1];
    if (may_load(h) && is_provider_ready(h.p)) {
      // The provider answers with a "banner_event", possibly from inside this call.
      const std::shared_ptr<ad_provider> lib = providers_data.at(h.p).lib;
      if (h.ty == "banner" && lib->offers(ad_operation::load_banner)) lib->load_banner(h);
      return true;
    }
    next = true;
  }
}

void lib_ads_v2::hide_banner(bool destroy, bool keep_state) {
  log(std::string("hide_banner() ") + flag(destroy));
  if (!keep_state) keep_banner_hidden = true;
  if (const auto found = road_map.find(ad_unit::banner); found != road_map.end()) {
    for (const hook& h : found->second.hooks) {
      const auto record = providers_data.find(h.p);
      if (record == providers_data.end() || !record->second.lib) continue;
      const std::shared_ptr<ad_provider> lib = record->second.lib;
      if (destroy && lib->offers(ad_operation::destroy_banner)) lib->destroy_banner(h);
      else if (lib->offers(ad_operation::hide_banner)) lib->hide_banner(h);
    }
  }
  show_banner_border(false, nullptr, destroy);
  show_pimvel_banner(false);
}

void lib_ads_v2::show_admob_banner(bool flag) {
  if (flag) show_banner();
  else hide_banner();
}

void lib_ads_v2::show_banner_border(bool show, const hook* h, bool destroy) {
  if (banners_disabled || !ad_unit_enabled(ad_unit::banner)) {
    log("show_banner_border - banners disabled");
    return;
  }
  if (show) {
    if (keep_banner_hidden) return;
    engine::Runtime& rt = app_.rt;
    if (!banner_bg || !banner_bg->is_live()) {
      banner_bg = rt.newImageRect(nullptr, kBarImage, kBarWidth, kBarHeight);
      if (!banner_bg) return;  // the build has no bar picture
      banner_bg->name = "banner_bg";
      banner_bg->anchorY = 0;
      banner_bg->addTouchListener([](engine::TouchEvent&) { return true; });  // nothing below sees a touch
      put_above_scenes(rt, banner_bg);
    }
    const engine::Screen& scr = rt.screen();
    const double offset = app_.settings().orientation == "landscape" ? -8 : 0;
    const bool bottom = h && engine::to_text(h->get("yAlign")) == "bottom";
    banner_bg->x = scr.contentWidth / 2;
    banner_bg->rotation = bottom ? 180 : 0;
    banner_bg->y = bottom ? scr.contentHeight - scr.screenOriginY - offset : scr.screenOriginY + offset;
  } else if (destroy && banner_bg) {
    banner_bg->removeSelf();
    banner_bg.reset();
  }
  if (banner_bg) banner_bg->isVisible = show;
}

// The house banner is switched off: `pimvel_banner_disabled` starts true and nothing clears it, so only
// its refusals are built.
bool lib_ads_v2::show_pimvel_banner(bool) {
  if (!ad_unit_enabled(ad_unit::banner) || banners_disabled) {
    log("show_pimvel_banner - banners disabled");
    return false;
  }
  if (pimvel_banner_disabled) log("show_pimvel_banner - pimvel banner disabled");
  return false;
}

void lib_ads_v2::on_banner_event(const engine::Value& event) {
  if (app_.settings().debug) {
    log("-- BANNER EVENT");
    app_.utils->print_r(event);
  }
  if (engine::to_text(event["action"]) != "show") return;
  const auto found = road_map.find(ad_unit::banner);
  if (found == road_map.end()) return;
  ads::road_map& map = found->second;
  hook* h = map.current();
  if (!h) return;  // no banner hook is current (just after a settings document was applied)
  const bool success = event["success"].isBool() && event["success"].asBool();
  h->last_try = now();
  h->success = success;
  set_preload_timer(ad_unit::banner, std::nullopt);
  if (!success) {
    show_banner(true, true);
    return;
  }
  map.starting_id.reset();
  show_pimvel_banner(false);
  pimvel_banner_disabled = true;
  banner_loaded_once = true;  // from now on the unit opens 5 s after a settings document is applied
}

}  // namespace ads
