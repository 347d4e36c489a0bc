#pragma once
// What the serving tests share. A provider whose loads answer as the test says: success or failure after a latency, never, twice,
// from inside the load call, or in another provider's name. It answers in the served hook's provider
// id, so one instance stands for every network of a document. A show reports "displayed" at once;
// `close()` reports "closed".
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "tests/lib_ads/ads_fixture.hpp"

namespace ads_test {

enum class answer { success, failure, never, twice, inside_call, as_other };

class scripted_provider : public ads::ad_provider {
 public:
  static constexpr std::uint32_t kInterstitialOps =
      ads::ad_operation::init | ads::ad_operation::load_interstitial | ads::ad_operation::load_video |
      ads::ad_operation::show_interstitial | ads::ad_operation::show_video | ads::ad_operation::load_rewarded_video;

  explicit scripted_provider(engine::Runtime& rt, std::uint32_t ops = kInterstitialOps) : rt_(rt), ops_(ops) {}
  std::uint32_t operations() const override { return ops_; }

  void init(const engine::Value&) override { ++inits; }
  void load_interstitial(const ads::hook& h) override { load(h, "interstitial_event"); }
  void load_video(const ads::hook& h) override { load(h, "interstitial_event"); }
  void load_rewarded_video(const ads::hook& h) override { load(h, "video_event"); }
  void show_interstitial(const ads::hook& h) override { show(h); }
  void show_video(const ads::hook& h) override { show(h); }

  // The ad on screen is closed by the player.
  void close(const std::string& provider = "pimvel") { report("interstitial_event", provider, "closed", true); }

  // The answers of a provider's next loads, in order; once they are used up, `otherwise`.
  std::map<std::string, std::deque<answer>> script;
  answer otherwise = answer::success;
  double latency_ms = 300;
  std::string other_provider = "inmobi";  // whose name `as_other` answers in

  std::vector<std::string> loads, shows;  // "provider pr" of every load and show call, in order
  int inits = 0;

  static std::string name(const ads::hook& h) { return h.p + " " + engine::format_number(h.pr); }

 private:
  void load(const ads::hook& h, const char* event) {
    loads.push_back(name(h));
    auto& queue = script[h.p];
    const answer a = queue.empty() ? otherwise : queue.front();
    if (!queue.empty()) queue.pop_front();
    const std::string provider = h.p;
    switch (a) {
      case answer::never: return;
      case answer::inside_call: return report(event, provider, "preload", true);
      case answer::success: return later(event, provider, true, 1);
      case answer::failure: return later(event, provider, false, 1);
      case answer::twice: return later(event, provider, false, 2);
      case answer::as_other: return later(event, other_provider, true, 1);
    }
  }
  void show(const ads::hook& h) {
    shows.push_back(name(h));
    report("interstitial_event", h.p, "displayed", true);
  }
  void later(const char* event, const std::string& provider, bool success, int times) {
    pending_.push_back(engine::own(rt_.timers(), rt_.timers().after(
        latency_ms, [this, event, provider, success](int) { report(event, provider, "preload", success); }, times,
        "scripted provider")));
  }
  void report(const char* event, const std::string& provider, const char* action, bool success) {
    engine::Value e(Json::objectValue);
    e["provider"] = provider;
    e["action"] = action;
    e["success"] = success;
    rt_.events().dispatch(event, e);
  }

  engine::Runtime& rt_;
  std::uint32_t ops_;
  std::vector<engine::Timer> pending_;  // owned: none fires into a provider that is gone
};

// Provides `provider` as the module of every id in `ids`.
inline void provide_all(ads::lib_ads_v2& manager, const std::shared_ptr<scripted_provider>& provider,
                        std::initializer_list<const char*> ids = {"pimvel", "applovin", "unityads", "superawesome",
                                                                   "admob", "ironsource", "vungle"}) {
  for (const char* id : ids)
    manager.provide_module(std::string("lib_ads.lib_ads_") + id, [provider] { return provider; });
}

// The live timers of the ad library (every one it makes carries "lib_ads" in its tag), and the delay
// of a unit's pending preload timer in seconds (-1 when none runs).
inline int live_library_timers(engine::Runtime& rt) {
  int n = 0;
  for (const auto& t : rt.timers().list()) n += t.tag.find("lib_ads") != std::string::npos;
  return n;
}
inline double unit_timer_seconds(engine::Runtime& rt, ads::ad_unit unit) {
  const std::string tag = std::string("lib_ads preload ") + ads::unit_name(unit);
  for (const auto& t : rt.timers().list())
    if (t.tag == tag && t.fired == 0) return t.delay_ms / 1000;
  return -1;
}

// A started game whose every network is one scripted provider.
struct Served {
  explicit Served(GameOptions o = {}) : game(std::move(o)), net(std::make_shared<scripted_provider>(game.rt())) {
    provide_all(game.ads(), net);
    game.start();
  }
  ads::lib_ads_v2& ads() { return game.ads(); }
  ads::road_map& map(ads::ad_unit unit = ads::ad_unit::interstitial) { return ads().road_map.at(unit); }
  double now() { return game.rt().system_time(); }

  // Applies a "play" document with these entries (and top-level keys, `"tba": "90",` say), and opens
  // `unit` at once with every unit timer off.
  void apply(const std::string& entries, ads::ad_unit unit = ads::ad_unit::interstitial, const std::string& top = "") {
    ads().settings = engine::json_decode(R"({"a": "tressimo", "h": "home_button", )" + top + R"("s": {"play": [)" +
                                         entries + "]}}")
                         .value();
    ads().on_settings_updated();
    ASSERT_TRUE(ads().road_map.count(unit)) << entries;
    for (const ads::ad_unit u : ads::kAdUnits) ads().set_preload_timer(u, std::nullopt);
    (*ads().can_serve_ads)[unit] = true;
  }
  // Makes the hook at `position` the loaded current one of the interstitial unit.
  ads::hook& loaded(int position = 1) {
    map().counter = position;
    ads::hook& h = map().hooks[position - 1];
    h.success = true;
    h.last_try = now();
    return h;
  }

  Game game;
  std::shared_ptr<scripted_provider> net;
};

// One provider entry of a document.
inline std::string entry(const char* p, int pr, const std::string& more = "", const char* ty = "interstitial") {
  return std::string(R"({"p": ")") + p + R"(", "pid": "x", "pr": )" + std::to_string(pr) + R"(, "ty": ")" + ty +
         "\"" + (more.empty() ? "" : ", " + more) + "}";
}

}  // namespace ads_test
