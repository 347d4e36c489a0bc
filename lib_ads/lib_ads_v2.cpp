// The manager's life cycle: module load, the start timer, `init` with its refusals, the advertising id,
// the start step, system events, the audio around network ads, the scene counter and the log.
#include "lib_ads/lib_ads_v2.hpp"

#include "engine/events.hpp"

#include <cmath>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "lib_ads/lib_ads_config.hpp"
#include "native/plugins.hpp"

namespace ads {

namespace {
constexpr double kStartDelayMs = 5000;
constexpr double kAdidPollMs = 1000;
constexpr int kAdidPolls = 10;
constexpr double kAudioResumeMs = 1000;
constexpr double kMutedVolume = 0.0001;
}  // namespace

lib_ads_v2::lib_ads_v2(app::App& app) : utils(app), app_(app) {
  const app::Settings& s = app.settings();
  is_simulator = app.rt.device().environment == "simulator";
  // `nativeutils` stays null on the simulator, without the setting, or when the cast fails;
  // advertising_id_step then goes on without polling.
  if (s.orvaneEnterprise && !is_simulator && app.plugins) {
    nativeutils = dynamic_cast<native::NativeUtils*>(app.plugins->require("plugin.pimvel.nativeutils"));
    if (nativeutils) nativeutils->SetDebugMode(s.debug);
  }
  test_mode = s.ads_test_mode;
  provider_mode = s.ads_provider_mode;
  banners_disabled = app::is_true(s.banners_disabled);
  show_rewarded = app::is_true(s.force_show_rewarded);
  change_scene_max_counter = s.change_scene_max_counter.value_or(7);

  switch_ = lib_ads_config(app.rt.files());
  // An absent mode matches none of these branches, and "config" without a decoded switch adds
  // nothing either; with one, an id such as "admob" maps to "lib_ads.lib_ads_admob".
  if (provider_mode == "fyber") {
    provider_modules = {{"fyber", "lib_ads.lib_ads_fyber"}, {"admob", "lib_ads.lib_ads_admob"}};
  } else if (provider_mode == "appodeal") {
    provider_modules = {{"appodeal", "lib_ads.lib_ads_appodeal"}, {"chartboost", "lib_ads.lib_ads_chartboost"}};
  } else if (provider_mode == "config" && switch_) {
    for (const auto& id : providers_of_store(*switch_, s.targetPlatform)) provider_modules[id] = "lib_ads.lib_ads_" + id;
  }
  provide_build_modules();
  if (s.debug) {
    engine::Value dump(Json::objectValue);
    for (const auto& [id, module] : provider_modules) dump[id] = module;
    log("PROVIDERS:");
    app.utils->print_r(dump);
  }

  autoinit_timer.start(app.rt.timers(), kStartDelayMs, [this](int) {
    // init() below can reach cancel_timers() while this callback still runs, so the slot is
    // cleared first. System events are heard only from here on: a suspend in the first 5 s goes
    // unnoticed.
    autoinit_timer.clear();
    system_listener_.reset();
    system_listener_ = engine::own(app_.rt.input(), app_.rt.input().addSystemListener(
                                                        [this](const std::string& type) { on_system_event(type); }));
    init();
  }, 1, "lib_ads autoinit");
}

lib_ads_v2::~lib_ads_v2() = default;  // the owned listeners, timers and request cancel themselves

double lib_ads_v2::now() const { return app_.rt.system_time(); }

void lib_ads_v2::log(const std::string& message) const { ads_debug_log(app_, "LIB_ADS_V2", message); }

void lib_ads_v2::lib_ads_v2_event(const char* result, const char* info) {
  engine::Value event(Json::objectValue);
  event["phase"] = "init";
  event["result"] = result;
  if (info) event["info"] = info;
  app_.rt.events().dispatch("lib_ads_v2_event", event);
}

// Each refusal returns before `initialized` is set, so a later call can still succeed once its
// condition has changed. Forced rewarded videos let the start go on even with ads switched off.
void lib_ads_v2::init() {
  log("init()");
  if (!app::is_true(app_.settings().showAds) && !show_rewarded) {
    log("ads disabled");
    return lib_ads_v2_event("ads_disabled", "ads_disabled");
  }
  if (is_simulator && !skip_simulator_check) {
    app_.rt.log("WARNING: LIB_ADS NOT AVAILABLE ON SIMULATOR! EXITING ...");
    return lib_ads_v2_event("ads_disabled", "is_simulator");
  }
  if (!provider_mode) {
    log("NO PROVIDER MODE SPECIFIED! EXITING ...");
    return lib_ads_v2_event("ads_disabled", "no_provider_mode");
  }
  if (initialized) {
    log("lib_ads already initialized");
    return;
  }
  // Set before the id step because that may wait on polls for about 10 s; a second init()
  // meanwhile returns above instead of starting another sequence.
  initialized = true;
  advertising_id_step();
}

void lib_ads_v2::advertising_id_step() {
  // A saved id, even a fallback UUID, ends the search here, so the plugin is not asked again while
  // the file is readable.
  if (utils.load_adid()) return start_step();
  if (!nativeutils) return start_step();
  nativeutils->requestAdvertisingId_async();
  check_adid_timer.start(app_.rt.timers(), kAdidPollMs, [this](int count) { poll_advertising_id(count); }, kAdidPolls,
                         "lib_ads adid poll");
}

void lib_ads_v2::poll_advertising_id(int count) {
  const std::optional<std::string> id = nativeutils->getStoredAdvertisingId();
  log(std::to_string(count) + ". Advertising ID Pimvel: " + id.value_or("nil"));
  if (id) {
    // Stops the remaining repeats, which would otherwise run start_step again.
    check_adid_timer.cancel();
    utils.save_adid(id);
    return start_step();
  }
  if (count < kAdidPolls) return;
  check_adid_timer.cancel();
  // Reached at count 10 without an id. If there is no UUID either, the start goes on and nothing
  // is saved, so the next init() asks again.
  if (const auto uuid = nativeutils->get_random_UUID()) {
    utils.save_adid(uuid, true);
    log("Advertising ID Pimvel (UUID): " + *uuid);
  }
  start_step();
}

void lib_ads_v2::start_step() {
  // Gives the resume check a starting point; without it, a resume with no recorded suspend would
  // be measured from 0 and could force a restart.
  last_suspended = now();
  global_last_ad_shown = now();
  cancel_timers();
  can_serve_ads.reset();
  load_data_file();
  load_settings();
  if (should_update_settings()) get_remote_settings();
  else on_settings_updated();
}

void lib_ads_v2::cancel_timers() {
  autoinit_timer.cancel();
  check_adid_timer.cancel();
  for (auto& [unit, slot] : preload_timers) {
    if (!slot.set()) continue;
    log(std::string("cancel preload timer: ") + unit_name(unit));
    slot.cancel();
  }
}

void lib_ads_v2::on_system_event(const std::string& type) {
  log("-------- " + type + " ----------------------------------------");
  for (auto& [id, record] : providers_data)
    if (record.lib && record.lib->offers(ad_operation::onSystemEvent)) record.lib->onSystemEvent(type);
  if (type == "applicationExit") {
    cancel_timers();
  } else if (type == "applicationSuspend") {
    last_suspended = now();
  } else if (type == "applicationResume" && (app::is_true(app_.settings().showAds) || show_rewarded)) {
    // In seconds. Suspended at 1000 and resumed at 4700 gives 3700, a restart in release builds;
    // exactly 3600 does not restart.
    const double limit = app_.settings().debug ? 600 : 3600;
    if (now() - last_suspended.value_or(0) > limit) {
      log("Too long in suspend - REINIT LIB_ADS_V2");
      cancel_timers();
      // Passing true for `keep_state` leaves the banner's hidden flag as it was, so a banner that
      // was allowed to show may come back after the restart.
      hide_banner(true, true);
      hide_panel(true);
      // Without this, init() would return early as already initialized.
      initialized = false;
      init();
    }
  }
}

void lib_ads_v2::on_ios_ads_event(const engine::Value& record) {
  if (app_.settings().targetPlatform != "itunes" || !record.isObject()) return;
  engine::Audio& audio = app_.rt.audio();
  const engine::Value& mode = record["mode"];
  // Only an explicit false counts as covered; a missing or non-boolean mode takes the resume path
  // below.
  if (mode.isBool() && !mode.asBool()) {
    // A resume still pending from an earlier ad would bring the sound back during this one.
    audio_timer_.cancel();
    audio.pause_all();
    audio.set_master_volume(kMutedVolume);
    log("on_ios_ads_event - volume set to: " + engine::format_number(audio.master_volume()));
    return;
  }
  audio_timer_.start(app_.rt.timers(), kAudioResumeMs, [this](int) {
    engine::Audio& a = app_.rt.audio();
    a.resume_all();
    // resume_all can also restart music that the session has turned off, so it is paused again
    // before the volume is raised. An unset choice counts as on.
    const bool music_off = app_.session.music.has_value() && !*app_.session.music;
    if (music_off && app_.sounds && app_.sounds->channels && app_.sounds->channels->bgMusic)
      a.pause(*app_.sounds->channels->bgMusic);
    a.set_master_volume(1);
    log("on_ios_ads_event - volume set to: " + engine::format_number(a.master_volume()));
  }, 1, "timer_on_ios_ads_event");
}

void lib_ads_v2::ad_covers_app(bool covered) {
  engine::Value record(Json::objectValue);
  record["name"] = "ios_ads_event";
  record["mode"] = !covered;
  on_ios_ads_event(record);
}

bool lib_ads_v2::change_scene(const std::string& placement) {
  if (interstitials_disabled) {
    log("change scene - interstitials disabled");
    return false;
  }
  if (road_map.count(ad_unit::interstitial) && can_serve(ad_unit::interstitial)) {
    change_scene_counter = change_scene_counter.value_or(0) + 1;
    log("Change scene " + std::to_string(*change_scene_counter) + " / " + engine::format_number(change_scene_max_counter));
    // With a maximum of 7, calls 1 to 6 return false and the seventh tries to show. If it is
    // refused, the count stays, so the eighth call tries at once.
    if (app::is_true(app_.settings().showAds) && initialized && *change_scene_counter >= change_scene_max_counter) {
      if (!is_valid_hook_name(placement)) {
        log("change scene() - bad hook name: " + placement);
        return false;
      }
      // The pacing is decided here, so the show itself is forced.
      const hook* current = road_map.at(ad_unit::interstitial).current();
      if (current && should_show_interstitial(*current)) {
        // True reports that a show was requested; show_interstitial's own result is not passed on.
        change_scene_counter = 0;
        show_interstitial(placement, true);
        return true;
      }
    }
  }
  log("change scene() - interstitals not ready");
  return false;
}

}  // namespace ads
