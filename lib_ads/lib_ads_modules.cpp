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
#include "lib_ads/lib_ads_ironsource.hpp"
#include "lib_ads/lib_ads_kidoz.hpp"
#include "lib_ads/lib_ads_mobvista.hpp"
#include "lib_ads/lib_ads_mytarget.hpp"
#include "lib_ads/lib_ads_onemobile.hpp"
#include "lib_ads/lib_ads_pimvel.hpp"
#include "lib_ads/lib_ads_smaato.hpp"
#include "lib_ads/lib_ads_startapp.hpp"
#include "lib_ads/lib_ads_superawesome.hpp"
#include "lib_ads/lib_ads_unityads.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "lib_ads/lib_ads_vungle.hpp"

namespace ads {

// Registers one factory per module name and constructs no adapter here: the `std::make_shared`
// runs when a factory is called. Each lambda captures `this` and reads `app_` and `utils` at that
// moment, so the factories must not be called after this object is gone. An adapter that is to be
// loadable needs both its header above and a line here, under the name its module is looked up by.
void lib_ads_v2::provide_build_modules() {
  provide_module("lib_ads.lib_ads_adcolony", [this] { return std::make_shared<lib_ads_adcolony>(app_, utils); });
  provide_module("lib_ads.lib_ads_admob", [this] { return std::make_shared<lib_ads_admob>(app_, utils); });
  provide_module("lib_ads.lib_ads_applovin", [this] { return std::make_shared<lib_ads_applovin>(app_, utils); });
  provide_module("lib_ads.lib_ads_appodeal", [this] { return std::make_shared<lib_ads_appodeal>(app_, utils); });
  provide_module("lib_ads.lib_ads_avocarrot", [this] { return std::make_shared<lib_ads_avocarrot>(app_, utils); });
  provide_module("lib_ads.lib_ads_chartboost", [this] { return std::make_shared<lib_ads_chartboost>(app_, utils); });
  provide_module("lib_ads.lib_ads_fyber", [this] { return std::make_shared<lib_ads_fyber>(app_, utils); });
  provide_module("lib_ads.lib_ads_inmobi", [this] { return std::make_shared<lib_ads_inmobi>(app_, utils); });
  provide_module("lib_ads.lib_ads_ironsource", [this] { return std::make_shared<lib_ads_ironsource>(app_, utils); });
  provide_module("lib_ads.lib_ads_kidoz", [this] { return std::make_shared<lib_ads_kidoz>(app_, utils); });
  // The pattern of a name: provider "mobvista" has the module "lib_ads.lib_ads_mobvista", and the
  // class bears the part after the dot.
  provide_module("lib_ads.lib_ads_mobvista", [this] { return std::make_shared<lib_ads_mobvista>(app_, utils); });
  provide_module("lib_ads.lib_ads_mytarget", [this] { return std::make_shared<lib_ads_mytarget>(app_, utils); });
  provide_module("lib_ads.lib_ads_onemobile", [this] { return std::make_shared<lib_ads_onemobile>(app_, utils); });
  // The Pimvel constructor copies `utils.ADID` and enciphers values with it, so what counts is the
  // ADID known when this factory runs, not when it is registered.
  provide_module("lib_ads.lib_ads_pimvel", [this] { return std::make_shared<lib_ads_pimvel>(app_, utils); });
  // Smaato derives from the OneMobile adapter, yet it is a module of its own: loading one does not
  // load the other, and each instance holds its own plugin pointer.
  provide_module("lib_ads.lib_ads_smaato", [this] { return std::make_shared<lib_ads_smaato>(app_, utils); });
  provide_module("lib_ads.lib_ads_startapp", [this] { return std::make_shared<lib_ads_startapp>(app_, utils); });
  provide_module("lib_ads.lib_ads_superawesome",
                 [this] { return std::make_shared<lib_ads_superawesome>(app_, utils); });
  provide_module("lib_ads.lib_ads_unityads", [this] { return std::make_shared<lib_ads_unityads>(app_, utils); });
  provide_module("lib_ads.lib_ads_vungle", [this] { return std::make_shared<lib_ads_vungle>(app_, utils); });
}

}  // namespace ads
