#pragma once
// An adapter over its network's plugin alone, whose loads name an id and whose rewarded readiness is
// the plugin's answer at each call (AdColony, Avocarrot, InMobi; Chartboost for its readiness).
#include <optional>
#include <vector>

#include "lib_ads/ad_adapter.hpp"

namespace ads {

class plugin_adapter : public ad_adapter {
 public:
  std::optional<bool> initialized;
  native::AdPlugin* plugin() const { return plugin_; }

 protected:
  using ad_adapter::ad_adapter;

  // A load that needs `id`: without it nothing more happens; else it logs `action` and, with a
  // plugin, calls `operation` with `args`.
  void load_with(const engine::Value& id, const char* action, const char* operation, std::vector<engine::Value> args);
  // The plugin's answer to `operation` now (false without a plugin), printed as the readiness.
  bool ask_rewarded_ready(const char* operation);

  native::AdPlugin* plugin_ = nullptr;
};

}  // namespace ads
