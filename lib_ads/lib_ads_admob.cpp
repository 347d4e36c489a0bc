/*
 * Serves interstitials, banners and rewarded videos over one of two backends: a plugin chosen once
 * at construction, or the host library, looked up again at each use when there is no plugin. The
 * two take different argument lists, so each has its own builder. init must run before native
 * records can arrive, as it registers the listener. Rewarded readiness is a cached flag: native
 * records and the asynchronous check update it, and a show clears it. Show requests for
 * interstitials ask the backend first and continue in its callback.
 */
#include "lib_ads/lib_ads_admob.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "engine/display.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "lib_ads/lib_pimvel_win.hpp"
#include "native/ad_plugins.hpp"

namespace ads {
namespace {

// A null that holds an argument's position, so that the ones after it keep theirs; it also serves
// as a lasting target for const references.
const engine::Value kAbsent;

// No list at all gives null, while a list without entries gives an empty array, the same value the
// panel's clear button sends.
engine::Value test_devices_value(const std::optional<std::vector<std::string>>& devices) {
  if (!devices) return kAbsent;
  engine::Value list(Json::arrayValue);
  for (const auto& id : *devices) list.append(id);
  return list;
}

}  // namespace

lib_ads_admob::lib_ads_admob(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"admob", "AdmobEvent", "ADMOB ADS EVENT:"}, native_event_mapping::standard()) {
  // The platform test comes first, so "windows" does not look up a plugin even when the Android
  // plugins are enabled. The other stores need both the enterprise build and that flag.
  const app::Settings& s = app.settings();
  if (s.targetPlatform == "itunes" && s.orvaneEnterprise) {
    plugin_ = require_plugin();
  } else if (s.targetPlatform == "windows") {
    use_lib_pimvel_win(app);
  } else if (s.orvaneEnterprise && utils.use_android_plugins) {
    plugin_ = require_plugin();
  }
  test_devices_ = utils.get_test_devices();
}

std::uint32_t lib_ads_admob::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_banner | ad_operation::hide_banner | ad_operation::load_rewarded_video |
         ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video | ad_operation::onSystemEvent;
}

// Null while a plugin is present, so the plugin takes precedence. The library is asked for on each
// call, and callers check for null.
native::PimvelLib* lib_ads_admob::host() const { return plugin_ ? nullptr : app_.pimvelLib.offering("Admob"); }

// The pointer aims into the caller's hook and is valid only as long as that hook. Null covers both
// a missing hook and a missing id.
const engine::Value* lib_ads_admob::unit_id(const hook* h) {
  return h && !h->pid.isNull() ? &h->pid : nullptr;
}

std::vector<engine::Value> lib_ads_admob::plugin_load_args(const engine::Value& pid) const {
  const app::Settings& s = app_.settings();
  return {pid, s.ads_test_mode, s.child_directed, s.dff};
}

// The host takes words and nulls where the plugin takes booleans. In test mode with the other two
// flags off, an interstitial gets {pid, "test", null, null} and a banner {pid, "test", "no",
// null}.
std::vector<engine::Value> lib_ads_admob::host_load_args(const engine::Value& pid, bool banner) const {
  const app::Settings& s = app_.settings();
  const engine::Value child = s.child_directed ? engine::Value("child_directed") : banner ? engine::Value("no") : kAbsent;
  return {pid, s.ads_test_mode ? "test" : "production", child, s.dff ? engine::Value("dff") : kAbsent};
}

void lib_ads_admob::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;  // the SDK starts once per run
  log_action("init");
  initialized = true;
  const engine::Value& sid = init_params.isObject() ? init_params["sid"] : kAbsent;
  // Without a `sid` only this start call is skipped: the test devices are still sent and the
  // listener still registered.
  if (plugin_ && plugin_->offers("init") && !sid.isNull())
    plugin_->call("init", {sid, utils_.gdpr_consent, utils_.gdpr_request});
  if (plugin_ && plugin_->offers("set_test_devices")) plugin_->call("set_test_devices", {test_devices_value(test_devices_)});
  listen();
}

