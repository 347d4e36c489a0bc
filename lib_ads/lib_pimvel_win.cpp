/*
 * Turns AdMob commands into named events on the application's bus, all built by send(), and
 * installs the bridge that does so in the global `pimvelLib`.
 */
#include "lib_ads/lib_pimvel_win.hpp"

#include <memory>

#include "app/globals.hpp"
#include "engine/events.hpp"

namespace ads {

void lib_pimvel_win::send(const char* name, const std::optional<std::string>& ad_unit_id,
                          const std::optional<std::string>& ad_mode) {
  engine::Value event(Json::objectValue);
  if (ad_unit_id) event["ad_unit_id"] = *ad_unit_id;
  if (ad_mode) event["ad_mode"] = *ad_mode;
  bus_.dispatch(name, std::move(event));
}

void lib_pimvel_win::remove_banner() { send("removeAdMobBanner"); }

void lib_pimvel_win::loadAdmob(const std::optional<std::string>& command, const std::optional<std::string>& mode) {
  if (command == "destroy") return send("removeAdMobBanner");
  if (command == "show") return send("unhideAdMobBanner");
  if (command == "hide") return send("hideAdMobBanner");
  if (command == "on_pause" || command == "on_resume") return;
  // Reached by whatever matched no command above, so the value is passed on as the ad unit id; an
  // absent command also lands here and sends the event without that field.
  send("showAdMobBanner", command, mode);
}

void lib_pimvel_win::loadAdmobInterstitial(const std::optional<std::string>& ad_unit_id,
                                           const std::optional<std::string>& mode) {
  send("showAdMobInterstitial", ad_unit_id, mode);
}

void use_lib_pimvel_win(app::App& app) {
  // An existing bridge is kept, so adapters that each call this share one; `library` is cleared
  // every time.
  if (!app.pimvelLib.bridge) app.pimvelLib.bridge = std::make_shared<lib_pimvel_win>(app.rt.events());
  app.pimvelLib.library = nullptr;
}

}  // namespace ads
