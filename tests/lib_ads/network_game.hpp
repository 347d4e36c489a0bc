#pragma once
// A game with one network adapter loaded as the manager would load it (the manager itself unstarted),
// the unit events it sends as short texts, and the calls its plugin or the native library received.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "native/ad_plugins.hpp"
#include "native/plugins.hpp"
#include "tests/lib_ads/ads_fixture.hpp"

namespace adapter_test {

inline std::vector<std::string> call_texts(const std::vector<native::PluginCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.text());
  return out;
}

template <class Adapter>
struct network_game {
  network_game(ads_test::GameOptions options, std::string network_id)
      : game(std::move(options)), network(std::move(network_id)) {
    for (const char* name : {"interstitial_event", "video_event", "banner_event"})
      game.rt().events().add(name, [this](const engine::Value& e) {
        sent.push_back(e["name"].asString() + " " + e["action"].asString() +
                       (e.isMember("success") ? e["success"].asBool() ? " true" : " false" : ""));
        records.push_back(e);
      });
    game.ads().autoinit_timer.cancel();
    adapter = std::make_unique<Adapter>(game.app(), game.ads().utils);
  }
  std::vector<std::string> take() { return std::exchange(sent, {}); }
  // The calls of the network's plugin (without making one where the store has none).
  std::vector<std::string> plugin_calls() {
    auto* plugins = game.app().plugins.get();
    auto* plugin = plugins ? dynamic_cast<native::AdPlugin*>(plugins->require("plugin.pimvel.lib_ads." + network)) : nullptr;
    return plugin ? call_texts(plugin->calls()) : std::vector<std::string>{};
  }
  std::vector<std::string> host_calls() {
    auto* lib = game.app().pimvelLib.library;
    return lib ? call_texts(lib->calls()) : std::vector<std::string>{};
  }
  void tap(const std::string& name) {
    auto object = game.harness().find(name);
    ASSERT_TRUE(object) << name;
    const auto b = object->contentBounds();
    game.harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }

  ads_test::Game game;
  std::string network;
  std::unique_ptr<Adapter> adapter;
  std::vector<std::string> sent;
  std::vector<engine::Value> records;
};

inline ads::hook zone_hook(const char* pid, const char* sid) {
  ads::hook h;
  if (pid) h.pid = pid;
  if (sid) h.sid = sid;
  return h;
}

}  // namespace adapter_test
