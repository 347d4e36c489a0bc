/*
 * Parses an embedded JSON text once into a constant value, which is then shared by the callers and
 * looked up by store and network id.
 */
#include "lib_ads/lib_ads_settings_test.hpp"

namespace ads {
namespace {

// Ids of the maker's test account on the simulated networks; they fill like any other id.
constexpr const char* kParams = R"({
  "play": {
    "admob": {
      "init_params": {"sid": "ca-app-pub-0000000000000001~1000000001"},
      "interstitial_params": {"pid": "ca-app-pub-0000000000000001/2000000001",
                              "sid": "ca-app-pub-0000000000000001~1000000001"},
      "banner_params": {"pid": "ca-app-pub-0000000000000001/2000000002", "yAlign": "top"},
      "rewarded_video_params": {"pid": "ca-app-pub-0000000000000001/2000000003"}
    }
  },
  "itunes": {
    "admob": {
      "init_params": {"sid": "ca-app-pub-0000000000000001~1000000002"},
      "interstitial_params": {"pid": "ca-app-pub-0000000000000001/3000000001",
                              "sid": "ca-app-pub-0000000000000001~1000000002"},
      "banner_params": {"pid": "ca-app-pub-0000000000000001/3000000002", "yAlign": "top"},
      "rewarded_video_params": {"pid": "ca-app-pub-0000000000000001/3000000003"}
    }
  }
})";

}  // namespace

const engine::Value& lib_ads_settings_test() {
  // The parse runs on the first call and its result lives until the program ends, so the returned
  // reference stays valid. A text that does not parse gives an empty object instead of nothing, so
  // a caller can still look up keys in it.
  static const engine::Value params = engine::json_decode(kParams).value_or(engine::Value(Json::objectValue));
  return params;
}

}  // namespace ads
