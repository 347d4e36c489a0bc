// Where the plugins exist, the maker's native library with its package list and dispatchers, and the
// published plugin that reports to its listener.
#include "tests/native/sim_fixture.hpp"

namespace {

using sim_test::Sim;

TEST(PluginRegistry, PluginsExistWhereTheStoreAndDeviceHaveThem) {
  const struct {
    const char* target;
    bool simulator;
    const char* name;
    bool exists;
  } cases[] = {
      {"play", false, "plugin.pimvel.lib_ads.admob", true},
      {"itunes", false, "plugin.pimvel.lib_ads.admob", true},
      {"windows", false, "plugin.pimvel.lib_ads.admob", false},
      {"play", true, "plugin.pimvel.lib_ads.admob", false},
      {"amazon", false, "plugin.pimvel.lib_ads.smaato", true},
      {"itunes", false, "plugin.pimvel.lib_ads.smaato", false},
      {"itunes", false, "plugin.pimvel.lib_ads.fyber", false},
      {"play", false, "plugin.pimvel.lib_ads.fyber", true},
      {"itunes", false, "plugin.pimvel.lib_ads.avocarrot", false},
      {"itunes", false, "plugin.pimvel.lib_ads.vungle", true},
      {"play", false, "plugin.pimvel.lib_ads.nowhere", false},
      {"itunes", false, "plugin.appodeal", true},
      {"windows", false, "plugin.appodeal", false},
      {"itunes", false, "pimvelLib", true},
      {"windows", false, "pimvelLib", false},
      {"itunes", true, "pimvelLib", false},
  };
  for (const auto& c : cases) {
    testing_support::Harness h(sim_test::no_start(c.target));
    engine::DeviceProfile device = h.rt().device();
    if (c.simulator) device.environment = "simulator";
    native::Plugins plugins(h.rt(), c.target, device, native::PluginConfig::defaults());
    native::Plugin* p = plugins.require(c.name);
    EXPECT_EQ(p != nullptr, c.exists) << c.target << " " << c.simulator << " " << c.name;
    EXPECT_EQ(plugins.require(c.name), p) << "made once";
  }
  // Each network's plugin dispatches under its own event name.
  Sim sim;
  EXPECT_EQ(sim.plugin("superawesome").event_name(), "SuperawesomeEvent");
  EXPECT_EQ(sim.plugin("mytarget").event_name(), "MyTargetEvent");
  EXPECT_EQ(native::ad_plugin_family().size(), 17u);
}

TEST(PimvelLib, OffersWhatItsStoreHas) {
  const struct {
    const char* target;
    bool provided;  // set by the native side at start
    std::set<std::string> offers;
  } cases[] = {
      {"play", true, {"Packages", "Admob", "Chartboost", "Fyber"}},
      {"amazon", true, {"Packages", "Admob", "Chartboost", "Fyber"}},
      {"itunes", false, {"Fyber"}},
  };
  for (const auto& c : cases) {
    Sim sim(c.target);
    EXPECT_EQ(sim.plugins->pimvelLib() != nullptr, c.provided) << c.target;
    auto* lib = dynamic_cast<native::PimvelLib*>(sim.plugins->require("pimvelLib"));
    ASSERT_TRUE(lib);
    for (const char* op : {"Packages", "Admob", "Chartboost", "Fyber", "Other"})
      EXPECT_EQ(lib->offers(op), c.offers.count(op) > 0) << c.target << " " << op;
  }
  Sim windows("windows");
  EXPECT_FALSE(windows.plugins->pimvelLib());
}

TEST(PimvelLib, PackagesListsTheConfiguredInstalledPackages) {
  const struct {
    std::optional<std::vector<std::string>> installed;
    const char* command;
    std::optional<std::string> answer;
  } cases[] = {
      {std::vector<std::string>{"com.example.a", "com.example.b"}, "get", "com.example.a;com.example.b;"},
      {std::vector<std::string>{}, "get", ""},
      {std::nullopt, "get", std::nullopt},
      {std::vector<std::string>{"com.example.a"}, "put", std::nullopt},
  };
  for (const auto& c : cases) {
    native::PluginConfig config = native::PluginConfig::defaults();
    config.pimvel_lib.installed_packages = c.installed;
    Sim sim("play", config);
    EXPECT_EQ(sim.plugins->pimvelLib()->Packages(c.command), c.answer) << c.command;
  }
  native::PluginConfig lacking = native::PluginConfig::defaults();
  lacking.pimvel_lib.missing = {"Packages", "Admob"};
  Sim sim("play", lacking);
  native::PimvelLib& lib = *sim.plugins->pimvelLib();
  EXPECT_FALSE(lib.offers("Packages"));
  EXPECT_FALSE(lib.Packages("get"));
  lib.Admob("load_interstitial", {"unit", "test", {}, {}});
  sim.advance(400);
  EXPECT_TRUE(sim.records.empty()) << "a dispatcher it lacks does nothing";
}

TEST(PimvelLib, TheDispatchersDriveTheirNetworks) {
  Sim sim("play");
  native::PimvelLib& lib = *sim.plugins->pimvelLib();
  lib.Admob("load_interstitial", {"unit", "test", "child_directed", {}});
  lib.Admob("load_banner", {"unit", "production", "no", {}, {}, "bottom"});
  lib.Fyber("load_video");
  EXPECT_FALSE(lib.Chartboost("isLoaded"));
  lib.Chartboost("load");
  sim.advance(400);
  std::vector<std::string> seen;
  for (const auto& r : sim.records) seen.push_back(r["name"].asString() + " " + r["type"].asString());
  EXPECT_EQ(seen, (std::vector<std::string>{"AdmobEvent interstitial", "AdmobEvent banner", "FyberEvent rewardedVideo",
                                            "ChartboostEvent interstitial"}));
  EXPECT_GT(sim.find("test_banner")->contentBounds().yMin, 400) << "the sixth argument aligns the banner";
  EXPECT_TRUE(lib.Chartboost("isLoaded")) << "answers at once";

  std::optional<bool> loaded;
  lib.Admob("isLoaded", {{}, {}, {}, {}}, [&](bool b) { loaded = b; });
  EXPECT_FALSE(loaded) << "the answer comes on the loop";
  sim.harness.frames(1);
  EXPECT_EQ(loaded, true);
  lib.Admob("show_interstitial");
  EXPECT_TRUE(sim.find("test_interstitial"));
  EXPECT_EQ(lib.calls().front().text(), R"(Admob("load_interstitial", "unit", "test", "child_directed", null))");

  lib.Fyber("create_banner", {"top", "portrait"});
  sim.advance(400);
  EXPECT_EQ(sim.records.back()["name"].asString(), "FyberEvent");
  EXPECT_EQ(sim.records.back()["type"].asString(), "banner");
}

TEST(PublishedAdPlugin, CachesItsTypesByItselfAndReportsPhasesToItsListener) {
  Sim sim("itunes");
  auto* appodeal = dynamic_cast<native::PublishedAdPlugin*>(sim.plugins->require("plugin.appodeal"));
  ASSERT_TRUE(appodeal);
  std::vector<std::string> phases;
  engine::Value reward;
  engine::Value options;
  options["appKey"] = "key";
  options["testMode"] = true;
  options["autoCacheAds"] = true;
  options["supportedAdTypes"].append("interstitial");
  options["supportedAdTypes"].append("rewardedVideo");
  appodeal->init([&](const engine::Value& e) {
    phases.push_back(e["type"].asString() + "/" + e["phase"].asString());
    if (e.isMember("data")) reward = e["data"];
  }, options);
  EXPECT_FALSE(appodeal->isLoaded("interstitial"));
  sim.advance(400);
  EXPECT_EQ(phases, (std::vector<std::string>{"/init", "interstitial/loaded", "rewardedVideo/loaded"}));
  EXPECT_TRUE(appodeal->isLoaded("interstitial"));
  EXPECT_FALSE(appodeal->isLoaded("banner")) << "not a supported type";
  EXPECT_TRUE(sim.records.empty()) << "nothing on the event bus";

  phases.clear();
  appodeal->show("rewardedVideo");
  sim.advance(5100);
  sim.tap("test_ad_close");
  sim.advance(100);
  EXPECT_EQ(phases, (std::vector<std::string>{"rewardedVideo/playbackBegan", "rewardedVideo/loaded",
                                              "rewardedVideo/playbackEnded", "rewardedVideo/closed"}));
  EXPECT_EQ(reward["amount"].asInt(), 1);
  EXPECT_TRUE(appodeal->isLoaded("rewardedVideo")) << "cached again";
}

TEST(PublishedAdPlugin, ShowsItsCachedBannerWhereTheOptionsSay) {
  Sim sim("play");
  auto* appodeal = dynamic_cast<native::PublishedAdPlugin*>(sim.plugins->require("plugin.appodeal"));
  appodeal->init([](const engine::Value&) {}, engine::Value());
  sim.advance(400);
  EXPECT_TRUE(appodeal->isLoaded("banner")) << "every type without a list";
  engine::Value bottom;
  bottom["yAlign"] = "bottom";
  appodeal->show("banner", bottom);
  ASSERT_TRUE(sim.find("test_banner"));
  EXPECT_GT(sim.find("test_banner")->contentBounds().yMin, 400);
  appodeal->hide("banner");
  EXPECT_FALSE(sim.find("test_banner")->isVisible);
}

}  // namespace
