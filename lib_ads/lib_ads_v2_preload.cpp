// The preload loops: the unit timers that open each unit, the interstitial and rewarded-video loop
// steps, their preload results, and booking a display.
#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

namespace {

constexpr double kRetryWait = 60, kRetryWaitDebug = 10;  // seconds a failed hook is passed over
constexpr double kCircleRestart = 45;
constexpr double kShortDelayInterstitial = 5, kShortDelayVideo = 3;

bool is_number(const engine::Value& v, double n) { return v.isNumeric() && v.asDouble() == n; }

// A hook's cap group: absent or the number 0 is none.
bool in_cap_group(const engine::Value& mid) { return engine::present(mid) && !is_number(mid, 0); }

// Cap groups match by type and value; numbers of either JSON kind (7 and 7.0) are one value.
bool same_cap_group(const engine::Value& a, const engine::Value& b) {
  if (a.isNumeric() && b.isNumeric()) return a.asDouble() == b.asDouble();
  return a.type() == b.type() && a == b;
}

bool at_cap(const hook& h) { return h.displayed >= h.cap; }

// The two units the loop step serves, with their own words for the log.
struct loop_unit {
  ad_unit unit;
  const char* name;         // in "no ... road_map" and "set ... preload counter: "
  const char* cap_name;     // in "skipping ... due to reached CAP for provider: "
  const char* same_name;    // in "skipping ... due to same last shown provider: "
  double short_delay;
};
constexpr loop_unit kInterstitialLoop{ad_unit::interstitial, "interstitial", "interstitial", "interstitial",
                                      kShortDelayInterstitial};
constexpr loop_unit kVideoLoop{ad_unit::video, "video", "rewarded_video", "rewarded video", kShortDelayVideo};

}  // namespace

void lib_ads_v2::on_preload_timer(ad_unit unit, double delay) {
  log(std::string("preload_timer fired for: ") + unit_name(unit) + " after " + engine::format_number(delay) + " sec");
  const auto map = road_map.find(unit);
  if (!initialized || map == road_map.end() || map->second.hooks.empty() || !can_serve_ads) return;
  (*can_serve_ads)[unit] = true;  // the only place that opens a unit
  switch (unit) {
    case ad_unit::interstitial: return preload_interstitial();
    case ad_unit::video: return preload_video();
    case ad_unit::panel: return preload_panel();
    case ad_unit::banner: show_banner(false, true); return;
  }
}

void lib_ads_v2::preload_interstitial() {
  if (interstitials_disabled) return log("preload_interstitial - interstitials disabled");
  preload_step(ad_unit::interstitial);
}

void lib_ads_v2::preload_video() { preload_step(ad_unit::video); }

