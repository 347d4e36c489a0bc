// Every network's plugin as its adapter calls it: operation names, the argument that names a
// placement or a banner's alignment, the native event name and the statuses it reports in.
#include <array>

#include "native/ad_plugins.hpp"

namespace native {
namespace {

// Short names keep the tables below compact; banners need none, as their helper and constants fill
// in the kind.
constexpr AdKind I = AdKind::Interstitial, R = AdKind::Rewarded, S = AdKind::Skippable;

constexpr Operation rec(std::string_view name) { return {name, Act::Record}; }
constexpr Operation start(std::string_view name = "init") { return {name, Act::Init}; }
// placement is the position, counted from 0, of the argument that names it; -1 says the call names
// none.
constexpr Operation load(std::string_view name, AdKind kind, int placement = -1) {
  return {name, Act::Load, kind, placement};
}
constexpr Operation ready(std::string_view name, AdKind kind, int placement = -1) {
  return {name, Act::IsLoaded, kind, placement};
}
// Takes no placement, so such a query can only ask about the kind as a whole.
constexpr Operation ready_later(std::string_view name, AdKind kind) { return {name, Act::IsLoadedLater, kind}; }
constexpr Operation show(std::string_view name, AdKind kind, int placement = -1) {
  return {name, Act::Show, kind, placement};
}
// Has no default positions, so each row states both: (0, 4) finds the placement in argument 0 and
// the alignment in argument 4, while (-1, 0) has an alignment only.
constexpr Operation banner(std::string_view name, int placement, int align) {
  return {name, Act::LoadBanner, AdKind::Banner, placement, align};
}
constexpr Operation show_banner{"show_banner", Act::ShowBanner, AdKind::Banner};
constexpr Operation hide_banner{"hide_banner", Act::HideBanner, AdKind::Banner};
constexpr Operation destroy_banner{"destroy_banner", Act::DestroyBanner, AdKind::Banner};
constexpr Operation debug_mode = rec("SetDebugMode");

// Both readiness queries use the deferred form, unlike those of the other plugin tables.
constexpr Operation admob_ops[] = {
    debug_mode, start(), rec("set_test_devices"), rec("list_test_devices"),
    load("load_interstitial", I, 0), ready_later("is_interstitial_loaded", I), show("show_interstitial", I),
    banner("load_banner", 0, 4), show_banner, hide_banner,
    load("load_video", R, 0), ready_later("is_video_loaded", R), show("show_video", R),
};
// show_video names its placement but is_video_loaded does not, so a positive answer about the kind
// does not promise an ad for the placement shown next.
constexpr Operation adcolony_ops[] = {
    debug_mode, start(), rec("set_test_mode"),
    load("load_interstitial", I, 0), ready("is_interstitial_loaded", I), show("show_interstitial", I),
    load("load_video", R, 0), ready("is_video_loaded", R), show("show_video", R, 0),
};
// Loads name a placement but shows do not, so a show is not tied to the placement of a particular
// load.
constexpr Operation applovin_ops[] = {
    debug_mode, start(), rec("set_test_mode"),
    load("load_interstitial", I, 0), ready("is_interstitial_loaded", I), show("show_interstitial", I),
    load("load_video", R, 0), ready("is_video_loaded", R), show("show_video", R),
};
// The queries end in "_ready" here, not "_loaded"; the names have to match what the adapter calls.
constexpr Operation avocarrot_ops[] = {
    debug_mode, start(), rec("set_test_devices"), rec("list_test_devices"),
    load("load_interstitial", I, 0), ready("is_interstitial_ready", I), show("show_interstitial", I),
    banner("load_banner", 0, 1), show_banner, hide_banner,
    load("load_video", R, 0), ready("is_video_ready", R), show("show_video", R),
};
constexpr Operation chartboost_ops[] = {
    debug_mode, start(), rec("SetSDKLogging"),
    load("load", I), ready("isLoaded", I), show("show", I),
    load("load_video", R), ready("is_video_loaded", R), show("show_video", R),
};
// Has no readiness queries, so a caller learns of a fill from the load's report. This is the one
// plugin table with destroy_banner, and its banner takes no placement, which makes the alignment
// argument 0.
constexpr Operation fyber_ops[] = {
    debug_mode, start(),
    load("load_interstitial", I), show("show_interstitial", I),
    banner("load_banner", -1, 0), show_banner, hide_banner, destroy_banner,
    load("load_video", R), show("show_video", R),
};
constexpr Operation inmobi_ops[] = {
    debug_mode, start(),
    load("load_interstitial", I, 0), ready("is_interstitial_loaded", I), show("show_interstitial", I),
    banner("load_banner", 0, 1), show_banner, hide_banner,
    load("load_video", R, 0), ready("is_video_loaded", R), show("show_video", R),
};
// Rewarded videos load by themselves; a show names its placement, which the loads do not.
constexpr Operation ironsource_ops[] = {
    debug_mode, start(), rec("check_integration"),
    load("load_interstitial", I), ready("is_interstitial_loaded", I), show("show_interstitial", I),
    ready("is_video_loaded", R), show("show_video", R),
};
// Skippable videos take the place of interstitials. They are loaded and shown as a kind of their
// own, although their records carry the type "interstitial". Each load, query and show names its
// placement in argument 0.
constexpr Operation unityads_ops[] = {
    debug_mode, start(),
    load("load_skippable_video", S, 0), ready("is_skippable_video_loaded", S, 0), show("show_skippable_video", S, 0),
    load("load_video", R, 0), ready("is_video_loaded", R, 0), show("show_video", R, 0),
};
constexpr Operation kidoz_ops[] = {
    debug_mode, start(),
    load("load_interstitial", I), ready("is_interstitial_loaded", I), show("show_interstitial", I),
    load("load_video", R), ready("is_video_loaded", R), show("show_video", R),
};
// The rewarded show reads its placement from argument 1, while the load and the query read theirs
// from argument 0. Interstitials have no readiness query.
constexpr Operation mobvista_ops[] = {
    debug_mode, start(),
    load("load_interstitial", I, 0), show("show_interstitial", I),
    load("load_skippable_video", S, 0), ready("is_skippable_video_loaded", S), show("show_skippable_video", S),
    load("load_video", R, 0), ready("is_video_loaded", R, 0), show("show_video", R, 1),
};
constexpr Operation mytarget_ops[] = {
    debug_mode, start(),
    load("load_interstitial", I, 0), show("show_interstitial", I),
    banner("load_banner", 0, 1), show_banner, hide_banner,
    load("load_video", R, 0), show("show_video", R),
};
// Placements sit in argument 1, not 0, which moves the banner's alignment to argument 2. There are
// no video operations.
constexpr Operation onemobile_ops[] = {
    debug_mode, start(),
    load("load_interstitial", I, 1), show("show_interstitial", I),
    banner("load_banner", 1, 2), show_banner, hide_banner,
};
// Same argument positions as onemobile, with both video kinds added and no readiness query for any
// kind.
constexpr Operation smaato_ops[] = {
    debug_mode, start(),
    load("load_interstitial", I, 1), show("show_interstitial", I),
    banner("load_banner", 1, 2), show_banner, hide_banner,
    load("load_skippable_video", S, 1), show("show_skippable_video", S),
    load("load_video", R, 1), show("show_video", R),
};
// No operation names a placement, so the alignment is the first argument of load_banner.
constexpr Operation startapp_ops[] = {
    debug_mode, start(),
    load("load_interstitial", I), ready("is_interstitial_loaded", I), show("show_interstitial", I),
    banner("load_banner", -1, 0), show_banner, hide_banner,
    load("load_video", R), ready("is_video_loaded", R), show("show_video", R),
};
// Every load and show names its placement in argument 0, but only the rewarded video has a
// readiness query.
constexpr Operation superawesome_ops[] = {
    debug_mode, start(), rec("set_test_mode"), rec("set_parental_gate_mode"),
    load("load_interstitial", I, 0), show("show_interstitial", I, 0),
    load("load_skippable_video", S, 0), show("show_skippable_video", S, 0),
    load("load_video", R, 0), ready("is_video_loaded", R, 0), show("show_video", R, 0),
};
// get_gdpr_status is written out in braces because it is the only row with its act, so no helper
// builds it.
constexpr Operation vungle_ops[] = {
    debug_mode, start(), rec("SetSDKLogging"), rec("set_gdpr_status"), {"get_gdpr_status", Act::GdprStatus},
    load("load_interstitial", I, 0), ready("is_interstitial_loaded", I, 0), show("show_interstitial", I, 0),
    load("load_video", R, 0), ready("is_video_loaded", R, 0), show("show_video", R, 0),
};

// The host library's commands, on the same networks as their plugins.
constexpr Operation admob_host_ops[] = {
    load("load_interstitial", I, 0), ready_later("isLoaded", I), show("show_interstitial", I),
    banner("load_banner", 0, 5), show_banner, hide_banner,
    load("load_video", R, 0), ready_later("isVideoLoaded", R), show("show_video", R),
    rec("on_pause"), rec("on_resume"), rec("on_destroy"),
};
// Interstitials only, and without an init row; the fyber host table below does have one.
constexpr Operation chartboost_host_ops[] = {
    load("load", I), ready("isLoaded", I), show("show", I), rec("on_pause"), rec("on_resume"), rec("destroy"),
};
// The banner load is called create_banner here and load_banner in the plugin's table; both lead to
// the same act and argument positions.
constexpr Operation fyber_host_ops[] = {
    start(), load("load_interstitial", I), show("show_interstitial", I),
    banner("create_banner", -1, 0), show_banner, hide_banner, destroy_banner,
    load("load_video", R), show("show_video", R),
};

// The defaults of Statuses. Their show_error is empty, so an interstitial show with nothing loaded
// stays silent on these networks.
Statuses standard() { return {}; }
// Networks whose interstitial is on screen at "displayed".
Statuses displayed() {
  Statuses s;
  s.shown = "displayed";
  return s;
}
// Setting show_error makes a failed interstitial show audible, which the defaults leave silent.
// Rewarded videos keep the default words, as they have fields of their own.
Statuses fyber_statuses() {
  Statuses s = displayed();
  s.closed = "show_interstitial_closed";
  s.clicked = "show_interstitial_clicked";
  s.show_error = "show_interstitial_error";
  return s;
}
// A rewarded video starts with the same word as an interstitial, so a listener has to tell them
// apart by the record's type.
Statuses ironsource_statuses() {
  Statuses s;
  s.video_started = "opened";
  return s;
}
// "finished" is said when a skippable video is closed; a rewarded video that runs to its end still
// says "show_video_finished".
Statuses unityads_statuses() {
  Statuses s = displayed();
  s.closed = "finished";
  return s;
}
// Failures are "failed", the reward is "reward" and every rewarded view ends with "closed".
Statuses kidoz_statuses() {
  // Watched to the end, a rewarded video reports "displayed", "reward", "closed"; left early, it
  // reports "displayed", "closed", because the empty aborted text is not sent.
  Statuses s = displayed();
  s.noads = "failed";
  s.video_started = "displayed";
  s.video_finished = "reward";
  s.video_aborted = "";
  s.video_closed = "closed";
  return s;
}
// Only a tap on a rewarded video says "left_app"; taps on interstitials and banners keep
// "clicked".
Statuses admob_statuses() {
  Statuses s;
  s.video_clicked = "left_app";
  return s;
}

// Built on the first call and kept for the life of the program, so pointers and spans handed out
// below stay valid. The array size has to follow the number of rows.
const std::array<PluginInfo, 17>& family() {
  static const std::array<PluginInfo, 17> infos{{
      {"adcolony", "AdColonyEvent", standard(), adcolony_ops, true},
      {"admob", "AdmobEvent", admob_statuses(), admob_ops},
      {"applovin", "ApplovinEvent", displayed(), applovin_ops},
      {"avocarrot", "AvocarrotEvent", displayed(), avocarrot_ops, false, false, true},
      {"chartboost", "ChartboostEvent", standard(), chartboost_ops},
      {"fyber", "FyberEvent", fyber_statuses(), fyber_ops, false, false, true},
      {"inmobi", "InMobiEvent", standard(), inmobi_ops},
      {"ironsource", "IronsourceEvent", ironsource_statuses(), ironsource_ops, false, true},
      {"unityads", "UnityAdsEvent", unityads_statuses(), unityads_ops},
      {"kidoz", "KidozEvent", kidoz_statuses(), kidoz_ops},
      {"mobvista", "MobvistaEvent", standard(), mobvista_ops},
      {"mytarget", "MyTargetEvent", standard(), mytarget_ops},
      {"onemobile", "OnemobileEvent", standard(), onemobile_ops, false, false, true},
      {"smaato", "SmaatoEvent", standard(), smaato_ops, false, false, true},
      {"startapp", "StartAppEvent", standard(), startapp_ops, false, false, true},
      {"superawesome", "SuperawesomeEvent", displayed(), superawesome_ops},
      {"vungle", "VungleEvent", standard(), vungle_ops},
  }};
  return infos;
}

}  // namespace

std::span<const PluginInfo> ad_plugin_family() { return family(); }

// Exact, case-sensitive match: "admob" is found, "AdMob" gives nullptr. The host infos below are
// not in the family, so this never returns them.
const PluginInfo* ad_plugin_info(std::string_view network) {
  for (const PluginInfo& info : family())
    if (info.network == network) return &info;
  return nullptr;
}

// Repeats the network id, event name and statuses of the plugin's row. The two share one channel,
// whose first opener sets the words, so a difference here would make them depend on which came
// first.
const PluginInfo& admob_host_info() {
  static const PluginInfo info{"admob", "AdmobEvent", admob_statuses(), admob_host_ops};
  return info;
}
const PluginInfo& chartboost_host_info() {
  static const PluginInfo info{"chartboost", "ChartboostEvent", standard(), chartboost_host_ops};
  return info;
}
// Uses fyber_statuses() like the plugin's row, so a change to those words reaches both.
const PluginInfo& fyber_host_info() {
  static const PluginInfo info{"fyber", "FyberEvent", fyber_statuses(), fyber_host_ops};
  return info;
}

}  // namespace native
