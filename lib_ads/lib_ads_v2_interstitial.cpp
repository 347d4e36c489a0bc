// Interstitial serving: the placement check, the pacing decision and the provider's reports.
#include "app/globals.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

bool lib_ads_v2::show_interstitial(const std::optional<std::string>&, bool, std::optional<bool>) { return false; }

bool lib_ads_v2::is_valid_hook_name(const std::optional<std::string>& placement) const {
  return placement && hook_names.count(*placement);
}

bool lib_ads_v2::should_show_interstitial(const hook&) { return false; }

bool lib_ads_v2::is_interstitial_available() const { return false; }

void lib_ads_v2::on_interstitial_event(const engine::Value& event) {
  const std::string action = engine::to_text(event["action"]);
  if (action == "preload") {
    credit_preload(ad_unit::interstitial, event);
  } else if (action == "closed") {
    global_last_ad_shown = now();
    ad_covers_app(false);
  } else if (action == "displayed" && engine::to_text(event["provider"]) != "pimvel") {
    ad_covers_app(true);
  }
}

}  // namespace ads
