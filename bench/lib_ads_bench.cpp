// The ad settings: validate + parse of the built-in "play" document and of a 500-entry document, what
// loading the ad manager adds to start-up, and serving: a loop step over a circle of ineligible hooks, a
// request shown on a loaded hook.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "app/config.hpp"
#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/files.hpp"
#include "engine/runtime.hpp"
#include "lib_ads/lib_ads_config.hpp"
#include "lib_ads/lib_ads_settings.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "lib_ads/lib_ads_v2_settings.hpp"
#include "native/plugins.hpp"

namespace {

const engine::Files& resources() {
  static const engine::Files files(SALON_RESOURCE_DIR, std::filesystem::temp_directory_path(),
                                   std::filesystem::temp_directory_path());
  return files;
}

ads::settings_context play_build() {
  ads::settings_context c;
  c.targetPlatform = "play";
  c.more_games_app_id = "tressimo";
  c.showAds = true;
  c.banners_disabled = true;
  c.provider_modules = ads::providers_of_store(ads::lib_ads_config(resources()).value_or(engine::Value()), "play");
  return c;
}

// Frees go first to the allocator's fast bins; its next request past the small sizes merges them back
// into its free lists. Making that request here keeps the merge, and the scattered reuse of nodes that
// follows from unmerged chunks, out of the timed part. (malloc_trim would also hand every free page
// back to the system, and each round would then pay page faults that a running game's heap does not.)
void settle_heap() {
  void* block = std::malloc(4096);
  benchmark::DoNotOptimize(block);
  std::free(block);
}

// The game decodes its settings document from text and then validates and parses it, once per process,
// seconds into the run, on a heap in use but not one just shaped by freeing a document like it. So each
// round drops the last round's document and result, settles the heap and decodes the text afresh, all
// outside the timing; the timing holds validate + parse whole.
void validate_and_parse(benchmark::State& state, const std::string& text) {
  const ads::settings_context context = play_build();
  const engine::JsonReader reader;
  std::optional<engine::Value> document;
  ads::parsed_settings parsed;
  for (auto _ : state) {
    state.PauseTiming();
    parsed = {};
    document.reset();
    settle_heap();
    document = reader.decode(text);
    if (!document) state.SkipWithError("the document does not decode");
    state.ResumeTiming();
    const bool valid = ads::validate_settings(*document, context);
    parsed = ads::parse_settings(*document, context);
    benchmark::DoNotOptimize(valid);
    benchmark::DoNotOptimize(parsed);
  }
}

// The built-in document's text; nothing when the resources are not built.
std::optional<std::string> built_in(benchmark::State& state) {
  auto text = ads::lib_ads_settings(resources());
  if (!text || !ads::lib_ads_config(resources())) state.SkipWithError("build the resources first");
  return text;
}

void BM_BuiltInPlayDocument(benchmark::State& state) {
  if (const auto text = built_in(state)) validate_and_parse(state, *text);
}
BENCHMARK(BM_BuiltInPlayDocument)->Unit(benchmark::kMicrosecond);

// The "play" entries over and over, in random priorities, one in five with `par` parameters.
void BM_FiveHundredEntries(benchmark::State& state) {
  const auto text = built_in(state);
  if (!text) return;
  engine::Value document = engine::json_decode(*text).value();
  const engine::Value first_eight = document["s"]["play"];
  engine::Value& list = document["s"]["play"] = engine::Value(Json::arrayValue);
  std::mt19937 random(1);
  for (int i = 0; i < 500; ++i) {
    engine::Value entry = first_eight[i % 8];
    entry["pr"] = std::to_string(random() % 100);
    if (i % 5 == 0) entry["par"] = R"({"yAlign": "bottom", "daily": {"shows_per_day": 3}})";
    list.append(entry);
  }
  validate_and_parse(state, engine::json_encode(document));
}
BENCHMARK(BM_FiveHundredEntries)->Unit(benchmark::kMicrosecond);

// A fresh documents folder for a benchmark's game, removed at its end.
class TempDocuments {
 public:
  TempDocuments()
      : path_(std::filesystem::temp_directory_path() / ("lib-ads-bench-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempDocuments() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A headless "play" game with the services the manager needs (settings, utils, plugins), no server.
class PlayGame {
 public:
  PlayGame() : runtime_(config(documents_.path())), app_(runtime_) {
    runtime_.set_log_sink([](const std::string&) {});
    app_.pimvel_settings = std::make_unique<const app::Settings>(app::make_settings("play", "Android", 28));
    app_.utils = std::make_unique<app::Utils>(app_);
    app_.plugins = std::make_unique<native::Plugins>(runtime_, "play", runtime_.device(), native::PluginConfig::defaults());
  }
  ~PlayGame() { app_.lib_ads.reset(); }  // before the folder goes: its end may save its data file
  app::App& app() { return app_; }
  engine::Runtime& runtime() { return runtime_; }

 private:
  static engine::RuntimeConfig config(const std::filesystem::path& documents) {
    engine::RuntimeConfig c;
    app::config::apply(c);
    c.headless = true;
    c.resourceDir = SALON_RESOURCE_DIR;
    c.documentsDir = c.temporaryDir = c.picturesDir = documents;
    c.device = engine::DeviceProfile::for_target("play");
    c.server = "127.0.0.1:1";
    return c;
  }
  TempDocuments documents_;
  engine::Runtime runtime_;
  app::App app_;
};

// Loading the manager at start-up step 12: the switch, the registry, the utilities, the start timer.
void BM_ManagerLoad(benchmark::State& state) {
  PlayGame game;
  for (auto _ : state) {
    game.app().lib_ads = std::make_unique<ads::lib_ads_v2>(game.app());
    benchmark::DoNotOptimize(game.app().lib_ads.get());
    state.PauseTiming();
    game.app().lib_ads.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ManagerLoad)->Unit(benchmark::kMicrosecond);

// A headless game with a started manager serving `entries` interstitial hooks of one stub provider
// that offers loads and shows and answers nothing: the cost measured is the manager's own.
class Serving {
 public:
  explicit Serving(int entries) {
    app::App& app = game_.app();
    app.lib_ads = std::make_unique<ads::lib_ads_v2>(app);
    ads::lib_ads_v2& manager = *app.lib_ads;
    const auto stub = std::make_shared<stub_provider>();
    manager.provide_module("lib_ads.lib_ads_admob", [stub] { return stub; });

    engine::Value document = engine::json_decode(R"({"a": "tressimo", "h": "home_button", "s": {"play": []}})").value();
    for (int i = 1; i <= entries; ++i) {
      engine::Value entry(Json::objectValue);
      entry["p"] = "admob";
      entry["pid"] = "unit";
      entry["pr"] = i;
      entry["ty"] = "interstitial";
      document["s"]["play"].append(entry);
    }
    manager.initialized = true;
    manager.settings = document;
    manager.load_data_file();
    manager.on_settings_updated();
    for (const ads::ad_unit unit : ads::kAdUnits) manager.set_preload_timer(unit, std::nullopt);
    (*manager.can_serve_ads)[ads::ad_unit::interstitial] = true;
  }
  ads::lib_ads_v2& manager() { return *game_.app().lib_ads; }
  ads::road_map& interstitials() { return manager().road_map.at(ads::ad_unit::interstitial); }
  double now() { return game_.runtime().system_time(); }

 private:
  class stub_provider : public ads::ad_provider {
   public:
    std::uint32_t operations() const override {
      return ads::ad_operation::init | ads::ad_operation::load_interstitial | ads::ad_operation::show_interstitial;
    }
  };
  PlayGame game_;
};

// One interstitial loop step over a circle of 50 hooks that all failed just now: it walks the whole
// circle, ends it and arms the unit's rest timer.
void BM_LoopStepOverIneligibleCircle(benchmark::State& state) {
  Serving serving(50);
  for (ads::hook& h : serving.interstitials().hooks) {
    h.success = false;
    h.last_try = serving.now();
  }
  for (auto _ : state) serving.manager().preload_interstitial();
  if (serving.interstitials().counter != 0) state.SkipWithError("the step did not end the circle");
}
BENCHMARK(BM_LoopStepOverIneligibleCircle)->Unit(benchmark::kMicrosecond);

// A request at an allowed placement on a loaded hook: the pacing decision (which saves the data file),
// the provider's show and the booking.
void BM_ShowInterstitialOnALoadedHook(benchmark::State& state) {
  Serving serving(8);
  ads::lib_ads_v2& manager = serving.manager();
  manager.was_tried_before = true;
  ads::road_map& map = serving.interstitials();
  ads::hook& first = map.hooks[0];
  first.success = true;
  for (auto _ : state) {
    map.counter = 1;  // loaded again, and a minute since the last ad
    manager.global_last_ad_shown = serving.now() - 61;
    const bool shown = manager.show_interstitial("home_button");
    benchmark::DoNotOptimize(shown);
  }
  if (first.displayed != static_cast<int>(state.iterations())) state.SkipWithError("not every request was shown");
}
BENCHMARK(BM_ShowInterstitialOnALoadedHook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
