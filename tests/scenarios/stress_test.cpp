// Random play over every scene: touches, drags, back keys, waits, alert answers, trips to the
// background and jumps of the system clock from a seeded random source, with the whole online game
// live against the stand-in of the maker's servers on 127.0.0.1: the ad library with its house ads
// and the simulated networks (each with a random fill, latency and now and then a misbehaviour,
// drawn again every few thousand events), the cross-promotion strips and the consent notice.
// Nothing may crash or escape a callback, no endless timer may outlive its scene, every state file
// must still decode at the end, and the game must not grow: resting in the menu after the last tenth
// of the run, it holds no more memory, timers (the ad library's and the networks' among them),
// transitions, listeners or display objects than resting there after the first tenth.
//
// SALON_STRESS_EVENTS sets the number of events over all seeds (20000 unless set), SALON_STRESS_SEEDS
// the seeds ("1,2,3" unless set), e.g. SALON_STRESS_EVENTS=200000 SALON_STRESS_SEEDS=11,12,13,14.
// Any number works: the run keeps nothing per event. A seed's target follows from the seed alone
// (1 "play", 2 "windows", 3 "itunes", 4 "amazon", 5 "play" again, ...), so seeds run in separate
// processes play the same games as in one.
#include <gtest/gtest.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts for itself (GCC ships no header declaring it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/runtime.hpp"
#include "engine/system.hpp"
#include "engine/timers.hpp"
#include "engine/widgets.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "native/plugins.hpp"
#include "tests/scenarios/scenario_support.hpp"
#include "tools/maker_server/server.hpp"

namespace scenario {
namespace {

namespace fs = std::filesystem;
using engine::Point;

long events_from_environment() {
  const char* text = std::getenv("SALON_STRESS_EVENTS");
  const long n = text ? std::strtol(text, nullptr, 10) : 0;
  return n > 0 ? n : 20000;
}

std::vector<std::uint64_t> seeds_from_environment() {
  std::vector<std::uint64_t> seeds;
  if (const char* text = std::getenv("SALON_STRESS_SEEDS")) {
    for (const std::string& piece : app::string_split(text, ","))
      if (const auto n = std::strtoull(piece.c_str(), nullptr, 10)) seeds.push_back(n);
  }
  if (seeds.empty()) seeds = {1, 2, 3};
  return seeds;
}

// Endless timers: what keeps firing for as long as whatever made it forgets it.
int endless_timers(Harness& h) {
  int n = 0;
  for (const engine::TimerInfo& t : h.rt().timers().list()) n += t.iterations == 0;
  return n;
}

// Bytes the process has allocated and not freed.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

std::size_t display_objects(const engine::DisplayObject& object) {
  std::size_t n = 1;
  if (const auto* group = dynamic_cast<const engine::Group*>(&object))
    for (const auto& child : group->children())
      if (child) n += display_objects(*child);
  return n;
}

// What the game holds at one moment: what would grow if something leaked a little each time.
struct Footprint {
  std::size_t heap = 0, timers = 0, transitions = 0, listeners = 0, objects = 0;
  std::size_t ad_timers = 0, network_timers = 0, bus_listeners = 0;  // of the above, the ad side's
};

Footprint footprint(Harness& h) {
  engine::Runtime& rt = h.rt();
  std::size_t ad_timers = 0;  // every timer the ad library makes carries "lib_ads" in its tag
  for (const engine::TimerInfo& t : rt.timers().list()) ad_timers += t.tag.find("lib_ads") != std::string::npos;
  return {heap_in_use(),
          rt.timers().list().size(),
          rt.transitions().count(),
          rt.input().listener_count() + rt.events().listener_count() + rt.frame_listener_count(),
          display_objects(rt.stage()),
          ad_timers,
          h.app().plugins->ad_network().pending_timers(),
          rt.events().listener_count()};
}

// Closes a full-screen ad of the simulated networks as a child does: its close button shows after
// 2 s (a rewarded video's after its countdown).
bool full_screen_ad(Harness& h) { return h.find("test_interstitial") || h.find("test_rewarded"); }
void close_full_screen_ads(Harness& h) {
  for (int i = 0; i < 10 && full_screen_ad(h); ++i) {
    h.advance(2500);
    auto close = h.find("test_ad_close");
    if (close && close->isVisible) {
      const Point p = centre(close);
      h.tap(p.x, p.y);
    }
    h.frames(2);
  }
}

// Back to the menu as a child gets there: the back key where the device has one, else Home, after
// closing whatever alerts are open.
void go_to_menu(Harness& h) {
  for (int i = 0; i < 10 && h.scene() != "menu"; ++i) {
    close_full_screen_ads(h);
    while (!h.rt().alerts().open().empty()) h.answer(0);
    h.frames(2);
    h.key("back");
    settle(h, 1200);
    if (h.scene() == "menu") break;
    auto home = std::dynamic_pointer_cast<engine::PushButton>(h.find("home_button"));
    if (home && home->isVisible && home->enabled()) {
      const Point p = centre(home);
      h.tap(p.x, p.y);
      settle(h, 1200);
    }
  }
}

// In the menu long enough for every one-shot timer and fade to run out (the ad library's after an ad
// was closed among them). A press made just before (Play bounces before it leaves) may still lead
// away once more.
void rest_in_menu(Harness& h) {
  for (int rest = 0; rest < 3; ++rest) {
    go_to_menu(h);
    close_full_screen_ads(h);
    while (!h.rt().alerts().open().empty()) h.answer(0);
    h.advance(30000);
    if (h.scene() == "menu" && !full_screen_ad(h)) return;
  }
}

struct Counts {
  long taps = 0, drags = 0, backs = 0, waits = 0, answers = 0, trips = 0, jumps = 0, redraws = 0;
  std::map<std::string, long> events_in;  // events that ended in each scene
  long showcase_events = 0, ad_events = 0;  // events ended in the showcase, under a full-screen ad
  long salon_visits = 0, photos = 0;
};

class RandomChild {
 public:
  RandomChild(Harness& h, std::uint64_t seed) : h_(h), rng_(seed) {}

