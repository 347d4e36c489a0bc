// Panels: a fourth unit that no provider of this build offers, kept dormant but whole.
#include "app/globals.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace ads {

// Finds a panel hook that can load, shows it once loaded and hides it on request, with
// keep_panel_hidden recording that it should stay out of sight. A load request ends the search;
// on_panel_event later stores the result and either shows the panel or moves on to another hook.
// That automatic show keeps the hidden state, so a load that finishes after hide_panel() does not
// bring the panel up.
void lib_ads_v2::preload_panel(bool next) {
  if (!can_serve(ad_unit::panel)) return;
  const auto found = road_map.find(ad_unit::panel);
  if (found == road_map.end() || found->second.hooks.empty()) return;
  ads::road_map& map = found->second;
  // As the banner loop: one position a pass, ending where the circle began; no timer at its end.
  for (;;) {
    if (!move_loop(map, next, "stop load panel loop at counter: ", nullptr)) return;
    hook& h = map.hooks[map.counter - 1];
    if (may_load(h) && is_provider_ready(h.p)) {
      const std::shared_ptr<ad_provider> lib = providers_data.at(h.p).lib;
      if (h.ty == "panel" && lib->offers(ad_operation::load_panel)) {
        lib->load_panel(h);
        return;
      }
    }
    next = true;
  }
}

// True means the request was accepted, not that a panel is visible: it is also returned when the
// unit may not serve or when a load was merely attempted.
bool lib_ads_v2::show_panel(bool hide, bool keep_state) {
  if (hide) {
    keep_panel_hidden = true;
    return false;
  }
  if (!keep_state) keep_panel_hidden = false;
  if (keep_panel_hidden) return false;
  if (panel_disabled_on_next_show == true) {
    // Used up by one call, so the request after it can show the panel.
    panel_disabled_on_next_show.reset();
    log("show_panel() - panel_disabled_on_next_show");
    return false;
  }
  if (!can_serve(ad_unit::panel)) return true;
  const auto found = road_map.find(ad_unit::panel);
  hook* h = found == road_map.end() ? nullptr : found->second.current();
  if (h && h->success == true && is_provider_ready(h->p) && h->ty == "panel") {
    const std::shared_ptr<ad_provider> lib = providers_data.at(h->p).lib;
    if (lib->offers(ad_operation::show_panel)) {
      lib->show_panel(*h);
      return true;
    }
  }
  preload_panel(true);
  return true;
}

void lib_ads_v2::hide_panel(bool keep_state) {
  if (!keep_state) keep_panel_hidden = true;
  const auto found = road_map.find(ad_unit::panel);
  if (found == road_map.end()) return;
  // Goes through all the hooks, since the panel on screen need not belong to the current one.
  for (const hook& h : found->second.hooks) {
    const auto record = providers_data.find(h.p);
    if (record == providers_data.end() || !record->second.lib) continue;
    const std::shared_ptr<ad_provider> lib = record->second.lib;
    if (lib->offers(ad_operation::hide_panel)) lib->hide_panel(h);
  }
}

void lib_ads_v2::on_panel_event(const engine::Value& event) {
  if (engine::to_text(event["action"]) != "preload") return;
  const auto found = road_map.find(ad_unit::panel);
  if (found == road_map.end()) return;
  hook* h = found->second.current();
  if (!h) return;
  const bool success = event["success"].isBool() && event["success"].asBool();
  h->last_try = now();
  h->success = success;
  if (!success) return preload_panel(true);
  found->second.starting_id.reset();
  show_panel(false, true);
}

}  // namespace ads
