// Decodes an ad settings document from arbitrary bytes, validates it for a store and parses it, as a
// reply from the ad server is handled. The first byte picks the store and the build's switches.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/json.hpp"
#include "lib_ads/lib_ads_v2_settings.hpp"

namespace {

// Traps rather than asserts, so a broken rule still stops the process in builds with NDEBUG.
void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  static const char* const stores[] = {"play", "itunes", "amazon", "windows"};
  ads::settings_context context;
  // The two low bits index the four stores, so the index stays in range; the next three bits are
  // the switches. For example 0x0D picks "itunes", turns showAds off and banners_disabled on, and
  // leaves show_rewarded off.
  context.targetPlatform = stores[flags & 3];
  context.more_games_app_id = "tressimo";
  context.showAds = (flags & 4) == 0;
  context.banners_disabled = (flags & 8) != 0;
  context.show_rewarded = (flags & 16) != 0;
  context.provider_modules = {"pimvel", "admob", "applovin", "inmobi", "ironsource", "mytarget", "superawesome",
                              "unityads", "adcolony", "kidoz", "mobvista", "vungle", "appodeal", "chartboost"};

  // At least one byte is present here, so size - 1 cannot wrap; a lone flag byte decodes empty
  // text.
  auto document = engine::json_decode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (!document) return 0;
  // These two run before validation, so they meet documents of any decodable shape; their results
  // are dropped.
  ads::refresh_hours(*document);
  ads::min_time_between_ads(*document);
  // Only documents that pass validation are parsed, so the checks below are promises about
  // accepted settings.
  if (!ads::validate_settings(*document, context)) return 0;
  const ads::parsed_settings parsed = ads::parse_settings(*document, context);
  ads::settings_version(*document, context);

  for (const auto& [unit, map] : parsed.road_map) {
    check(!map.hooks.empty() && map.counter == 0);
    for (std::size_t i = 0; i < map.hooks.size(); ++i) {
      const ads::hook& h = map.hooks[i];
      check(ads::unit_of_type(h.ty) == unit);
      check(context.provider_modules.count(h.p) == 1);
      check(parsed.providers.count(h.p) == 1);
      check(h.displayed == 0 && !h.success && !h.last_try);
      // Hooks of a unit must come in ascending pr; equal values may stand side by side.
      if (i > 0) check(map.hooks[i - 1].pr <= h.pr);
    }
  }
  check(parsed.interstitials_disabled == parsed.hook_names.empty());
  return 0;
}