  // Each call goes on where the last one stopped.
  void play(long events, Counts& counts) {
    std::string scene = h_.scene();
    for (long i = 0; i < events; ++i) {
      if (played_ % kRedrawEvery == 0) {
        draw_networks();
        ++counts.redraws;
      }
      const int roll = uniform(0, 999);
      if (roll < 400) {
        tap_something();
        ++counts.taps;
      } else if (roll < 515) {
        const Point p = anywhere();
        h_.tap(p.x, p.y);
        ++counts.taps;
      } else if (roll < 810) {
        drag();
        ++counts.drags;
      } else if (roll < 840) {
        h_.key("back");
        ++counts.backs;
      } else if (roll < 915) {
        h_.advance(uniform(0, 1500));
        ++counts.waits;
      } else if (roll < 925) {
        to_the_background();
        ++counts.trips;
      } else if (roll < 930) {
        jump_clock();
        ++counts.jumps;
      } else {
        const auto& open = h_.rt().alerts().open();
        if (!open.empty()) {
          h_.answer(uniform(0, static_cast<int>(open.back().buttons.size())));
          ++counts.answers;
        }
        h_.frames(1);
      }
      if (h_.scene() != scene && (scene = h_.scene()) == "game") ++counts.salon_visits;
      counts.events_in[scene] += 1;
      if (showcase()) ++counts.showcase_events;
      if (full_screen_ad(h_)) ++counts.ad_events;
      if (i % 500 == 0) counts.photos += clear_photos();
      if (++played_ % kProgressEvery == 0) {
        std::printf("[ stress ] %ld events played\n", played_);
        std::fflush(stdout);
      }
    }
    counts.photos += clear_photos();
  }

 private:
  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

  // Anywhere on the screen, now and then a little beyond its edges.
  Point anywhere() { return {real(-10, 330), real(-10, 490)}; }

