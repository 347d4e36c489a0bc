/*
 * Gives plugin-only adapters their shared load and readiness steps.
 */
#include "lib_ads/plugin_adapter.hpp"

#include "lib_ads/adapter_backend.hpp"
#include "native/ad_plugins.hpp"

namespace ads {

void plugin_adapter::load_with(const engine::Value& id, const char* action, const char* operation,
                               std::vector<engine::Value> args) {
  if (id.isNull()) return;
  // Logged before the plugin is tested, so a load with an id is recorded even when no plugin is
  // present.
  log_action(action);
  if (plugin_) plugin_->call(operation, std::move(args));
}

bool plugin_adapter::ask_rewarded_ready(const char* operation) {
  debug("is_rewarded_video_ready");
  // Asked anew each time; no readiness is cached here.
  const bool ready = plugin_answer(plugin_, operation);
  debug("is_rewarded_video_ready: " + flag_text(ready));
  return ready;
}

}  // namespace ads
