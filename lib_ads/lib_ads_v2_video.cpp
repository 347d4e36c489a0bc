// Rewarded videos: readiness with the per-tag limits, the show, and the provider's reports.
#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

namespace {

constexpr double kDay = 86400, kHour = 3600;
constexpr double kReloadWhenNotReady = 1, kReloadAfterShow = 3, kBannerAfterShow = 1;  // seconds

}  // namespace

// Each rung of the ladder relies on the ones above it: `h` is assigned inside its own condition
// and read by the later ones, and the first failure decides which reason is logged. With
// `check_only` no reload is scheduled, but a given tag still has its old views pruned and saved
// below.
bool lib_ads_v2::is_video_ready(const std::optional<std::string>& tag, bool check_only) {
  bool ready = false;
  hook* h = nullptr;
  const auto found = road_map.find(ad_unit::video);
  if (!can_serve(ad_unit::video)) {
    log("is_video_ready - cant serve video");
  } else if (found == road_map.end()) {
    log("is_video_ready - bad video roadmap");
  } else if (!(h = found->second.current())) {
    log("is_video_ready - bad hook_settings");
  } else if (!is_provider_ready(h->p)) {
    log("is_video_ready - bad provider");
  } else if (h->ty != "rewarded_video") {
    log("is_video_ready - bad type");
  } else if (const std::shared_ptr<ad_provider> lib = providers_data.at(h->p).lib;
             !lib->offers(ad_operation::is_rewarded_video_ready)) {
    log("is_video_ready - missing check function");
  } else {
    ready = lib->is_rewarded_video_ready(*h);
  }

  // Runs before the tag's limits are applied, so a loaded video that is withheld only by a limit
  // does not cause a new preload.
  if (!ready && !check_only && auto_load_video) {
    log("is_video_ready - no video, preload new one");
    set_preload_timer(ad_unit::video, kReloadWhenNotReady);
  }

  if (ready && tag) {
    const engine::Value limits = h->get(*tag);
    const auto per_day = limits.isObject() ? engine::to_number(limits["shows_per_day"]) : std::nullopt;
    const auto per_hour = limits.isObject() ? engine::to_number(limits["shows_per_hour"]) : std::nullopt;
    const auto views = data.reward_views.find(*tag);
    // History is pruned only when the tag has a limit and earlier views. Example: views 30 h, 5 h
    // and 0.5 h ago keep the last two, so `last_day` is 2 and `last_hour` is 1; a `shows_per_day`
    // of 3 lets the video through, a `shows_per_hour` of 1 then refuses it.
    if ((per_day || per_hour) && views != data.reward_views.end()) {
      const double now_s = now();
      std::vector<double> kept;
      int last_hour = 0;
      for (double t : views->second) {
        if (t < now_s - kDay) continue;
        kept.push_back(t);
        if (t > now_s - kHour) ++last_hour;
      }
      const int last_day = static_cast<int>(kept.size());
      views->second = std::move(kept);
      save_data_file();
      if (per_day && *per_day <= last_day) {
        log("too many rewarded views last day");
        ready = false;
      } else if (per_hour && *per_hour <= last_hour) {
        log("too many rewarded views last hour");
        ready = false;
      }
    }
  }
  log(std::string("is_video_ready: ") + (ready ? "true" : "false"));
  return ready;
}

void lib_ads_v2::show_video(const std::optional<std::string>& tag) {
  if (!can_serve(ad_unit::video)) return;
  hook* h = road_map.at(ad_unit::video).current();
  // The tag's limits are not tested again here; they hold only when the caller has asked
  // is_video_ready with the same tag first.
  if (!h || h->success != true || !is_provider_ready(h->p) || h->ty != "rewarded_video") return;
  const std::shared_ptr<ad_provider> lib = providers_data.at(h->p).lib;
  if (!lib->offers(ad_operation::show_rewarded_video)) return;
  hide_banner(false, true);
  hide_panel(true);
  // The view is counted and saved before the provider is asked to show, so it stays counted
  // whatever the provider reports later.
  if (tag) {
    data.reward_views[*tag].push_back(now());
    save_data_file();
  }
  lib->show_rewarded_video(*h);
  record_display(ad_unit::video, *h);
}

void lib_ads_v2::on_video_event(const engine::Value& event) {
  if (app_.settings().debug) {
    log("-- VIDEO EVENT");
    app_.utils->print_r(event);
  }
  const std::string action = engine::to_text(event["action"]);
  if (action == "preload") return credit_preload(ad_unit::video, event);

  // Reports the end of a video to the app and schedules the next video and the banner.
  const auto ended = [this](bool success) {
    engine::Value result(Json::objectValue);
    result["action"] = "playback_ended";
    result["success"] = success;
    app_.rt.events().dispatch("rewarded_video_event", result);
    // The next video waits 3 s and the banner 1 s; the banner is scheduled even when videos are
    // not loaded automatically.
    if (auto_load_video) set_preload_timer(ad_unit::video, kReloadAfterShow);
    set_preload_timer(ad_unit::banner, kBannerAfterShow);
  };
  if (action == "displayed") {
    // Forgets the previous video's result, which would otherwise suppress the report of a "closed"
    // for this one.
    rewarded_video_success.reset();
    ad_covers_app(true);
  } else if (action == "playback_ended") {
    global_last_ad_shown = now();
    was_tried_before = true;
    // A missing or non-boolean `success` counts as a failed playback.
    const bool success = event["success"].isBool() && event["success"].asBool();
    rewarded_video_success = success;
    ended(success);
    ad_covers_app(false);
  } else if (action == "closed") {
    // After a successful "playback_ended" the app already has its result and nothing more is sent;
    // with a failed result or none, closing reports a failure.
    if (rewarded_video_success != true) ended(false);
    rewarded_video_success.reset();
    ad_covers_app(false);
  }
}

}  // namespace ads