  // Everything that listens to touches and shows, as the child sees it.
  void collect(const engine::ObjectPtr& object, std::vector<engine::ObjectPtr>& out) {
    if (!object->isVisible || !object->is_live()) return;
    if (object->has_touch_listeners()) out.push_back(object);
    if (const engine::Group* group = engine::as_group(*object))
      for (const auto& child : group->children()) collect(child, out);
  }
  Point on_something() {
    std::vector<engine::ObjectPtr> targets;
    collect(h_.rt().stage_ptr(), targets);
    if (targets.empty()) return anywhere();
    const engine::Bounds b = targets[uniform(0, static_cast<int>(targets.size()) - 1)]->contentBounds();
    return {real(b.xMin, std::max(b.xMin, b.xMax)), real(b.yMin, std::max(b.yMin, b.yMax))};
  }
  void tap_something() {
    const Point p = on_something();
    h_.tap(p.x, p.y);
  }
  void drag() {
    std::vector<Point> path{uniform(0, 1) ? on_something() : anywhere()};
    const int steps = uniform(1, 24);
    for (int i = 0; i < steps; ++i) {
      const Point last = path.back();
      path.push_back(uniform(0, 4) ? Point{last.x + real(-40, 40), last.y + real(-40, 40)} : anywhere());
    }
    h_.drag(path, 1000.0 / 60 * uniform(1, 3));
  }
  bool showcase() {
    if (h_.scene() != "game") return false;
    auto back = h_.find("back_button");
    return back && back->isVisible;
  }
  // Removes the photos saved so far and counts them.
  long clear_photos() {
    long n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(h_.rt().system().pictures_dir, ec)) n += fs::remove(e.path(), ec);
    return n;
  }

  // The app goes to the background for a while, the clock now and then much further on when it
  // comes back (a night away, the device asleep), and returns.
  void to_the_background() {
    h_.rt().suspend();
    h_.advance(uniform(0, 3000));
    if (uniform(0, 3) == 0) h_.shift_system_time(real(60, 3 * 86400));
    h_.rt().resume();
    h_.frames(1);
  }
  // The system clock jumps while the game runs: forward up to a day, or back up to an hour (the clock
  // set by hand or by the network).
  void jump_clock() {
    h_.shift_system_time(uniform(0, 4) ? real(1, 86400) : -real(1, 3600));
    h_.frames(1);
  }
  // Every simulated network gets a fill rate, a latency and, one time in four, a misbehaviour.
  void draw_networks() {
    static constexpr native::Misbehaviour kWays[] = {
        native::Misbehaviour::NeverAnswers, native::Misbehaviour::AnswersTwice,
        native::Misbehaviour::AnswersAtOnce, native::Misbehaviour::WrongProvider};
    native::AdNetwork& networks = h_.app().plugins->ad_network();
    for (const auto& [id, module] : h_.app().lib_ads->provider_modules) {
      native::NetworkConfig c = networks.config(id);
      c.fill_rate = uniform(0, 3) == 0 ? 0 : real(0, 1);
      c.latency_ms = real(0, 4000);
      c.misbehaviour = uniform(0, 3) == 0 ? kWays[uniform(0, 3)] : native::Misbehaviour::None;
      networks.configure(id, c);
    }
  }

