#pragma once
// The contract every network adapter keeps, as a table: an adapter joins the suite with one
// adapter_case per backend path (its factory, the store and settings that choose the path, where the
// backend's calls are recorded, and its native status table as the network's Part gives it).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/ad_adapter.hpp"
#include "native/analytics.hpp"
#include "tests/lib_ads/ads_fixture.hpp"

namespace adapter_test {

// One native (type, status) and what the adapter must make of it. No event: analytics only.
struct mapped_status {
  std::string type, status, analytics;
  std::optional<std::string> event, action;
  std::optional<bool> success;
  bool info = false;  // the native `info` is passed on
};

struct adapter_case {
  std::string label;  // the path, for the test names: "admob_plugin"
  std::string network, event_name;
  std::string store = "play";
  std::function<void(app::Settings&)> settings;
  std::function<std::shared_ptr<ads::ad_adapter>(app::App&, ads::lib_ads_utils&)> make;
  // Every call the chosen backend received so far, as "operation(args...)".
  std::function<std::vector<std::string>(ads_test::Game&)> calls;
  std::vector<mapped_status> table;
  std::map<std::string, std::string> show_actions;  // analytics of shows with nothing loaded, by operation
  std::map<std::string, std::vector<std::string>> system_calls;  // backend calls by system event
  engine::Value init_params = engine::Value(Json::objectValue);  // what the suite starts the adapter with
  std::vector<std::string> unit_ids = {"pid"};  // the hook fields a load needs; none: loads need no ids
  std::vector<std::string> refused_load_analytics;  // actions logged all the same by loads lacking them
  bool readiness_from_plugin = false;  // readiness is asked of the plugin, not kept from native records
  bool checks_sender = true;   // records of another name or provider are dropped
  // Statuses of the network's own types that the template maps and this network's table does not.
  std::vector<std::pair<std::string, std::string>> ignored = {};
  bool never_ready = false;  // a backend without rewarded videos: nothing makes one ready

  // A hook of the given type, with or without the ids its loads need.
  ads::hook unit(const std::string& type, bool with_ids = true) const {
    ads::hook h;
    h.ty = type;
    for (const auto& key : with_ids ? unit_ids : std::vector<std::string>{}) {
      if (key == "pid") h.pid = "unit-1";
      if (key == "sid") h.sid = "unit-1";
    }
    return h;
  }
};

inline void PrintTo(const adapter_case& c, std::ostream* os) { *os << c.label; }

// A game with the adapter loaded as the manager would load it, and every unit event it sends.
class adapter_game {
 public:
  explicit adapter_game(const adapter_case& c)
      : game(ads_test::GameOptions().store(c.store).with_settings(c.settings ? c.settings : [](app::Settings&) {})),
        c_(c) {
    game.app().utils->init_google_analytics();
    game.app().utils->init_firebase_analytics();
    for (const char* name : {"interstitial_event", "video_event", "banner_event", "panel_event"})
      game.rt().events().add(name, [this](const engine::Value& e) { events.push_back(e); });
    // The manager stays unstarted: it would load an adapter of its own, and the suite drives this one.
    game.ads().autoinit_timer.cancel();
    adapter = c.make(game.app(), game.ads().utils);
  }

  // Sends a native record as the network's plugin would.
  void feed(const std::string& type, const std::string& status, const std::optional<std::string>& info = {},
            const std::optional<std::string>& provider = {}) {
    engine::Value record(Json::objectValue);
    record["provider"] = provider.value_or(c_.network);
    record["type"] = type;
    record["status"] = status;
    if (info) record["info"] = *info;
    game.rt().events().dispatch(c_.event_name, record);
  }
  // The analytics actions of the adapter's category since the last call, from the store's client: web
  // analytics send {category, action}; app analytics name the event by the category and carry the
  // action as the parameter's name.
  std::vector<std::string> take_analytics() {
    std::vector<std::string> out;
    const std::string category = "ads_" + c_.network;
    const native::AnalyticsClient* client = game.app().utils->firebase_analytics();
    if (!client) client = game.app().utils->google_analytics();
    if (!client) return out;
    const auto& sent = client->sent();
    for (std::size_t i = seen_; i < sent.size(); ++i) {
      const engine::Value& e = sent[i];
      if (e["call"] != "logEvent") continue;
      if (e["category"] == category) out.push_back(e["action"].asString());
      if (e["name"] == category)
        for (const auto& action : e["params"].getMemberNames()) out.push_back(action);
    }
    seen_ = sent.size();
    return out;
  }
  std::vector<std::string> backend_calls() { return c_.calls(game); }

  ads_test::Game game;
  std::shared_ptr<ads::ad_adapter> adapter;
  std::vector<engine::Value> events;

 private:
  const adapter_case& c_;
  std::size_t seen_ = 0;
};

// A hook of the given type, with or without its ad unit id.
inline ads::hook hook_of(const std::string& type, bool with_pid = true) {
  ads::hook h;
  h.ty = type;
  if (with_pid) h.pid = "unit-1";
  return h;
}

// A hook that carries every ad id a network may read (`pid`, `sid`, `tid`).
inline ads::hook hook_with_ids(const std::string& type) {
  ads::hook h = hook_of(type);
  h.sid = "placement-1";
  h.tid = "unit-2";
  return h;
}

}  // namespace adapter_test