void lib_ads_v2::preload_step(ad_unit unit) {
  const loop_unit& words = unit == ad_unit::video ? kVideoLoop : kInterstitialLoop;
  if (!can_serve(unit)) return;
  const auto found = road_map.find(unit);
  if (found == road_map.end() || found->second.hooks.empty())
    return log(std::string("no ") + words.name + " road_map");
  ads::road_map& map = found->second;
  const int count = static_cast<int>(map.hooks.size());
  const double retry_wait = app_.settings().debug ? kRetryWaitDebug : kRetryWait;

  // Each pass moves one position: a circle ends when it comes back to `starting_id` (at most `count`
  // passes), and in "skipped" mode every pass uses up one skipped position or ends the circle.
  for (;;) {
    int next = map.counter + 1 > count ? 1 : map.counter + 1;
    if ((map.starting_id && next == *map.starting_id) || map.mode == "skipped") {
      map.starting_id.reset();
      if (map.skipped && !map.skipped->empty()) {
        map.mode = "skipped";
        map.last_provider_shown.reset();
        next = map.skipped->front();
        map.skipped->erase(map.skipped->begin());
        log("Trying skipped hook: " + std::to_string(next));
      } else {
        bool capped = false;
        for (const hook& h : map.hooks) capped = capped || at_cap(h);
        reset_road_map(unit);
        set_preload_timer(unit, capped ? words.short_delay : kCircleRestart);
        return;
      }
    }
    map.counter = next;
    if (!map.starting_id) map.starting_id = next;
    log(std::string("set ") + words.name + " preload counter: " + std::to_string(next));

    hook& h = map.hooks[next - 1];
    if (at_cap(h)) {
      log(std::string("skipping ") + words.cap_name + " due to reached CAP for provider: " + h.p);
      continue;
    }
    if (h.success != true && h.last_try && now() - *h.last_try < retry_wait) continue;
    if (is_number(h.fpe, 1) && map.last_provider_shown == h.p) {
      if (!map.skipped) map.skipped.emplace();
      map.skipped->push_back(next);
      log(std::string("skipping ") + words.same_name + " due to same last shown provider: " + h.p);
      continue;
    }
    if (!is_provider_ready(h.p)) continue;

    // A ready provider: ask it to load, or rest here when it cannot load this type. The result may come
    // from inside the load call, so nothing is touched after it.
    const std::shared_ptr<ad_provider> lib = providers_data.at(h.p).lib;
    const ad_operation load = unit == ad_unit::video       ? ad_operation::load_rewarded_video
                              : h.ty == "interstitial_video" ? ad_operation::load_video
                                                             : ad_operation::load_interstitial;
    const bool type_fits = unit == ad_unit::video ? h.ty == "rewarded_video"
                                                  : h.ty == "interstitial_video" || h.ty == "interstitial";
    if (!type_fits || !lib->offers(load)) return;
    map.listen_to = h.p;
    if (load == ad_operation::load_rewarded_video) lib->load_rewarded_video(h);
    else if (load == ad_operation::load_video) lib->load_video(h);
    else lib->load_interstitial(h);
    return;
  }
}

void lib_ads_v2::record_display(ad_unit unit, hook& shown) {
  const auto found = road_map.find(unit);
  if (found == road_map.end()) return;
  ads::road_map& map = found->second;
  map.last_provider_shown = shown.p;
  // A display while the skipped hooks are tried keeps them, so the next step ends the circle.
  if (map.mode != "skipped") {
    map.skipped.reset();
    map.mode.reset();
  }
  ++shown.displayed;
  if (in_cap_group(shown.mid))
    for (hook& other : map.hooks)
      if (&other != &shown && same_cap_group(other.mid, shown.mid)) other.displayed = shown.displayed;
  map.counter = 0;
}

void lib_ads_v2::credit_preload(ad_unit unit, const engine::Value& event) {
  const bool video = unit == ad_unit::video;
  const auto found = road_map.find(unit);
  if (found == road_map.end() || found->second.counter <= 0) {
    log(video ? "rewarded video counter not set, exiting listener" : "interstitial counter not set, exiting listener");
    return;
  }
  ads::road_map& map = found->second;
  if (!map.listen_to || engine::to_text(event["provider"]) != *map.listen_to) {
    log(video ? "rewarded video providers dont match, ignoring preload event"
              : "interstitial providers dont match, ignoring preload event");
    return;
  }
  map.listen_to.reset();
  const bool success = event["success"].isBool() && event["success"].asBool();
  if (hook* h = map.current()) {
    h->last_try = now();
    h->success = success;
  }
  preload_timers[unit].cancel();
  if (success) map.starting_id.reset();
  if (!video) {
    if (!success) preload_interstitial();
    return;
  }
  // The app hears of it last, so a listener finds the loop already moved on.
  if (!success && auto_load_video) set_preload_timer(ad_unit::video, kShortDelayVideo);
  engine::Value result(Json::objectValue);
  result["action"] = "preload";
  result["success"] = success;
  app_.rt.events().dispatch("rewarded_video_event", result);
}

}  // namespace ads
