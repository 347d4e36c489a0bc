// Whole-game runs of the built-in road maps, on "play" and "itunes", with the build's own adapters over
// the simulated networks and the house network of the stand-in: which network the interstitial unit
// asks to load, in which order, as fills fail or succeed and ads are shown at Home and closed.
//
// The built-in document's interstitial hooks, by priority:
//   "play":   pimvel (fpe 1), applovin, pimvel (fpe 1), unityads (video), superawesome,
//             superawesome (video), admob, ironsource
//   "itunes": pimvel (fpe 1), admob, pimvel (fpe 1), applovin, unityads (video)
// Every cap is 1; a failed hook waits 60 s; a circle ends 45 s asleep, or 5 s with a hook at its cap.
#include <algorithm>
#include <map>

#include "native/ad_plugins.hpp"
#include "native/plugins.hpp"
#include "tests/lib_ads/game_run.hpp"

namespace {

using ads_test::GameRun;
using Names = std::vector<std::string>;

bool has(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The game with its built-in settings (the fetch answers no document), each simulated network filling
// every load or none, and the house network serving its creatives or answering 500.
struct RoadMapRun : GameRun {
  RoadMapRun(const std::string& store, maker_server::Server& server, Names networks, const Names& filling)
      : GameRun(options(store, prepared(server, filling))), server_(server), networks_(std::move(networks)) {
    native::AdNetwork& simulated = h->app().plugins->ad_network();
    for (const auto& id : networks_) {
      native::NetworkConfig c = simulated.config(id);
      c.fill_rate = has(filling, id) ? 1 : 0;
      simulated.configure(id, c);  // before the library starts, 5 s after launch
    }
  }
  static maker_server::Server* prepared(maker_server::Server& server, const Names& filling) {
    maker_server::Fault broken;
    broken.status = 500;
    broken.body = "<html></html>";
    broken.contentType = "text/html";
    server.set_fault("/ads/get_settings_v3.php", broken);
    if (!has(filling, "pimvel")) server.set_fault("/pimvel_xp.php", broken);
    return &server;
  }

  // Runs game time in short steps, noting each interstitial load by its network as it is asked.
  void run(double ms) {
    for (double t = 0; t < ms; t += 50) {
      h->advance(50);
      note();
    }
  }
  // Asks at Home once the pacing allows it (the run's first request is refused) and closes the ad
  // that opens with its close button: the house creative's after a second, a network's after 2 s.
  void show_at_home() {
    const std::size_t before = shows.size();
    for (int attempt = 0; attempt < 2 && shows.size() == before; ++attempt) {
      wait_until_servable();
      to_salon();
      home();
      note();
      if (h->app().KEY_EVENT_BLOCKED) shows.push_back("pimvel");
    }
    if (h->app().KEY_EVENT_BLOCKED) {
      run(1100);
      tap("close");
      EXPECT_FALSE(h->app().KEY_EVENT_BLOCKED) << "the house creative closed";
    } else {
      run(2100);
      tap("test_ad_close");
    }
    h->advance(50);
    note();
  }

  Names loads, shows;

 private:
  void wait_until_servable() {
    for (int i = 0; i < 4000; ++i) {
      const double since = h->rt().system_time() - ads().global_last_ad_shown.value_or(0);
      if (ads().global_last_ad_shown && since >= 60 && ads().is_interstitial_available()) return;
      run(50);
    }
    FAIL() << "the interstitial unit never had a loaded hook";
  }
  void note() {
    std::size_t creatives = 0;  // the house network's creative requests (not its templates or reports)
    for (const auto& r : server_.requests("/pimvel_xp.php"))
      creatives += r.value("tpl").empty() && r.value("ref").empty() && r.value("cn").empty();
    for (; house_seen_ < creatives; ++house_seen_) loads.push_back("pimvel");
    for (const auto& id : networks_) {
      const auto* plugin = dynamic_cast<native::AdPlugin*>(h->app().plugins->require("plugin.pimvel.lib_ads." + id));
      if (!plugin) continue;
      const auto& calls = plugin->calls();
      for (std::size_t& seen = seen_[id]; seen < calls.size(); ++seen) {
        const std::string& op = calls[seen].operation;
        if (op.find("banner") != std::string::npos) continue;  // the banner unit runs a loop of its own
        if (op.rfind("load", 0) == 0) loads.push_back(id);
        if (op.rfind("show", 0) == 0) shows.push_back(id);
      }
    }
  }

  maker_server::Server& server_;
  Names networks_;
  std::size_t house_seen_ = 0;
  std::map<std::string, std::size_t> seen_;
};

// A stretch of the run: `seconds` of game time, or (with `shown`) until an ad can be shown at Home,
// which must be that network's, and its close. `loads`: the loads asked meanwhile, in their order.
struct step {
  double seconds;
  std::string shown;
  Names loads;
};

struct circle_case {
  const char* name;
  Names filling;
  std::vector<step> steps;
};

void run_cases(const std::string& store, const Names& networks, const std::vector<circle_case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = ads_test::stand_in();
    RoadMapRun r(store, *server, networks, c.filling);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const step& s = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      r.loads.clear();
      r.shows.clear();
      if (s.shown.empty()) {
        r.run(s.seconds * 1000);
        EXPECT_TRUE(r.shows.empty());
      } else {
        r.show_at_home();
        EXPECT_EQ(r.shows, Names{s.shown});
      }
      EXPECT_EQ(r.loads, s.loads);
      if (testing::Test::HasFailure()) return;  // a step after a wrong one says nothing more
    }
  }
}

