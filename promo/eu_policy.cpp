/*
 * Puts up a native alert about device identifiers until a saved flag says it was closed. show()
 * asks load_eu_privacy() for the flag, takes its text from message(), and from the user's answer
 * either writes the flag or opens the policy page.
 */
#include "promo/eu_policy.hpp"

#include "app/globals.hpp"
#include "app/load_save.hpp"
#include "app/log.hpp"
#include "app/settings.hpp"
#include "engine/runtime.hpp"
#include "engine/system.hpp"
#include "promo/crosspromo_entry.hpp"

namespace promo::eu_policy {

std::string message(const app::App& app) {
  if (app::is_true(app.settings().coppa))
    return "We use device identifiers to deliver ads. We also share such identifiers and other information from "
           "your device with our advertising partners.";
  return "We use device identifiers to personalise content and ads, to provide social media features and to "
         "analyse our traffic. We also share such identifiers and other information from your device with our "
         "social media, advertising and analytics partners.";
}

std::optional<double> load_eu_privacy(app::App& app) {
  if (!app.rt.files().exists(kFile, engine::Dir::Documents)) return 1;
  const auto table = app::load_save::Load(app, kFile);
  if (!table || !table->isObject()) return std::nullopt;
  return engine::to_number((*table)["is_first_run"]);
}

void show(app::App& app) {
  app::debug_log(app, "EU POLICY", "-- show eu_policy");
  // An absent value differs from 1.0 as well, so an unreadable flag file keeps the alert away just
  // as the stored 0 does.
  if (load_eu_privacy(app) != 1.0) return;
  const std::string details = "https://" + web_host(app.settings()) + "/eu-policy.shtml";
  app.rt.alerts().show("Notice", message(app), {"Close message", "See details"}, [&app, details](int index) {
    if (index == 1) {
      engine::Value flag(Json::objectValue);
      flag["is_first_run"] = 0;
      app::load_save::Save(app, flag, kFile);
    } else if (index == 2) {
      // Opening the details writes no flag, so the next show() puts the alert up again.
      app.rt.system().open_url(details);
    }
  });
}

}  // namespace promo::eu_policy
