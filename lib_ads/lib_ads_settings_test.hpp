#pragma once
// Debug parameters of the adapter test panels: per store, per network id, hook-like records
// {init_params, banner_params, interstitial_params, rewarded_video_params}. Not used by the game.
#include "engine/json.hpp"

namespace ads {

const engine::Value& lib_ads_settings_test();

}  // namespace ads
