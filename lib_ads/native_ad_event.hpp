#pragma once
// The records a network's native ad plugin sends (`native_ad_event`: {name, provider, type, status,
// info?, ...}, dispatched on the global bus under the network's event name) and the table that turns
// them into the adapter's unit events. The standard table is AdMob's; every other network starts from
// it and states only where its plugin differs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.hpp"

namespace ads {

// What a mapped status does to the adapter's cached rewarded-video readiness.
enum class readiness_effect { none, set, clear };

// One native (type, status) and what the adapter makes of it. No `action`: only analytics are logged.
struct native_status_row {
  std::string type;    // "interstitial", "banner", "rewardedVideo", ...
  std::string status;  // "loaded", "noads", ...
  std::string analytics;                // the action logged under "ads_<network>"
  std::optional<std::string> action;    // the action of the unit event sent
  std::optional<bool> success;          // present only for "preload", "show" and "playback_ended"
  bool with_info = false;               // copies the native `info` (a failed interstitial load)
  readiness_effect readiness = readiness_effect::none;
};

// The unit event a native ad type is reported under: "interstitial" -> "interstitial_event",
// "banner" -> "banner_event", "rewardedVideo" -> "video_event"; a network may name further types.
struct native_type_row {
  std::string type;
  std::string event_name;
};

class native_event_mapping {
 public:
  native_event_mapping(std::vector<native_type_row> types, std::vector<native_status_row> statuses)
      : types_(std::move(types)), rows_(std::move(statuses)) {}

  // The template of the family (AdMob's statuses).
  static native_event_mapping standard();

  // A network's differences from the template. Each returns *this so that they chain.
  native_event_mapping& rename(std::string_view type, std::string_view status, std::string new_status);
  native_event_mapping& remove(std::string_view type, std::string_view status);
  native_event_mapping& add(native_status_row row);
  native_event_mapping& add_type(native_type_row row);

  const native_status_row* find(std::string_view type, std::string_view status) const;
  const std::string* event_name(std::string_view type) const;
  const std::vector<native_status_row>& rows() const { return rows_; }

 private:
  std::vector<native_type_row> types_;
  std::vector<native_status_row> rows_;
};

}  // namespace ads