void lib_ads_admob::load_interstitial(const hook* h) {
  debug("load_interstitial");
  const engine::Value* pid = unit_id(h);
  // Leaves before the analytics call, so a load without an ad id is not counted.
  if (!pid) return;
  log_action("interstitial_load");
  if (plugin_) plugin_->call("load_interstitial", plugin_load_args(*pid));
  else if (auto* lib = host()) lib->Admob("load_interstitial", host_load_args(*pid, false));
}

void lib_ads_admob::show_interstitial(const hook*) {
  debug("show_interstitial");
  log_action("interstitial_show");
  if (plugin_) {
    // The show waits for the plugin's answer and may happen after this method returns. guarded
    // drops the answer if the adapter is gone by then. The analytics action above therefore counts
    // requests, not ads shown.
    plugin_->call("is_interstitial_loaded", {}, guarded([this](bool loaded) {
                    if (loaded && plugin_) plugin_->call("show_interstitial");
                  }));
  } else if (auto* lib = host()) {
    lib->Admob("isLoaded", {kAbsent, kAbsent, kAbsent, kAbsent}, guarded([this](bool loaded) {
                 debug(std::string("is loaded: ") + (loaded ? "true" : "false"));
                 if (!loaded) return;
                 // The library is looked up again because the answer can come later, when the
                 // earlier pointer may no longer hold.
                 if (auto* now = host()) now->Admob("show_interstitial");
               }));
  }
}

void lib_ads_admob::load_banner(const hook* h) {
  debug("load_banner");
  const engine::Value* pid = unit_id(h);
  if (!pid) return;
  log_action("banner_load");
  // `h` cannot be null here, since unit_id found an id in it. Without a "yAlign" key the banner
  // goes to the top.
  const engine::Value align = h->get("yAlign");
  const engine::Value y_align = align.isNull() ? engine::Value("top") : align;
  if (plugin_) {
    const std::string& orientation = app_.settings().orientation;
    std::vector<engine::Value> args = plugin_load_args(*pid);
    // The plugin reads the alignment as its fifth argument and the orientation as its sixth.
    args.push_back(y_align);
    args.push_back(orientation.empty() ? "portrait" : orientation);
    plugin_->call("load_banner", std::move(args));
  } else if (auto* lib = host()) {
    std::vector<engine::Value> args = host_load_args(*pid, true);
    // The null fills the fifth position, so the alignment arrives as the host's sixth argument.
    args.push_back(kAbsent);
    args.push_back(y_align);
    lib->Admob("load_banner", std::move(args));
  }
}

void lib_ads_admob::show_banner() {
  debug("show_banner");
  if (plugin_) plugin_->call("show_banner");
  else if (auto* lib = host()) lib->Admob("show_banner");
}

void lib_ads_admob::hide_banner() {
  debug("hide_banner");
  if (plugin_) plugin_->call("hide_banner");
  else if (auto* lib = host()) lib->Admob("hide_banner");
}

void lib_ads_admob::load_rewarded_video(const hook* h) {
  debug("load_rewarded_video");
  const engine::Value* pid = unit_id(h);
  if (!pid) return;
  log_action("rewarded_load");
  if (plugin_) {
    plugin_->call("load_video", plugin_load_args(*pid));
  } else if (auto* lib = host()) {
    // Clears an earlier "ready" before the new load, so that is_rewarded_video_ready is false
    // until a record or the asynchronous check says otherwise. The plugin branch leaves the cached
    // value as it is.
    rewarded_video_preloaded = false;
    lib->Admob("load_video", host_load_args(*pid, false));
  }
}

bool lib_ads_admob::is_rewarded_video_ready(const hook*) {
  debug("is_rewarded_video_ready");
  debug("is_rewarded_video_ready: " + flag_text(rewarded_video_preloaded));
  // Answers from the cache without asking the backend; a flag that was never set counts as not
  // ready.
  return rewarded_video_preloaded.value_or(false);
}

