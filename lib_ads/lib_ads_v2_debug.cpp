// Developer aids: the panel of buttons over every public operation and the debug overrides.
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

std::shared_ptr<engine::Group> lib_ads_v2::test(double, double) { return nullptr; }

void lib_ads_v2::set_debug_params(const engine::Value&) {}

}  // namespace ads
