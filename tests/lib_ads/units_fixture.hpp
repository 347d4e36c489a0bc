#pragma once
// What the banner, rewarded-video, panel and debug-panel tests share: a provider of those units that
// records its calls and answers when the test says, and a started "itunes" game whose networks are all
// that one provider, with a way to apply a document of the test's own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "tests/lib_ads/ads_fixture.hpp"

namespace ads_test {

class unit_provider : public ads::ad_provider {
 public:
  static constexpr std::uint32_t kAllOps =
      ads::ad_operation::init | ads::ad_operation::load_banner | ads::ad_operation::hide_banner |
      ads::ad_operation::destroy_banner | ads::ad_operation::load_rewarded_video |
      ads::ad_operation::is_rewarded_video_ready | ads::ad_operation::show_rewarded_video |
      ads::ad_operation::load_panel | ads::ad_operation::show_panel | ads::ad_operation::hide_panel;

  explicit unit_provider(engine::Runtime& rt, std::uint32_t ops = kAllOps) : rt_(rt), ops_(ops) {}
  std::uint32_t operations() const override { return ops_; }

  void init(const engine::Value&) override {}
  void load_banner(const ads::hook& h) override { record("load_banner", h); }
  void hide_banner(const ads::hook& h) override { record("hide_banner", h); }
  void destroy_banner(const ads::hook& h) override { record("destroy_banner", h); }
  void load_rewarded_video(const ads::hook& h) override { record("load_rewarded_video", h); }
  bool is_rewarded_video_ready(const ads::hook&) override { return video_ready; }
  void show_rewarded_video(const ads::hook& h) override { record("show_rewarded_video", h); }
  void load_panel(const ads::hook& h) override { record("load_panel", h); }
  void show_panel(const ads::hook& h) override { record("show_panel", h); }
  void hide_panel(const ads::hook& h) override { record("hide_panel", h); }

  // Dispatches a unit event ("banner_event", ...) as a provider does.
  void report(const char* event, const std::string& provider, const char* action, bool success) {
    engine::Value e(Json::objectValue);
    e["provider"] = provider;
    e["action"] = action;
    e["success"] = success;
    rt_.events().dispatch(event, e);
  }
  // The calls named `op` since the last clear, as "op provider pr".
  int count(const std::string& op) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(op + " ", 0) == 0;
    return n;
  }

  bool video_ready = true;
  std::vector<std::string> calls;  // "op provider pr", in order
  // Runs inside every call once it is recorded: a provider that answers from within its own call.
  std::function<void(const std::string& op, const ads::hook&)> inside_call;

 private:
  void record(const char* op, const ads::hook& h) {
    calls.push_back(std::string(op) + " " + h.p + " " + engine::format_number(h.pr));
    if (inside_call) inside_call(op, h);
  }
  engine::Runtime& rt_;
  std::uint32_t ops_;
};

// One provider entry of a document; `more` adds keys ("\"par\": \"...\"", say).
inline std::string unit_entry(const char* p, int pr, const char* ty, const std::string& more = "") {
  return std::string(R"({"p": ")") + p + R"(", "pid": "x", "pr": )" + std::to_string(pr) + R"(, "ty": ")" + ty + "\"" +
         (more.empty() ? "" : ", " + more) + "}";
}

// A started game (5 s start and the failed fetch behind it) whose every network is one unit_provider.
struct Units {
  explicit Units(GameOptions o = GameOptions().store("itunes"))
      : game(std::move(o)), net(std::make_shared<unit_provider>(game.rt())) {
    for (const char* id : {"admob", "inmobi", "mytarget", "applovin", "unityads", "pimvel"})
      game.ads().provide_module(std::string("lib_ads.lib_ads_") + id, [p = net] { return p; });
    game.start();
  }
  ads::lib_ads_v2& ads() { return game.ads(); }
  ads::road_map& map(ads::ad_unit unit) { return ads().road_map.at(unit); }
  double now() { return game.rt().system_time(); }

  // Applies a document of these entries for the game's store with every unit timer off; `open` units
  // serve at once.
  void apply(const std::string& entries, std::initializer_list<ads::ad_unit> open = {}) {
    const std::string store = game.app().settings().targetPlatform;
    ads().settings = engine::json_decode(R"({"a": "tressimo", "h": "home_button", "s": {")" + store + R"(": [)" +
                                         entries + "]}}")
                         .value();
    ads().on_settings_updated();
    for (const ads::ad_unit u : ads::kAdUnits) ads().set_preload_timer(u, std::nullopt);
    for (const ads::ad_unit u : open) (*ads().can_serve_ads)[u] = true;
    net->calls.clear();
  }
  // The delay (s) of the unit's pending preload timer, or -1 when none runs.
  double timer_seconds(ads::ad_unit unit) {
    const std::string tag = std::string("lib_ads preload ") + ads::unit_name(unit);
    for (const auto& t : game.rt().timers().list())
      if (t.tag == tag && t.fired == 0) return t.delay_ms / 1000;
    return -1;
  }

  Game game;
  std::shared_ptr<unit_provider> net;
};

}  // namespace ads_test
