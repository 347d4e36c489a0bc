/*
 * Decides whether a build and store carry the enterprise plugins, and reduces a plugin's
 * synchronous answer to a plain yes or no.
 */
#include "lib_ads/adapter_backend.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"

namespace ads {

bool enterprise_plugin_store(const app::App& app, const lib_ads_utils& utils) {
  const app::Settings& s = app.settings();
  return s.orvaneEnterprise && (s.targetPlatform == "itunes" || utils.use_android_plugins);
}

bool plugin_answer(native::AdPlugin* plugin, std::string_view operation) {
  if (!plugin || !plugin->offers(operation)) return false;
  const engine::Value answer = plugin->call(operation);
  // Only a real boolean true counts: a null, a number or the text "true" gives false.
  return answer.isBool() && answer.asBool();
}

}  // namespace ads
