// Interstitial serving: the placement check, the pacing decision and the provider's reports.
#include <cmath>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

namespace {

// Decides whether an interstitial may be shown now, asks the provider to show it and reacts to the
// provider's reports. A request must find the current hook loaded and, unless forced, pass the
// pacing rule before the banner and panel are hidden. A display resets the loop's counter, and the
// later "closed" report starts the timers that bring back the banner and load the next ad. The
// pacing rule and the close report share global_last_ad_shown.
constexpr double kBannerAfterClose = 1, kInterstitialAfterClose = 5;  // seconds

// A hook for the debug log: where it stands in the loop, without its ids (app keys and signatures).
engine::Value hook_dump(const hook& h) {
  engine::Value d(Json::objectValue);
  d["p"] = h.p;
  d["ty"] = h.ty;
  d["pr"] = h.pr;
  d["displayed"] = h.displayed;
  if (h.success) d["success"] = *h.success;
  if (h.last_try) d["last_try"] = *h.last_try;
  return d;
}

}  // namespace

bool lib_ads_v2::show_interstitial(const std::optional<std::string>& placement, bool force,
                                   std::optional<bool> panel_flag) {
  if (interstitials_disabled) {
    log("show_interstitial - interstitials disabled");
    return false;
  }
  if (!is_valid_hook_name(placement)) {
    log("show_interstitial() - bad hook name: " + placement.value_or(""));
    return false;
  }
  log("show_interstitial(" + *placement + ") - force show: " + (force ? "true" : "false"));
  if (force) log("trying to force show interstitial");
  if (!can_serve(ad_unit::interstitial)) return false;
  const auto found = road_map.find(ad_unit::interstitial);
  if (found == road_map.end()) {
    log("no interstitial road_map");
    return false;
  }
  hook* h = found->second.current();
  if (h && app_.settings().debug) {
    log("Trying to show:");
    app_.utils->print_r(hook_dump(*h));
  }
  // An unset success also differs from true, so a hook that was never tried leads to a load just
  // as a failed one does. This comes before the pacing check, so a request with nothing loaded
  // does not use up the first attempt.
  if (!h || h->success != true) {
    preload_interstitial();
    return false;
  }
  if (!force && !should_show_interstitial(*h)) return false;
  if (!is_provider_ready(h->p)) return false;

  hide_banner(false, true);
  hide_panel(true);
  // An empty flag also clears one left by an earlier call; true makes one later show_panel call
  // give up.
  panel_disabled_on_next_show = panel_flag;

  const std::shared_ptr<ad_provider> lib = providers_data.at(h->p).lib;
  if (h->ty == "interstitial_video" && lib->offers(ad_operation::show_video)) {
    lib->show_video(*h);
  } else if (h->ty == "interstitial" && lib->offers(ad_operation::show_interstitial)) {
    lib->show_interstitial(*h);
  } else {
    return false;  // the banner stays hidden until the next show_banner
  }
  // Booked when the provider is asked, not when it reports. The counter goes to 0, so
  // is_interstitial_available is false until the loop moves on.
  record_display(ad_unit::interstitial, *h);
  return true;
}

bool lib_ads_v2::is_valid_hook_name(const std::optional<std::string>& placement) const {
  return placement && hook_names.count(*placement);
}

bool lib_ads_v2::should_show_interstitial(const hook& h) {
  const double now_s = now();
  bool allow = false;
  if (was_tried_before != true && engine::to_number(h.s) == 1) {
    log("initial show is true, force show");
    allow = true;
  } else {
    log("initial show is false, check times");
    // Absolute, so a clock set back still gives a positive gap: a last ad at 1000 and now at 900
    // give 100. If MIN_TIME_BETWEEN_ADS were 60, a gap of 59 would be refused and 60 allowed.
    const double since = std::fabs(global_last_ad_shown.value_or(0) - now_s);
    if (was_tried_before != true) {
      log("initial show is false, dont allow ad");
    } else if (since < MIN_TIME_BETWEEN_ADS) {
      log("Not displaying: too small GLOBAL time difference: " + engine::format_number(since) + " / " +
          engine::format_number(MIN_TIME_BETWEEN_ADS));
    } else {
      allow = true;
    }
  }
  // Set on refusal too, so the first-attempt rule decides once and later attempts go by time.
  was_tried_before = true;
  if (allow) {
    global_last_ad_shown = now_s;
    data.last_suspend = now_s;
    data_save_.request(app_.rt.timers());
  }
  log("----------------------------------------");
  log(std::string("Should show (interstitial): ") + (allow ? "true" : "false"));
  log("----------------------------------------");
  return allow;
}

bool lib_ads_v2::is_interstitial_available() const {
  if (interstitials_disabled) {
    log("is_interstitial_available - interstitials disabled");
    return false;
  }
  if (!can_serve(ad_unit::interstitial)) return false;
  const auto found = road_map.find(ad_unit::interstitial);
  if (found == road_map.end()) return false;
  const ads::road_map& map = found->second;
  // Positions count from 1, and 0 means no hook is current. True says only that an ad is loaded:
  // pacing and provider readiness are left to show_interstitial.
  return map.counter >= 1 && map.counter <= static_cast<int>(map.hooks.size()) &&
         map.hooks[map.counter - 1].success == true;
}

void lib_ads_v2::on_interstitial_event(const engine::Value& event) {
  if (app_.settings().debug) {
    log("-- INTERSTITIAL EVENT");
    app_.utils->print_r(event);
  }
  const std::string action = engine::to_text(event["action"]);
  if (action == "preload") {
    credit_preload(ad_unit::interstitial, event);
  } else if (action == "closed") {
    // Stamped again here, so the gap to the next ad runs from the close and not from the start of
    // this one.
    global_last_ad_shown = now();
    set_preload_timer(ad_unit::banner, kBannerAfterClose);
    set_preload_timer(ad_unit::interstitial, kInterstitialAfterClose);
    app_.rt.events().dispatch("interstitialClose", engine::Value(Json::objectValue));
    ad_covers_app(false);
  } else if (action == "displayed" && engine::to_text(event["provider"]) != "pimvel") {
    ad_covers_app(true);
  }
}

}  // namespace ads
