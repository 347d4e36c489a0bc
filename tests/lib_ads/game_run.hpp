#pragma once
// The whole game driven headless through its screens (menu, character choice, salon) for the serving
// tests: either with one scripted provider behind every network, or with the build's own provider
// modules over the simulated native networks.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/scenes.hpp"
#include "tests/lib_ads/serving_fixture.hpp"

namespace ads_test {

class GameRun {
 public:
  // The whole start-up on `target`, fetching from `server` when given; release builds unless `debug`;
  // every network is the scripted provider `net`.
  GameRun(const std::string& target, maker_server::Server* server, bool debug = false)
      : GameRun(options(target, server, debug)) {
    net = std::make_shared<scripted_provider>(h->rt());
    provide_all(ads(), net);  // before the library starts, 5 s after launch
  }
  // The build's own provider modules over the simulated networks.
  explicit GameRun(const testing_support::HarnessOptions& o) {
    h = std::make_unique<testing_support::Harness>(o);
    h->rt().set_log_sink([this](const std::string& line) { log.push_back(line); });
  }
  static testing_support::HarnessOptions options(const std::string& target, maker_server::Server* server,
                                                 bool debug = false) {
    testing_support::HarnessOptions o;
    o.target = target;
    o.debug = debug;
    if (server) {
      o.configure = [server](engine::RuntimeConfig& c) {
        c.server = server->address();
        c.caFile = server->ca_file();
      };
    }
    return o;
  }

  ads::lib_ads_v2& ads() { return *h->app().lib_ads; }
  bool logged(const std::string& part) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  void tap(const std::string& name) {
    auto object = h->find(name);
    ASSERT_TRUE(object && object->isVisible) << name;
    const engine::Bounds b = object->contentBounds();
    h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
  // Runs frames until no scene change is under way.
  void settle(double ms = 700) {
    h->advance(ms);
    for (int i = 0; i < 240 && h->rt().scenes().changing(); ++i) h->frames(1);
  }
  void play() {
    ASSERT_EQ(h->scene(), "menu");
    tap("button_start");
    settle();
    ASSERT_EQ(h->scene(), "choose_menu");
  }
  // From the character choice into the salon.
  void choose() {
    tap("character_1");
    h->advance(300);
    tap("next_button");
    settle();
    ASSERT_EQ(h->scene(), "game");
  }
  void to_salon() {
    play();
    choose();
  }
  void home() {
    tap("home_button");
    settle();
    ASSERT_EQ(h->scene(), "menu");
  }
  // Waits until the interstitial unit rests on a loaded hook and `seconds` have passed since the
  // pacing's last stamp.
  void wait_servable(double seconds = 0) {
    for (int i = 0; i < 2000; ++i) {
      const double since = h->rt().system_time() - ads().global_last_ad_shown.value_or(0);
      if (ads().global_last_ad_shown && since >= seconds && ads().is_interstitial_available()) return;
      h->advance(100);
    }
    FAIL() << "the interstitial unit never had a loaded hook";
  }

  std::unique_ptr<testing_support::Harness> h;
  std::shared_ptr<scripted_provider> net;  // null with the build's own modules
  std::vector<std::string> log;
};

}  // namespace ads_test
