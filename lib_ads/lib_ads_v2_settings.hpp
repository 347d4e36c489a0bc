#pragma once
// The ad settings document: validation, and the parse of the current store's entries into hooks, the
// per-unit road maps and the per-provider start records. Pure functions of the document and the build's
// facts, so the manager, the fuzzer and the benchmarks run the same code.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/json.hpp"
#include "lib_ads/ad_provider.hpp"

namespace ads {

// One unit's hooks in serving order and where its preload loop stands (positions are 1-based, 0 none).
struct road_map {
  std::vector<hook> hooks;
  int counter = 0;
  std::optional<int> starting_id;
  std::optional<std::string> listen_to;
  std::optional<std::string> last_provider_shown;
  std::optional<std::vector<int>> skipped;
  std::optional<std::string> mode;  // "skipped" while the skipped positions are tried

  hook* current() { return counter >= 1 && counter <= int(hooks.size()) ? &hooks[counter - 1] : nullptr; }
};

// What a provider is started with: {pid, sid, tid} of its first kept entry, with the "admob",
// "appodeal", "adcolony" and "vungle" rules applied.
struct provider_init {
  std::string provider;
  engine::Value init_params;
};

// The build facts the document is checked and parsed against.
struct settings_context {
  std::string targetPlatform;
  std::optional<std::string> more_games_app_id;
  bool showAds = false;
  bool banners_disabled = false;
  bool show_rewarded = false;
  std::set<std::string> provider_modules;  // provider ids that have a module in this build
  bool collect_log = false;                // fill parsed_settings::log (debug builds)
};

struct parsed_settings {
  std::set<std::string> hook_names;
  bool interstitials_disabled = true;
  bool is_eu = false;
  std::map<std::string, provider_init> providers;  // by provider id
  std::map<ad_unit, ads::road_map> road_map;
  std::vector<std::string> log;  // what the parse did, when the context asks for it
};

// True when the document may be applied on this build. Makes every reached entry's `pr` numeric.
bool validate_settings(engine::Value& document, const settings_context& context);

// Rebuilds everything from a validated document. Remaps and removes the store's entries in `document`
// itself (the in-memory copy; files are never touched).
parsed_settings parse_settings(engine::Value& document, const settings_context& context);

// A fresh circle: every hook's `displayed` 0, `counter` 0, no `listen_to`, `last_provider_shown`,
// `skipped` or `mode`; `starting_id` stays.
void reset_road_map(road_map& map);

// The store array's first entry's `v` of a valid document, else 0.
engine::Value settings_version(engine::Value& document, const settings_context& context);

// A copy of a settings document for debug output: every provider entry's ids (`pid`, `sid`, `tid`: app
// keys and signatures among them) read "<hidden>". Anything that is not a document comes back as it is.
engine::Value without_ids(const engine::Value& document);

// `uh` in hours and `tba` in seconds, converted the document's way.
double refresh_hours(const engine::Value& document);
std::optional<double> min_time_between_ads(const engine::Value& document);

}  // namespace ads
