// The ad settings: validate + parse of the built-in "play" document and of a 500-entry document (each
// on a fresh copy of the decoded document, as every application starts from one; making the copy and
// freeing the last result stay outside the timing), and what loading the ad manager adds to start-up.
#include <benchmark/benchmark.h>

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

void validate_and_parse(benchmark::State& state, const engine::Value& document) {
  const ads::settings_context context = play_build();
  engine::Value copy;
  ads::parsed_settings parsed;
  for (auto _ : state) {
    state.PauseTiming();
    copy = document;  // a fresh input, and the last round's result freed, outside the timing
    parsed = {};
    state.ResumeTiming();
    const bool valid = ads::validate_settings(copy, context);
    parsed = ads::parse_settings(copy, context);
    benchmark::DoNotOptimize(valid);
    benchmark::DoNotOptimize(parsed);
  }
}

// The built-in document, decoded; null when the resources are not built.
std::optional<engine::Value> built_in(benchmark::State& state) {
  const auto text = ads::lib_ads_settings(resources());
  if (!text || !ads::lib_ads_config(resources())) state.SkipWithError("build the resources first");
  return text ? engine::json_decode(*text) : std::nullopt;
}

void BM_BuiltInPlayDocument(benchmark::State& state) {
  if (const auto document = built_in(state)) validate_and_parse(state, *document);
}
BENCHMARK(BM_BuiltInPlayDocument)->Unit(benchmark::kMicrosecond);

void BM_FiveHundredEntries(benchmark::State& state) {
  auto built = built_in(state);
  if (!built) return;
  engine::Value document = *built;
  const engine::Value first_eight = document["s"]["play"];
  engine::Value& list = document["s"]["play"] = engine::Value(Json::arrayValue);
  std::mt19937 random(1);
  for (int i = 0; i < 500; ++i) {
    engine::Value entry = first_eight[i % 8];
    entry["pr"] = std::to_string(random() % 100);
    if (i % 5 == 0) entry["par"] = R"({"yAlign": "bottom", "daily": {"shows_per_day": 3}})";
    list.append(entry);
  }
  validate_and_parse(state, document);
}
BENCHMARK(BM_FiveHundredEntries)->Unit(benchmark::kMicrosecond);

// Loading the manager at start-up step 12: the switch, the registry, the utilities, the start timer.
void BM_ManagerLoad(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path documents = fs::temp_directory_path() / ("lib-ads-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(documents);
  engine::RuntimeConfig c;
  app::config::apply(c);
  c.headless = true;
  c.resourceDir = SALON_RESOURCE_DIR;
  c.documentsDir = c.temporaryDir = c.picturesDir = documents;
  c.device = engine::DeviceProfile::for_target("play");
  c.server = "127.0.0.1:1";
  {
    engine::Runtime runtime(c);
    runtime.set_log_sink([](const std::string&) {});
    app::App game(runtime);
    game.pimvel_settings = std::make_unique<const app::Settings>(app::make_settings("play", "Android", 28));
    game.utils = std::make_unique<app::Utils>(game);
    game.plugins = std::make_unique<native::Plugins>(runtime, "play", runtime.device(), native::PluginConfig::defaults());
    for (auto _ : state) {
      game.lib_ads = std::make_unique<ads::lib_ads_v2>(game);
      benchmark::DoNotOptimize(game.lib_ads.get());
      state.PauseTiming();
      game.lib_ads.reset();
      state.ResumeTiming();
    }
  }
  std::error_code ec;
  fs::remove_all(documents, ec);
}
BENCHMARK(BM_ManagerLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
