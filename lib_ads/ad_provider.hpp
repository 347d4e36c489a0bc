#pragma once
// The records the ad manager serves from and the contract of a provider module (an ad network's adapter
// or the house-ad network). A provider answers only through the four unit events on the global bus
// ("interstitial_event", "video_event", "banner_event", "panel_event").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json.hpp"

namespace ads {

enum class ad_unit { interstitial, banner, video, panel };
inline constexpr ad_unit kAdUnits[] = {ad_unit::interstitial, ad_unit::banner, ad_unit::video, ad_unit::panel};

// "interstitial", "banner", "video", "panel".
const char* unit_name(ad_unit unit);
// The unit a hook type serves: "interstitial" and "interstitial_video" the interstitial unit, "banner",
// "rewarded_video" the video unit, "panel"; any other type none.
std::optional<ad_unit> unit_of_type(std::string_view type);

// One kept provider entry of the current store, as every provider call receives it. The typed fields
// are those the manager and the adapters read; `par` holds the other keys its "par" text brought.
struct hook {
  std::string p;            // provider id, after the legacy remap
  engine::Value pid, sid, tid;
  double pr = 0;            // priority; hooks of a unit are served in ascending order
  std::string ty;           // ad type
  engine::Value s;          // initial-show flag
  double cap = 1;           // displays per preload circle; absent or not numeric: 1
  engine::Value mid;        // cap group; absent or the number 0: none
  engine::Value fpe;        // the number 1: skip while its provider was the unit's last shown
  engine::Value v;          // document version (first entry only)
  std::optional<std::string> p_orig;  // the provider id before a remap
  engine::Value par;  // an object once a key lands on it

  // Run-time state, cleared by every parse.
  int displayed = 0;
  std::optional<bool> success;
  std::optional<double> last_try;

  // A key of the hook as the entry and its "par" gave it: a typed field or a `par` key; null when absent.
  engine::Value get(std::string_view key) const;
};

// The operations a provider may offer; the manager asks `offers` before every call.
enum class ad_operation : std::uint32_t {
  init = 1u << 0,
  load_interstitial = 1u << 1,
  load_video = 1u << 2,
  show_interstitial = 1u << 3,
  show_video = 1u << 4,
  load_rewarded_video = 1u << 5,
  is_rewarded_video_ready = 1u << 6,
  show_rewarded_video = 1u << 7,
  load_banner = 1u << 8,
  hide_banner = 1u << 9,
  destroy_banner = 1u << 10,
  load_panel = 1u << 11,
  show_panel = 1u << 12,
  hide_panel = 1u << 13,
  onSystemEvent = 1u << 14,
};
constexpr std::uint32_t operator|(ad_operation a, ad_operation b) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t operator|(std::uint32_t a, ad_operation b) { return a | static_cast<std::uint32_t>(b); }

// A provider module. Every operation is optional: a module overrides the ones it has and names them in
// `operations()`; the manager calls nothing else. Only is_rewarded_video_ready's answer is used.
class ad_provider {
 public:
  virtual ~ad_provider() = default;

  virtual std::uint32_t operations() const = 0;
  bool offers(ad_operation op) const { return (operations() & static_cast<std::uint32_t>(op)) != 0; }

  virtual void init(const engine::Value& /*init_params*/) {}
  virtual void load_interstitial(const hook&) {}
  virtual void load_video(const hook&) {}
  virtual void show_interstitial(const hook&) {}
  virtual void show_video(const hook&) {}
  virtual void load_rewarded_video(const hook&) {}
  virtual bool is_rewarded_video_ready(const hook&) { return false; }
  virtual void show_rewarded_video(const hook&) {}
  virtual void load_banner(const hook&) {}
  virtual void hide_banner(const hook&) {}
  virtual void destroy_banner(const hook&) {}
  virtual void load_panel(const hook&) {}
  virtual void show_panel(const hook&) {}
  virtual void hide_panel(const hook&) {}
  virtual void onSystemEvent(const std::string& /*type*/) {}
};

}  // namespace ads