  static constexpr long kRedrawEvery = 3000, kProgressEvery = 25000;
  Harness& h_;
  std::mt19937_64 rng_;
  long played_ = 0;
};

// What the heap may grow by between the two rests in the menu without anything leaking: pictures,
// fonts and sounds first used after the first tenth. Everything the salon loads comes to about 2.3 MB
// over a menu-only start (a seed that stayed in the menu grew by 2.1 MB; a run of 60000 events grows by
// 1 KB after its first tenth). 200 bytes lost every eighth frame already exceed it in the default run.
constexpr std::size_t kHeapSlack = 3 << 20;
constexpr long kRound = 5000;  // events between two takings of the stand-in's record

TEST(Stress, RandomPlayOverEverySceneLeavesNothingBroken) {
  const std::vector<std::uint64_t> seeds = seeds_from_environment();
  const long per_seed = events_from_environment() / static_cast<long>(seeds.size());
  // The first three seeds cover a back key on Android and on Windows and a device without one.
  const char* targets[] = {"play", "windows", "itunes", "amazon"};

  maker_server::Server server;  // the maker's servers, for every seed
  server.start();
  auto online = [&server](const char* target, std::uint64_t seed) {
    testing_support::HarnessOptions o;
    o.target = target;
    o.seed = seed;
    o.screenWidth = 320;  // smaller photos
    o.screenHeight = 480;
    o.keep_audio_calls = false;  // nothing here reads them, and they would grow with the run
    o.configure = [&server](engine::RuntimeConfig& c) {
      c.server = server.address();
      c.caFile = server.ca_file();
    };
    return o;
  };

  // What a menu that was never left keeps running.
  int baseline = 0;
  {
    Harness fresh(online(targets[0], 1));
    rest_in_menu(fresh);
    baseline = endless_timers(fresh);
  }

  for (const std::uint64_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const testing_support::HarnessOptions o = online(targets[(seed - 1) % 4], seed);
    Harness h(o);
    std::vector<std::string> errors;
    h.rt().set_error_handler([&errors](const std::string& message, const std::string&) {
      errors.push_back(message);
      return true;
    });

    Counts counts;
    RandomChild child(h, seed);
    std::map<std::string, long> asked;  // what the game asked the stand-in, by path
    // Plays in rounds, taking the stand-in's record of requests after each, so that it does not grow.
    auto play = [&](long events) {
      for (long done = 0; done < events; done += kRound) {
        child.play(std::min(kRound, events - done), counts);
        for (const auto& r : server.take_requests()) ++asked[r.path];
      }
    };
    // The networks' overlay is made with the first ad; made now, a first ad late in the run is no growth.
    h.app().plugins->ad_network().overlay();
    const long first_tenth = per_seed / 10;
    play(first_tenth);
    rest_in_menu(h);
    const Footprint early = footprint(h);
    play(per_seed - first_tenth);
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors, the first: " << errors.front();

    rest_in_menu(h);
    EXPECT_EQ(h.scene(), "menu");
    const Footprint late = footprint(h);
    std::printf("[ stress ] seed %llu: after the first tenth / at the end: heap %zu / %zu bytes, timers %zu / %zu "
                "(ad library %zu / %zu, networks %zu / %zu), transitions %zu / %zu, listeners %zu / %zu (event bus "
                "%zu / %zu), display objects %zu / %zu\n",
                static_cast<unsigned long long>(seed), early.heap, late.heap, early.timers, late.timers,
                early.ad_timers, late.ad_timers, early.network_timers, late.network_timers, early.transitions,
                late.transitions, early.listeners, late.listeners, early.bus_listeners, late.bus_listeners,
                early.objects, late.objects);
    EXPECT_LE(late.timers, early.timers);
    EXPECT_LE(late.ad_timers, early.ad_timers);
    EXPECT_LE(late.network_timers, early.network_timers);
    EXPECT_LE(late.bus_listeners, early.bus_listeners);
    EXPECT_LE(late.transitions, early.transitions);
    EXPECT_LE(late.listeners, early.listeners);
    EXPECT_LE(late.objects, early.objects);
    EXPECT_LE(late.heap, early.heap + kHeapSlack);
    EXPECT_LE(endless_timers(h), baseline);
    expect_session_decodes(h);
    expect_options_decode(h);
    const std::vector<std::string> files = expect_state_files_decode(h.documents());
    std::string listed;
    for (const std::string& name : files) listed += " " + name;
    std::printf("[ stress ] seed %llu: state files looked at:%s\n", static_cast<unsigned long long>(seed),
                listed.c_str());
    if (o.target == "play" || o.target == "itunes") {  // the builds that show ads: their data was among them
      for (const char* file : {"lib_ads_data.json", "lib_ads_settings.json"})
        EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file;
    }

    std::string scenes;
    for (const auto& [name, frames] : counts.events_in) scenes += " " + name + ":" + std::to_string(frames);
    std::printf("[ stress ] seed %llu (%s): %ld events: %ld taps, %ld drags, %ld back keys, %ld waits, %ld alert "
                "answers, %ld trips to the background, %ld clock jumps, %ld network draws; events per scene%s; %ld "
                "visits to the salon, %ld events in the showcase, %ld under a full-screen ad, %ld photos\n",
                static_cast<unsigned long long>(seed), o.target.c_str(), per_seed, counts.taps, counts.drags,
                counts.backs, counts.waits, counts.answers, counts.trips, counts.jumps, counts.redraws, scenes.c_str(),
                counts.salon_visits, counts.showcase_events, counts.ad_events, counts.photos);
    std::string paths;
    for (const auto& [path, n] : asked) paths += " " + path + ":" + std::to_string(n);
    std::printf("[ stress ] seed %llu: requests to the stand-in:%s\n", static_cast<unsigned long long>(seed),
                paths.c_str());
    // Every scene was played.
    for (const char* scene : {"menu", "choose_menu", "game"}) EXPECT_GT(counts.events_in[scene], 0) << scene;
  }
}

}  // namespace
}  // namespace scenario
