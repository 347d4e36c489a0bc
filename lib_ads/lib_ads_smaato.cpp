/*
 * Extends the OneMobile adapter with skippable and rewarded videos, sent as named operations
 * through the inherited `call`. Loads need the hook's ids, while shows name none. Rewarded videos
 * also depend on the inherited `rewarded_video_preloaded` flag, which a show reads and then
 * clears.
 */
#include "lib_ads/lib_ads_smaato.hpp"

namespace ads {
namespace {

// The plugin reports a rewarded click as "clicked".
native_event_mapping smaato_mapping() {
  native_event_mapping mapping = native_event_mapping::standard();
  mapping.rename("rewardedVideo", "left_app", "clicked");
  return mapping;
}

}  // namespace

lib_ads_smaato::lib_ads_smaato(app::App& app, lib_ads_utils& utils)
    : lib_ads_onemobile(app, utils, {"smaato", "SmaatoEvent", "SMAATO ADS EVENT:"}, smaato_mapping()) {}

std::uint32_t lib_ads_smaato::operations() const {
  return lib_ads_onemobile::operations() | ad_operation::load_video | ad_operation::show_video |
         ad_operation::load_rewarded_video | ad_operation::is_rewarded_video_ready |
         ad_operation::show_rewarded_video;
}

void lib_ads_smaato::load_video(const hook* h) {
  debug("load_video");
  // Comes before the analytics line, so a load without ids is neither counted nor sent.
  if (!has_ids(h)) return;
  log_action("video_load");
  // The plugin's plain "load_video" means a rewarded video; a skippable one needs the longer
  // operation name.
  call("load_skippable_video", {h->pid, h->sid});
}

void lib_ads_smaato::show_video() {
  debug("show_video");
  log_action("video_show");
  call("show_skippable_video");
}

void lib_ads_smaato::load_rewarded_video(const hook* h) {
  debug("load_rewarded_video");
  if (!has_ids(h)) return;
  log_action("rewarded_load");
  call("load_video", {h->pid, h->sid});
}

bool lib_ads_smaato::is_rewarded_video_ready() {
  debug("is_rewarded_video_ready");
  // An unset flag, as before a first load result, counts as not ready.
  return rewarded_video_preloaded.value_or(false);
}

void lib_ads_smaato::show_rewarded_video() {
  debug("show_rewarded_video");
  log_action("rewarded_show");
  // The action above is already logged, so analytics counts attempts, including those that stop
  // here.
  if (!rewarded_video_preloaded.value_or(false)) return;
  // Cleared before the call, so one load gives at most one show: a second show finds false and
  // returns until the flag is set again.
  rewarded_video_preloaded = false;
  call("show_video");
}

std::shared_ptr<engine::Group> lib_ads_smaato::test(double x, double y) {
  const engine::Value params = test_params();
  debug(engine::json_encode(params));
  // The two groups below are added after the ones shared with OneMobile.
  auto groups = shared_test_groups(params);
  groups.push_back({{"Load video", with_params(params, "video_params", [this](const hook* h) { load_video(h); })},
                    {"Show video", [this] { show_video(); }}});
  groups.push_back(
      {{"Load Rewarded", with_params(params, "rewarded_video_params", [this](const hook* h) { load_rewarded_video(h); })},
       {"Show Rewarded", [this] { show_rewarded_video(); }},
       {"Rewarded Ready",
        [this] { debug(std::string("video ready: ") + (is_rewarded_video_ready() ? "true" : "false")); }}});
  return test_panel(x, y, groups);
}

}  // namespace ads
