// Panels: a fourth unit that no provider of this build offers, kept dormant but whole.
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

void lib_ads_v2::preload_panel(bool) {}

bool lib_ads_v2::show_panel(bool, bool) { return false; }

void lib_ads_v2::hide_panel(bool) {}

void lib_ads_v2::on_panel_event(const engine::Value&) {}

}  // namespace ads
