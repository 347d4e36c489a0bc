#pragma once
// A game with one plugin-backed adapter loaded, for the tests of what a network adds to the contract:
// its unit events in short form, its plugin's calls and the simulated network's behaviour.
#include <string>
#include <vector>

#include "native/ad_plugins.hpp"
#include "native/plugins.hpp"
#include "tests/lib_ads/adapter_contract.hpp"

namespace adapter_test {

template <class Adapter>
adapter_case plugin_case(const std::string& network, const std::string& event_name, const std::string& store,
                         std::function<void(app::Settings&)> settings = nullptr) {
  adapter_case c;
  c.label = network + "_" + store;
  c.network = network;
  c.event_name = event_name;
  c.store = store;
  c.settings = std::move(settings);
  c.make = [](app::App& app, ads::lib_ads_utils& utils) { return std::make_shared<Adapter>(app, utils); };
  c.calls = [network](ads_test::Game& g) {
    std::vector<std::string> out;
    if (auto* plugin = dynamic_cast<native::AdPlugin*>(g.app().plugins->require("plugin.pimvel.lib_ads." + network)))
      for (const auto& call : plugin->calls()) out.push_back(call.text());
    return out;
  };
  return c;
}

template <class Adapter>
struct plugin_adapter_game {
  explicit plugin_adapter_game(adapter_case c_) : c(std::move(c_)), g(c) {}

  Adapter& adapter() { return static_cast<Adapter&>(*g.adapter); }
  // "interstitial_event preload false", ... for every unit event since the last call.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const auto& e : g.events)
      out.push_back(e["name"].asString() + " " + e["action"].asString() +
                    (e.isMember("success") ? e["success"].asBool() ? " true" : " false" : ""));
    g.events.clear();
    return out;
  }
  // The plugin's calls since the last call.
  std::vector<std::string> take_calls() {
    auto all = g.backend_calls();
    std::vector<std::string> out(all.begin() + static_cast<long>(seen_), all.end());
    seen_ = all.size();
    return out;
  }
  void configure(native::NetworkConfig network) {
    g.game.app().plugins->ad_network().configure(c.network, std::move(network));
  }
  void advance(double ms) { g.game.advance(ms); }

  adapter_case c;
  adapter_game g;

 private:
  std::size_t seen_ = 0;
};

}  // namespace adapter_test