TEST(RoadMaps, PlayCircles) {
  const Names all = {"pimvel", "applovin", "pimvel", "unityads", "superawesome", "superawesome", "admob",
                     "ironsource"};
  const Names but_last(all.begin(), all.end() - 1);
  run_cases("play", {"applovin", "unityads", "superawesome", "admob", "ironsource"},
            {
                // The unit opens 17 s after the document, 5 s after launch: a circle of failures sleeps
                // 45 s; the next finds every hook within its 60 s retry wait and sleeps again; the
                // third asks them all once more.
                {"every network failing", {}, {{30, "", all}, {40, "", {}}, {50, "", all}}},
                // The last hook fills and the loop rests on it. Once it is shown, the next circle asks
                // the others (their retry wait is long over) and passes it over at its cap, then sleeps
                // 5 s; the one after finds the others within their retry wait and asks only it.
                {"all failing but the last",
                 {"ironsource"},
                 {{90, "", all}, {0, "ironsource", {}}, {8, "", but_last}, {10, "", {"ironsource"}}}},
                // Each shown hook is at its cap until the circle ends: the walk goes down the map, and
                // the second house hook is asked since another network was shown last.
                {"all filling",
                 {"pimvel", "applovin", "unityads", "superawesome", "admob", "ironsource"},
                 {{0, "pimvel", {"pimvel"}},
                  {0, "applovin", {"applovin"}},
                  {0, "pimvel", {"pimvel"}},
                  {10, "", {"unityads"}}}},
                // The house network shown first: after AppLovin fails, the second house hook is skipped
                // (`fpe`, the house was shown last); once Unity Ads was shown it is asked again.
                {"the house network first, the next network failing",
                 {"pimvel", "unityads", "superawesome", "admob", "ironsource"},
                 {{0, "pimvel", {"pimvel"}},
                  {0, "unityads", {"applovin", "unityads"}},
                  {10, "", {"applovin", "pimvel"}}}},
            });
}

TEST(RoadMaps, ItunesCircles) {
  const Names all = {"pimvel", "admob", "pimvel", "applovin", "unityads"};
  const Names but_last(all.begin(), all.end() - 1);
  run_cases("itunes", {"admob", "applovin", "unityads"},
            {
                {"every network failing", {}, {{30, "", all}, {40, "", {}}, {50, "", all}}},
                {"all failing but the last",
                 {"unityads"},
                 {{90, "", all}, {0, "unityads", {}}, {8, "", but_last}, {10, "", {"unityads"}}}},
                {"all filling",
                 {"pimvel", "admob", "applovin", "unityads"},
                 {{0, "pimvel", {"pimvel"}},
                  {0, "admob", {"admob"}},
                  {0, "pimvel", {"pimvel"}},
                  {10, "", {"applovin"}}}},
                {"the house network first, the next network failing",
                 {"pimvel", "applovin", "unityads"},
                 {{0, "pimvel", {"pimvel"}}, {0, "applovin", {"admob", "applovin"}}, {10, "", {"admob", "pimvel"}}}},
            });
}

}  // namespace
