// The house-ad creative view.
#include "lib_ads/lib_ads_pimvel_view.hpp"

namespace ads {

std::shared_ptr<creative_view> new_creative_view(app::App&, const engine::Value&, const engine::Value&) {
  return nullptr;  // TODO(house ads): the view is being built
}

}  // namespace ads