void lib_ads_admob::show_rewarded_video(const hook*) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // The last branch below uses host() without a null check, so it relies on has_backend having
  // ruled out the case of no backend.
  if (!is_rewarded_video_ready() || !has_backend()) return;
  // Cleared before the show, so another request finds nothing ready until the flag is set again.
  rewarded_video_preloaded = false;
  if (plugin_) plugin_->call("show_video");
  else host()->Admob("show_video");
}

void lib_ads_admob::is_rewarded_video_ready_check_async() {
  debug("is_rewarded_video_ready_check_async");
  // The answer replaces the cached flag whichever way it falls. With neither backend nothing is
  // asked and the flag keeps its value.
  auto store = guarded([this](bool loaded) {
    debug(std::string("is_rewarded_video_ready_check_native: ") + (loaded ? "true" : "false"));
    rewarded_video_preloaded = loaded;
  });
  if (plugin_) plugin_->call("is_video_loaded", {}, std::move(store));
  else if (auto* lib = host()) lib->Admob("isVideoLoaded", {kAbsent, kAbsent, kAbsent, kAbsent}, std::move(store));
}

void lib_ads_admob::pause_admob(std::optional<bool> flag) {
  // An absent flag means resume. Under a plugin or on "itunes" the call ends after the debug line.
  const bool pause = flag.value_or(false);
  debug(std::string("pause_admob ") + (pause ? "true" : "false"));
  if (app_.settings().targetPlatform == "itunes" || plugin_) return;
  if (auto* lib = host()) lib->Admob(pause ? "on_pause" : "on_resume");
}

void lib_ads_admob::destroy_admob() {
  debug("destroy_admob");
  if (plugin_) return;
  if (auto* lib = host()) lib->Admob("on_destroy");
}

void lib_ads_admob::onSystemEvent(const std::string& type) {
  debug(type);
  if (type == "applicationExit") {
    destroy_admob();
  } else if (type == "applicationSuspend") {
    pause_admob(true);
  } else if (type == "applicationResume") {
    pause_admob(false);
    // The cached readiness may be out of date after a suspension, so the backend is asked again.
    is_rewarded_video_ready_check_async();
  }
}

std::shared_ptr<engine::Group> lib_ads_admob::test(double x, double y) {
  const engine::Value params = test_params();
  // A missing record is a call without a hook, as the panel's buttons make it.
  const auto with = [params](const char* key, auto call) {
    // The captures are copies, as the button outlives this method. `h` ends with the tap, so
    // `call` must not store its address.
    return [params, key, call] {
      if (params[key].isObject()) {
        const hook h = hook_from_record(params[key]);
        call(&h);
      } else {
        call(nullptr);
      }
    };
  };
  // `argument` is a function so that its value is read at the tap, not when the panel is built.
  // `operation` is kept as a bare pointer and must be a string literal.
  const auto plugin_call = [this](const char* operation, std::function<engine::Value()> argument) {
    return [this, operation, argument] {
      if (!plugin_ || !plugin_->offers(operation)) return;
      if (argument) plugin_->call(operation, {argument()});
      else plugin_->call(operation);
    };
  };
  return test_panel(
      x, y,
      {
          {{"Init", [this, params] { init(params["interstitial_params"]); }}},
          {{"Show banner", with("banner_params", [this](const hook* h) { load_banner(h); })},
           {"Hide banner", [this] { hide_banner(); }}},
          {{"Load interstitial", with("interstitial_params", [this](const hook* h) { load_interstitial(h); })},
           {"Show interstitial", [this] { show_interstitial(); }}},
          {{"Load Rewarded", with("rewarded_video_params", [this](const hook* h) { load_rewarded_video(h); })},
           {"Show Rewarded", with("rewarded_video_params", [this](const hook* h) { show_rewarded_video(h); })},
           {"Rewarded Ready",
            [this] { debug(std::string("video ready: ") + (is_rewarded_video_ready() ? "true" : "false")); }}},
          {{"Set Test Devices", plugin_call("set_test_devices", [this] { return test_devices_value(test_devices_); })},
           {"List Test Devices", plugin_call("list_test_devices", {})},
           {"Clear Test Devices", plugin_call("set_test_devices", [] { return engine::Value(Json::arrayValue); })}},
      });
}

}  // namespace ads
