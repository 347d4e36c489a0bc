#pragma once
// An adapter over its network's simulated plugin, for the tests of what one network adds to the
// contract: the adapter as its concrete type, the plugin's calls and a tap on the ad on screen.
#include <gtest/gtest.h>

#include "native/ad_plugins.hpp"
#include "native/plugins.hpp"
#include "tests/lib_ads/adapter_contract.hpp"

namespace adapter_test {

inline std::vector<std::string> plugin_call_texts(ads_test::Game& game, const std::string& network) {
  std::vector<std::string> out;
  auto* plugin = dynamic_cast<native::AdPlugin*>(game.app().plugins->require("plugin.pimvel.lib_ads." + network));
  if (plugin)
    for (const auto& c : plugin->calls()) out.push_back(c.text());
  return out;
}

// The case leaves the trailing fields of adapter_case at their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
template <class Adapter>
struct plugin_adapter {
  plugin_adapter(std::string network, std::string event_name, std::string store,
                 std::function<void(app::Settings&)> settings = nullptr)
      : c{network,
          network,
          std::move(event_name),
          std::move(store),
          std::move(settings),
          [](app::App& app, ads::lib_ads_utils& utils) { return std::make_shared<Adapter>(app, utils); },
          [network](ads_test::Game& g) { return plugin_call_texts(g, network); },
          {},
          {},
          {}},
        run(c) {}

  Adapter& adapter() { return static_cast<Adapter&>(*run.adapter); }
  // The plugin's calls since the last look.
  std::vector<std::string> take_calls() {
    auto all = run.backend_calls();
    std::vector<std::string> out(all.begin() + static_cast<long>(seen_), all.end());
    seen_ = all.size();
    return out;
  }
  // "video_event preload true": the unit events since the last look.
  std::vector<std::string> take_events() {
    std::vector<std::string> out;
    for (const auto& e : run.events)
      out.push_back(e["name"].asString() + " " + e["action"].asString() +
                    (e.isMember("success") ? e["success"].asBool() ? " true" : " false" : ""));
    run.events.clear();
    return out;
  }
  void tap(const std::string& name) {
    auto object = run.game.harness().find(name);
    ASSERT_TRUE(object) << name;
    const auto b = object->contentBounds();
    run.game.harness().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }

  adapter_case c;
  adapter_game run;

 private:
  std::size_t seen_ = 0;
};
#pragma GCC diagnostic pop

inline engine::Value ids(std::optional<std::string> pid, std::optional<std::string> sid = {}) {
  engine::Value v(Json::objectValue);
  if (pid) v["pid"] = *pid;
  if (sid) v["sid"] = *sid;
  return v;
}

// No enterprise plugins: no ad plugin, and analytics through the web client.
inline void without_enterprise(app::Settings& s) {
  s.orvaneEnterprise = false;
  s.google_analytics = true;
  s.gaId = "UA-00000000-1";
}

}  // namespace adapter_test
