// Rewarded videos: readiness with the per-tag limits, the show, and the provider's reports.
#include "app/globals.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

bool lib_ads_v2::is_video_ready(const std::optional<std::string>&, bool) { return false; }

void lib_ads_v2::show_video(const std::optional<std::string>&) {}

void lib_ads_v2::on_video_event(const engine::Value& event) {
  const std::string action = engine::to_text(event["action"]);
  if (action == "preload") return credit_preload(ad_unit::video, event);
  if (action == "playback_ended") {
    global_last_ad_shown = now();
    was_tried_before = true;
  }
  if (action == "displayed" || action == "playback_ended" || action == "closed") ad_covers_app(action == "displayed");
}

}  // namespace ads
