// The preload loops: the unit timers that open each unit, the interstitial and rewarded-video loop
// steps, their preload results, and booking a display.
#include "app/globals.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

void lib_ads_v2::on_preload_timer(ad_unit unit, double delay) {
  log(std::string("preload_timer fired for: ") + unit_name(unit) + " after " + engine::format_number(delay) + " sec");
  const auto map = road_map.find(unit);
  if (!initialized || map == road_map.end() || map->second.hooks.empty() || !can_serve_ads) return;
  (*can_serve_ads)[unit] = true;  // the only place that opens a unit
  // TODO(serving): run the unit's action.
}

void lib_ads_v2::preload_interstitial() {}

void lib_ads_v2::preload_video() {}

void lib_ads_v2::record_display(ad_unit, hook&) {}

void lib_ads_v2::credit_preload(ad_unit unit, const engine::Value& event) {
  ads::road_map& map = road_map[unit];
  const bool video = unit == ad_unit::video;
  if (map.counter <= 0) {
    log(video ? "rewarded video counter not set, exiting listener" : "interstitial counter not set, exiting listener");
    return;
  }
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
  if (video) {
    engine::Value result(Json::objectValue);
    result["action"] = "preload";
    result["success"] = success;
    app_.rt.events().dispatch("rewarded_video_event", result);
  }
  preload_timers[unit].cancel();
  if (success) map.starting_id.reset();
  // TODO(serving): a failed load moves the loop on.
}

}  // namespace ads
