#pragma once
// A headless runtime without start-up, the simulated plugins of one store over it, and every native
// record any ad plugin dispatches on the global event bus, in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/script.hpp"
#include "native/plugins.hpp"
#include "tests/support/harness.hpp"

namespace sim_test {

inline testing_support::HarnessOptions no_start(const std::string& target) {
  testing_support::HarnessOptions o;
  o.target = target;
  o.start = false;
  return o;
}

class Sim {
 public:
  explicit Sim(std::string target = "play", native::PluginConfig config = native::PluginConfig::defaults())
      : harness(no_start(target)) {
    plugins = std::make_unique<native::Plugins>(harness.rt(), target, harness.rt().device(), std::move(config));
    for (const auto& info : native::ad_plugin_family())
      harness.rt().events().add(std::string(info.event_name), [this](const engine::Value& e) { records.push_back(e); });
  }

  native::AdPlugin& plugin(const std::string& network) {
    auto* p = dynamic_cast<native::AdPlugin*>(plugins->require("plugin.pimvel.lib_ads." + network));
    EXPECT_NE(p, nullptr) << network;
    return *p;
  }
  // "type/status" of every record so far, then forgets them.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r["type"].asString() + "/" + r["status"].asString());
    records.clear();
    return out;
  }
  void advance(double ms) { harness.advance(ms); }
  engine::ObjectPtr find(const std::string& name) { return harness.find(name); }
  // Taps the centre of the named object.
  void tap(const std::string& name) {
    auto object = find(name);
    ASSERT_TRUE(object) << name;
    const auto b = object->contentBounds();
    harness.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  std::string text_of(const std::string& name) {
    auto t = std::dynamic_pointer_cast<engine::Text>(find(name));
    return t ? t->text() : "(none)";
  }

  testing_support::Harness harness;
  std::unique_ptr<native::Plugins> plugins;
  std::vector<engine::Value> records;
};

inline native::PluginConfig with(const std::string& network, native::NetworkConfig c) {
  native::PluginConfig config = native::PluginConfig::defaults();
  config.ad_networks.networks[network] = std::move(c);
  return config;
}

// Finds the first node named `name` in a display-tree dump.
inline const engine::Value* dump_node(const engine::Value& node, const std::string& name) {
  if (node.isObject() && node["name"].asString() == name) return &node;
  for (const auto& child : node["children"])
    if (const auto* found = dump_node(child, name)) return found;
  return nullptr;
}

}  // namespace sim_test
