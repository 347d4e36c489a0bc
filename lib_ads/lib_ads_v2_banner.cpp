// Banners: the bar at the screen edge, the banner loop, hiding and showing around the game's moments,
// and the house banner, built in and switched off.
#include "app/globals.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

bool lib_ads_v2::show_banner(bool, bool) { return false; }

void lib_ads_v2::hide_banner(bool, bool) {}

void lib_ads_v2::show_admob_banner(bool flag) {
  if (flag) show_banner();
  else hide_banner();
}

bool lib_ads_v2::show_pimvel_banner(bool) { return false; }

void lib_ads_v2::on_banner_event(const engine::Value&) {}

}  // namespace ads
