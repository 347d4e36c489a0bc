/*
 * Holds the table that translates a plugin's (type, status) pairs into analytics actions and unit
 * events. An adapter takes the standard table, chains its network's differences onto it, then
 * looks up each report with find() for the row and event_name() for the event to send it under.
 * Both lookups are linear and return null for an unknown key.
 */
#include "lib_ads/native_ad_event.hpp"

#include <algorithm>

namespace ads {

native_event_mapping native_event_mapping::standard() {
  using r = readiness_effect;
  // Example: a "rewardedVideo" report of "loaded" logs "rewarded_loaded", sends "video_event" with
  // action "preload" and success true, and sets the cached readiness; "left_app" only logs, having
  // no action.
  const std::string I = "interstitial", B = "banner", V = "rewardedVideo";
  return native_event_mapping(
      {{I, "interstitial_event"}, {B, "banner_event"}, {V, "video_event"}},
      {
          {I, "loaded", "interstitial_loaded", "preload", true},
          {I, "noads", "interstitial_noads", "preload", false, true},
          {I, "closed", "interstitial_closed", "closed", std::nullopt},
          {I, "opened", "interstitial_displayed", "displayed", std::nullopt},
          {I, "clicked", "interstitial_clicked", std::nullopt, std::nullopt},
          {B, "loaded", "banner_loaded", "show", true},
          {B, "noads", "banner_noads", "show", false},
          {B, "clicked", "banner_clicked", std::nullopt, std::nullopt},
          {V, "loaded", "rewarded_loaded", "preload", true, false, r::set},
          {V, "noads", "rewarded_noads", "preload", false, false, r::clear},
          {V, "show_video_finished", "rewarded_finished", "playback_ended", true},
          {V, "show_video_error", "rewarded_error", "playback_ended", false},
          {V, "show_video_aborted", "rewarded_aborted", "playback_ended", false},
          {V, "show_video_started", "rewarded_displayed", "displayed", std::nullopt},
          {V, "left_app", "rewarded_clicked", std::nullopt, std::nullopt},
      });
}

// Changes only the status that is matched; the row keeps its analytics, action and success. A pair
// that is not in the table changes nothing.
native_event_mapping& native_event_mapping::rename(std::string_view type, std::string_view status,
                                                   std::string new_status) {
  for (auto& row : rows_)
    if (row.type == type && row.status == status) row.status = std::move(new_status);
  return *this;
}

native_event_mapping& native_event_mapping::remove(std::string_view type, std::string_view status) {
  std::erase_if(rows_, [&](const native_status_row& row) { return row.type == type && row.status == status; });
  return *this;
}

native_event_mapping& native_event_mapping::add(native_status_row row) {
  // Removing first makes this a replacement, keeping the pair unique; find() returns the first
  // match, so an older row left in place would hide the new one.
  remove(row.type, row.status);
  rows_.push_back(std::move(row));
  return *this;
}

native_event_mapping& native_event_mapping::add_type(native_type_row row) {
  // A type has one event name, so a new row replaces the old one instead of standing behind it.
  std::erase_if(types_, [&](const native_type_row& t) { return t.type == row.type; });
  types_.push_back(std::move(row));
  return *this;
}

// The pointer leads into the table's own storage; adding or removing rows may invalidate it.
const native_status_row* native_event_mapping::find(std::string_view type, std::string_view status) const {
  const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const native_status_row& row) {
    return row.type == type && row.status == status;
  });
  return it == rows_.end() ? nullptr : &*it;
}

const std::string* native_event_mapping::event_name(std::string_view type) const {
  const auto it = std::find_if(types_.begin(), types_.end(), [&](const native_type_row& t) { return t.type == type; });
  return it == types_.end() ? nullptr : &it->event_name;
}

}  // namespace ads
