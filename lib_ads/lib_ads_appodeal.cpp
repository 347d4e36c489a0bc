/*
 * Answers load requests from what the plugin already has cached and shows an ad only if one is
 * there. init starts the plugin with automatic caching and gives it a callback into on_adsRequest.
 * Unit events therefore have two sources: answer_load makes the reply to a load, and on_adsRequest
 * turns later phases such as display, closing and the end of playback into events through the
 * mapping. Without a plugin each readiness question gives false, so loads report failure and shows
 * only print a message.
 */
#include "lib_ads/lib_ads_appodeal.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/runtime.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"
#include "native/plugins.hpp"

namespace ads {
namespace {

// The plugin's phases, by ad type; the load phases count for analytics only.
native_event_mapping appodeal_mapping() {
  // A row holds type, phase, analytics name, unit action and success value. A row without an
  // action is logged and goes no further; that covers all banner rows and the loaded, failed and
  // clicked phases, since answer_load has already replied to the load itself.
  const std::string I = "interstitial", B = "banner", V = "rewardedVideo";
  const std::nullopt_t none = std::nullopt;
  return native_event_mapping(
      {{I, "interstitial_event"}, {B, "banner_event"}, {V, "video_event"}},
      {
          {I, "loaded", "interstitial_loaded", none, none},
          {I, "failed", "interstitial_noads", none, none},
          {I, "displayed", "interstitial_displayed", "displayed", none},
          {I, "closed", "interstitial_closed", "closed", none},
          {I, "clicked", "interstitial_clicked", none, none},
          {V, "loaded", "rewarded_loaded", none, none},
          {V, "failed", "rewarded_noads", none, none},
          {V, "playbackBegan", "rewarded_displayed", "displayed", none},
          {V, "playbackEnded", "rewarded_finished", "playback_ended", true},
          {V, "clicked", "rewarded_clicked", none, none},
          {B, "loaded", "banner_loaded", none, none},
          {B, "failed", "banner_noads", none, none},
          {B, "clicked", "banner_clicked", none, none},
      });
}

// Builds the options for both the banner readiness question and the banner show; a hook without
// yAlign gives "top".
engine::Value banner_options(const hook& h) {
  const engine::Value align = h.get("yAlign");
  engine::Value options(Json::objectValue);
  options["yAlign"] = align.isNull() ? engine::Value("top") : align;
  return options;
}

const std::string kDashes(38, '-');

}  // namespace

lib_ads_appodeal::lib_ads_appodeal(app::App& app, lib_ads_utils& utils)
    : ad_adapter(app, utils, {"appodeal", "", ""}, appodeal_mapping()) {
  // plugin_ ends up null if there is no plugin registry or if the object returned is not a
  // PublishedAdPlugin, so each use of it has to be guarded.
  if (app.plugins) plugin_ = dynamic_cast<native::PublishedAdPlugin*>(app.plugins->require("plugin.appodeal"));
}

std::uint32_t lib_ads_appodeal::operations() const {
  return ad_operation::init | ad_operation::load_interstitial | ad_operation::show_interstitial |
         ad_operation::load_banner | ad_operation::hide_banner | ad_operation::load_rewarded_video |
         ad_operation::is_rewarded_video_ready | ad_operation::show_rewarded_video;
}

void lib_ads_appodeal::init(const engine::Value& init_params) {
  debug("init");
  if (initialized) return;
  // Set before the id is looked at, so a first call without a pid also counts as the
  // initialization and later calls return above.
  initialized = true;
  const engine::Value& pid = init_params.isObject() ? init_params["pid"] : engine::Value::nullSingleton();
  if (pid.isNull()) return;
  log_action("init");
  engine::Value types(Json::arrayValue);
  // Only flags that are boolean true count; a string or number is ignored. With banner and
  // rewarded_video true and interstitial absent, the list becomes ["banner", "rewardedVideo"].
  // Note that the flag rewarded_video and the plugin's type name are spelled differently.
  for (const auto& [flag, type] : {std::pair{"banner", "banner"}, {"interstitial", "interstitial"},
                                   {"rewarded_video", "rewardedVideo"}})
    if (init_params[flag].isBool() && init_params[flag].asBool()) types.append(type);
  // An empty list becomes null so that supportedAdTypes is left out of the options below, rather
  // than sent as a list of no types.
  if (types.empty()) types = engine::Value();
  app_.utils->print_r(types, std::string("supported ad types:"));
  if (!plugin_) return;
  engine::Value options(Json::objectValue);
  options["appKey"] = pid;
  options["testMode"] = app_.settings().ads_test_mode;
  options["autoCacheAds"] = true;
  if (!types.isNull()) options["supportedAdTypes"] = types;
  // The plugin may keep this callback longer than the adapter lives. The weak pointer expires
  // together with alive_, so an event arriving after destruction is dropped before the captured
  // this is touched.
  plugin_->init(
      [this, alive = std::weak_ptr<const int>(alive_)](const engine::Value& e) {
        if (alive.lock()) on_adsRequest(e);
      },
      options);
}

bool lib_ads_appodeal::is_loaded(const std::string& type, const engine::Value& options) const {
  // The null test comes first, so a true result also tells callers that plugin_ may be
  // dereferenced.
  return plugin_ && plugin_->isLoaded(type, options);
}

// Unlike events from on_adsRequest, this one has no _event field, because no native record lies
// behind it.
void lib_ads_appodeal::answer_load(const char* event_name, const char* action, bool success) {
  engine::Value out(Json::objectValue);
  out["provider"] = identity().network;
  out["action"] = action;
  out["success"] = success;
  app_.rt.events().dispatch(event_name, std::move(out));
}

void lib_ads_appodeal::load_interstitial(const hook&) {
  debug("load_interstitial");
  log_action("interstitial_load");
  answer_load("interstitial_event", "preload", is_loaded("interstitial"));
}

void lib_ads_appodeal::load_rewarded_video(const hook&) {
  debug("load_rewarded_video");
  log_action("rewarded_load");
  answer_load("video_event", "preload", is_loaded("rewardedVideo"));
}

void lib_ads_appodeal::load_banner(const hook& h) {
  debug("load_banner");
  log_action("banner_load");
  // A banner load is also its show: if one is cached it goes up at once, and the answer carries
  // the action "show" where the other two loads say "preload". The answer reports this readiness
  // result, not whether the later show succeeded.
  const bool loaded = is_loaded("banner", banner_options(h));
  if (loaded) show_banner(h);
  else debug("banner not available - load");
  answer_load("banner_event", "show", loaded);
}

void lib_ads_appodeal::show_cached(const std::string& type, const std::string& missing) {
  // Needs no null check of its own, as is_loaded gives false without a plugin.
  if (is_loaded(type)) plugin_->show(type);
  else debug(missing + " not available");
}

void lib_ads_appodeal::show_interstitial(const hook&) {
  debug("show_interstitial");
  log_action("interstitial_show");
  show_cached("interstitial", "interstitial");
}

void lib_ads_appodeal::show_rewarded_video(const hook&) {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  show_cached("rewardedVideo", "rewardedVideo");
}

bool lib_ads_appodeal::is_rewarded_video_ready(const hook&) {
  debug("is_rewarded_video_ready");
  const bool ready = is_loaded("rewardedVideo");
  debug("is_rewarded_video_ready: " + flag_text(ready));
  return ready;
}

void lib_ads_appodeal::show_banner(const hook& h) {
  debug("show_banner");
  // Readiness is asked again because this method can also be called directly, without load_banner
  // before it.
  if (is_loaded("banner")) plugin_->show("banner", banner_options(h));
  else debug("banner not available - show");
}

void lib_ads_appodeal::hide_banner(const hook&) {
  debug("hide_banner");
  if (plugin_) plugin_->hide("banner");
}

void lib_ads_appodeal::on_adsRequest(const engine::Value& event) {
  debug(kDashes);
  app_.utils->print_r(event, identity().dump_title);
  debug(kDashes);
  // The plugin's init phase is dumped to the log but is no ad result, so it stops here.
  if (!event.isObject() || event["phase"] == "init") return;
  const engine::Value& type = event["type"];
  const engine::Value& phase = event["phase"];
  if (!type.isString() || !phase.isString()) return;
  const native_status_row* row = mapping().find(type.asString(), phase.asString());
  const std::string* name = mapping().event_name(type.asString());
  // Types or phases outside the mapping are dropped without analytics or an event.
  if (!row || !name) return;
  // Logging comes before the action test, so that phases without a unit action are still counted.
  // For example, rewardedVideo with playbackEnded logs rewarded_finished, then dispatches
  // video_event with action playback_ended, success true and the plugin's data; playbackBegan
  // sends action displayed with no success field.
  log_action(row->analytics);
  if (!row->action) return;
  engine::Value out(Json::objectValue);
  out["provider"] = identity().network;
  out["_event"] = event;
  out["action"] = *row->action;
  if (row->success) out["success"] = *row->success;
  if (phase == "playbackEnded") out["data"] = event["data"];
  app_.rt.events().dispatch(*name, std::move(out));
}

std::shared_ptr<engine::Group> lib_ads_appodeal::test(double x, double y) {
  // The panel's own app key on the network's test account; no supported-type flags.
  engine::Value app_key(Json::objectValue);
  app_key["pid"] = "5d6714edba28bd3eb9ec581670f79a1bc7338e49aaf5f03c";
  return test_panel(
      x, y,
      {
          {{"Init", [this, app_key] { init(app_key); }}},
          {{"Load banner", [this] { load_banner(); }},
           {"Show banner", [this] { show_banner(); }},
           {"Hide banner", [this] { hide_banner(); }},
           {"Banner ready", [this] { debug("banner ready: " + flag_text(is_loaded("banner"))); }}},
          {{"Load interstitial", [this] { load_interstitial(); }},
           {"Show interstitial", [this] { show_interstitial(); }},
           {"Interstitial ready", [this] { debug("interstitial ready: " + flag_text(is_loaded("interstitial"))); }}},
          {{"Load rewarded", [this] { load_rewarded_video(); }},
           {"Show rewarded", [this] { show_rewarded_video(); }},
           {"Rewarded ready", [this] { is_rewarded_video_ready(); }}},
      });
}

}  // namespace ads
