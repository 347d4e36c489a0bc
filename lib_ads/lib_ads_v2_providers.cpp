// The provider registry, the parse into hooks and provider records, starting the providers, the
// serving gates and the unit events the manager takes from its providers.
#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

settings_context lib_ads_v2::context() const {
  const app::Settings& s = app_.settings();
  settings_context c;
  c.targetPlatform = s.targetPlatform;
  // An empty id stays unset, and validation then compares the document's "a" with null instead of
  // with an empty string.
  if (!s.more_games_app_id.empty()) c.more_games_app_id = s.more_games_app_id;
  c.showAds = app::is_true(s.showAds);
  c.banners_disabled = banners_disabled;
  c.show_rewarded = show_rewarded;
  c.collect_log = s.debug;
  // Provider ids go in, not module names: the parse drops an entry whose remapped id is missing
  // from this set.
  for (const auto& [id, module] : provider_modules) c.provider_modules.insert(id);
  return c;
}

// The document is mutable because validation rewrites an integer `pr` in place, 5 becoming 5.0.
bool lib_ads_v2::validate_settings(engine::Value& document) const { return ads::validate_settings(document, context()); }

void lib_ads_v2::provide_module(const std::string& module_name, module_factory factory) {
  factories_[module_name] = std::move(factory);
}

// Goes from provider id to module name to factory. The instance is stored under the module name,
// so two ids mapped to one module share it. An unknown id or a name without a factory gives null.
std::shared_ptr<ad_provider> lib_ads_v2::load_module(const std::string& provider) {
  const auto name = provider_modules.find(provider);
  if (name == provider_modules.end()) return nullptr;
  if (const auto loaded = modules_.find(name->second); loaded != modules_.end()) return loaded->second;
  const auto factory = factories_.find(name->second);
  if (factory == factories_.end()) {
    log("no module in this build: " + name->second);
    return nullptr;
  }
  return modules_[name->second] = factory->second();
}

void lib_ads_v2::parse_settings() {
  // The parse edits `settings` itself: renamed ids are written back and removed entries leave the
  // list.
  parsed_settings parsed = ads::parse_settings(settings, context());
  for (const auto& line : parsed.log) log(line);
  is_eu = parsed.is_eu;
  utils.gdpr_request = parsed.is_eu;
  interstitials_disabled = parsed.interstitials_disabled;
  hook_names = std::move(parsed.hook_names);
  // Records start over with `initialized` false while load_module() hands back stored instances,
  // so the next init_providers() calls init again on a module that was started before.
  providers_data.clear();
  for (auto& [id, record] : parsed.providers)
    providers_data[id] = provider_data{id, load_module(id), std::move(record.init_params), false};
  road_map = std::move(parsed.road_map);
  if (app_.settings().debug) {
    log("ROAD MAP:");
    print_road_map();
  }
}

void lib_ads_v2::print_road_map() const {
  engine::Value dump(Json::objectValue);
  for (const auto& [unit, map] : road_map)
    for (const hook& h : map.hooks) dump[unit_name(unit)].append(h.p + " (" + h.ty + ")");
  app_.utils->print_r(dump);
}

void lib_ads_v2::reset_road_map(ad_unit unit) {
  if (const auto found = road_map.find(unit); found != road_map.end()) ads::reset_road_map(found->second);
}

// A record lacking its module, its start parameters or an init operation stays uninitialized:
// is_provider_ready() denies it, and a later call tries it again.
void lib_ads_v2::init_providers() {
  for (auto& [id, record] : providers_data) {
    if (record.initialized) {
      log("provider already initialized: " + id);
    } else if (record.lib && record.init_params && record.lib->offers(ad_operation::init)) {
      record.lib->init(*record.init_params);
      record.initialized = true;
    } else {
      log("provider initialization failed: " + id);
    }
  }
}

bool lib_ads_v2::is_provider_ready(const std::optional<std::string>& provider) const {
  if (!provider) return false;
  const auto found = providers_data.find(*provider);
  return found != providers_data.end() && found->second.lib && found->second.initialized;
}

namespace {
// With showAds off, show_rewarded still lets the video unit through, and no other.
bool ads_on_for(const app::Settings& s, bool show_rewarded, ad_unit unit) {
  return app::is_true(s.showAds) || (show_rewarded && unit == ad_unit::video);
}
}  // namespace

bool lib_ads_v2::can_serve(ad_unit unit) const {
  if (!initialized) {
    log("Not initialized - cant serve ads!");
    return false;
  }
  if (!ads_on_for(app_.settings(), show_rewarded, unit)) {
    log("Ads disabled - cant serve ads!");
    return false;
  }
  // on_settings_updated() leaves this map present but empty, so a unit stays closed until an entry
  // for it is set to true. The count() test keeps at() from throwing.
  const bool open = can_serve_ads && can_serve_ads->count(unit) && can_serve_ads->at(unit);
  if (!open) log(std::string(unit_name(unit)) + " not ready yet - cant serve ads!");
  return open;
}

// Unlike can_serve(), this ignores whether the unit is open yet; it asks whether ads are on for it
// and the road map has hooks for it.
bool lib_ads_v2::ad_unit_enabled(ad_unit unit) const {
  return ads_on_for(app_.settings(), show_rewarded, unit) && road_map.count(unit);
}

void lib_ads_v2::set_preload_timer(ad_unit unit, std::optional<double> delay) {
  timer_slot& slot = preload_timers[unit];
  // The old timer goes before the checks below, so an empty delay or a disabled unit amounts to a
  // plain cancel.
  if (slot.set()) {
    log(std::string("removing preload timer for: ") + unit_name(unit));
    slot.cancel();
  }
  if (!delay || !ad_unit_enabled(unit)) return;
  log(std::string("setting preload timer for: ") + unit_name(unit) + " in " + engine::format_number(*delay) + " sec");
  const double seconds = *delay;
  // The delay is in seconds and the timer takes milliseconds: 1.5 becomes 1500.
  slot.start(app_.rt.timers(), seconds * 1000, [this, unit, seconds](int) { on_preload_timer(unit, seconds); }, 1,
             std::string("lib_ads preload ") + unit_name(unit));
}

void lib_ads_v2::remove_unit_listeners() { unit_listeners_.clear(); }

void lib_ads_v2::on_unit_event(ad_unit unit, const engine::Value& event) {
  // The unit handlers can count on getting an object.
  if (!event.isObject()) return;
  switch (unit) {
    case ad_unit::interstitial: return on_interstitial_event(event);
    case ad_unit::video: return on_video_event(event);
    case ad_unit::banner: return on_banner_event(event);
    case ad_unit::panel: return on_panel_event(event);
  }
}

}  // namespace ads
