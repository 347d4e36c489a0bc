// The provider modules this build carries, by module name. The registry loads one only when the
// store's provider mode names its provider; a test may provide its own module under any name.
#include "lib_ads/lib_ads_adcolony.hpp"
#include "lib_ads/lib_ads_admob.hpp"
#include "lib_ads/lib_ads_applovin.hpp"
#include "lib_ads/lib_ads_appodeal.hpp"
#include "lib_ads/lib_ads_avocarrot.hpp"
#include "lib_ads/lib_ads_chartboost.hpp"
#include "lib_ads/lib_ads_fyber.hpp"
#include "lib_ads/lib_ads_inmobi.hpp"
#include "lib_ads/lib_ads_pimvel.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

void lib_ads_v2::provide_build_modules() {
  // The other network adapters join here.
  provide_module("lib_ads.lib_ads_pimvel", [this] { return std::make_shared<lib_ads_pimvel>(app_, utils); });
  provide_module("lib_ads.lib_ads_adcolony", [this] { return std::make_shared<lib_ads_adcolony>(app_, utils); });
  provide_module("lib_ads.lib_ads_admob", [this] { return std::make_shared<lib_ads_admob>(app_, utils); });
  provide_module("lib_ads.lib_ads_applovin", [this] { return std::make_shared<lib_ads_applovin>(app_, utils); });
  provide_module("lib_ads.lib_ads_appodeal", [this] { return std::make_shared<lib_ads_appodeal>(app_, utils); });
  provide_module("lib_ads.lib_ads_avocarrot", [this] { return std::make_shared<lib_ads_avocarrot>(app_, utils); });
  provide_module("lib_ads.lib_ads_chartboost", [this] { return std::make_shared<lib_ads_chartboost>(app_, utils); });
  provide_module("lib_ads.lib_ads_fyber", [this] { return std::make_shared<lib_ads_fyber>(app_, utils); });
  provide_module("lib_ads.lib_ads_inmobi", [this] { return std::make_shared<lib_ads_inmobi>(app_, utils); });
}

}  // namespace ads
