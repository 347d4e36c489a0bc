// The whole game on "itunes" with the build's own provider modules over the simulated native networks:
// the AdMob banner at the top on its bar, hidden around the photo; an interstitial at "home_button"
// once the pacing allows it, closed with its close button, then the banner reload and the next
// preload; a network that never fills; and a rewarded video driven from the debug panel.
// SALON_KEEP_SHOTS=DIR keeps the screens with the banner and the open interstitial there, to look at
// (the README's pictures docs/ad_banner.png and docs/ad_interstitial.png come from it).
#include <cstdlib>
#include <filesystem>

#include "engine/audio.hpp"
#include "engine/widgets.hpp"
#include "native/ad_plugins.hpp"
#include "native/plugins.hpp"
#include "tests/engine/pictures.hpp"
#include "tests/lib_ads/game_run.hpp"

namespace {

namespace fs = std::filesystem;
using ads_test::GameRun;
using engine_test::Picture;
using testing_support::Rgba;

constexpr Rgba kBannerBlue{51, 140, 242, 255}, kCreativeYellow{250, 209, 64, 255};

// A module that offers nothing: its provider never starts, so the loops pass its hooks over.
struct silent_module : ads::ad_provider {
  std::uint32_t operations() const override { return 0; }
};

// A game run whose ads come from the simulated networks, with AdMob's plugin at hand. The other
// networks' adapters are silenced, so AdMob (and the house network) alone serve the road map.
struct NetworkRun : GameRun {
  explicit NetworkRun(testing_support::HarnessOptions o = options("itunes", nullptr)) : GameRun(o) {
    for (const auto& [id, module] : ads().provider_modules)
      if (id != "admob" && id != "pimvel") ads().provide_module(module, [] { return std::make_shared<silent_module>(); });
  }

  native::AdPlugin& admob() {
    auto* plugin = dynamic_cast<native::AdPlugin*>(h->app().plugins->require("plugin.pimvel.lib_ads.admob"));
    EXPECT_TRUE(plugin);
    return *plugin;
  }
  native::AdNetwork& networks() { return h->app().plugins->ad_network(); }
  // How many of AdMob's plugin calls are of `operation`.
  int calls(std::string_view operation) {
    int n = 0;
    for (const auto& c : admob().calls()) n += c.operation == operation;
    return n;
  }
  bool bar_shown() { return ads().banner_bg && ads().banner_bg->is_live() && ads().banner_bg->isVisible; }
  bool banner_shown() {
    auto b = h->find("test_banner");
    return b && b->isVisible;
  }
  // The centre of a named object, in screen pixels.
  engine::Point pixel_of(const std::string& name) {
    const engine::Bounds b = h->find(name)->contentBounds();
    const double scale = h->rt().screen().scale;
    return {(b.xMin + b.xMax) / 2 * scale, (b.yMin + b.yMax) / 2 * scale};
  }
  Picture shot(const std::string& file) {
    const char* keep = std::getenv("SALON_KEEP_SHOTS");
    const fs::path path = (keep ? fs::path(keep) : h->documents()) / file;
    EXPECT_TRUE(h->screenshot(path));
    return Picture(path);
  }
};

TEST(AdNetworksInTheGame, TheAdmobBannerLiesAtTheTopOnItsBarAndIsHiddenForThePhoto) {
  NetworkRun r;
  r.h->advance(7500);  // the library started at 5 s, opened the banner unit 1 s after its document
  ASSERT_TRUE(r.bar_shown());
  ASSERT_TRUE(r.banner_shown());
  const engine::Bounds bar = r.ads().banner_bg->contentBounds(), banner = r.h->find("test_banner")->contentBounds();
  EXPECT_EQ(bar.yMin, 0) << "at the top";
  EXPECT_EQ(banner.yMin, 0);
  EXPECT_EQ(banner.xMax - banner.xMin, 320);
  EXPECT_EQ(banner.yMax - banner.yMin, 50);
  EXPECT_LE(banner.yMax, bar.yMax) << "inside the bar";
  EXPECT_GE(banner.xMin, bar.xMin);
  EXPECT_LE(banner.xMax, bar.xMax);
  auto& stage = r.h->rt().stage();
  EXPECT_GT(stage.index_of(r.h->find("ad_overlay").get()), stage.index_of(r.ads().banner_bg.get()))
      << "the banner is drawn over its bar";

  r.to_salon();
  ASSERT_TRUE(r.banner_shown()) << "the banner stays across scenes";
  r.tap("next_button");
  r.settle(1100);
  const Picture screen = r.shot("ad_banner.png");
  const engine::Point words = r.pixel_of("test_banner");
  EXPECT_TRUE(engine_test::near(screen.at(int(words.x) - 140, 10), kBannerBlue, 12))
      << engine_test::describe(screen.at(int(words.x) - 140, 10));

  r.admob().clear_calls();
  r.tap("photo_button");
  r.h->advance(300);
  ASSERT_EQ(r.h->photos().size(), 1u);
  r.h->advance(400);
  EXPECT_TRUE(r.banner_shown()) << "reloaded after the capture";
  std::vector<std::string> calls;
  for (const auto& c : r.admob().calls()) calls.push_back(c.operation);
  EXPECT_EQ(calls, (std::vector<std::string>{"hide_banner", "load_banner"}));
  const Picture photo(r.h->photos()[0]);
  ASSERT_TRUE(photo.ok());
  EXPECT_FALSE(engine_test::near(photo.at(int(words.x) - 140, 10), kBannerBlue, 12)) << "no banner in the photo";
}

TEST(AdNetworksInTheGame, AnInterstitialAtHomeOnceThePacingAllowsItClosedByItsCloseButton) {
  NetworkRun r;
  r.wait_servable();  // the AdMob hook loaded, 17 s after the document was applied
  EXPECT_EQ(r.calls("load_interstitial"), 1);
  r.to_salon();
  r.home();  // the first decision of the run: refused
  EXPECT_EQ(r.calls("show_interstitial"), 0);
  r.wait_servable(60);
  r.to_salon();

  r.tap("home_button");
  r.h->advance(100);
  EXPECT_EQ(r.calls("show_interstitial"), 1);
  ASSERT_TRUE(r.h->find("test_interstitial"));
  EXPECT_FALSE(r.bar_shown() || r.banner_shown()) << "the banner hides while the interstitial is up";
  EXPECT_EQ(r.h->rt().audio().master_volume(), 0.0001) << "a network's ad mutes the game on \"itunes\"";
  r.settle();
  EXPECT_EQ(r.h->scene(), "menu") << "the game went on under the ad";
  EXPECT_FALSE(r.h->find("test_ad_close")->isVisible) << "the close button comes after 2 s";
  r.h->advance(1400);
  const Picture open = r.shot("ad_interstitial.png");
  const engine::Point creative = r.pixel_of("test_ad_creative"), close = r.pixel_of("test_ad_close");
  EXPECT_TRUE(engine_test::near(open.at(int(creative.x) - 100, int(creative.y) + 60), kCreativeYellow, 12));
  EXPECT_TRUE(engine_test::near(open.at(int(close.x) + 12, int(close.y) - 12), {233, 233, 234, 255}, 12))
      << engine_test::describe(open.at(int(close.x) + 12, int(close.y) - 12));
  EXPECT_TRUE(engine_test::near(open.at(10, open.height() - 10), {26, 26, 41, 255}, 12)) << "the game is covered";

  const int banner_loads = r.calls("load_banner"), interstitial_loads = r.calls("load_interstitial");
  r.tap("test_ad_close");
  EXPECT_FALSE(r.h->find("test_interstitial"));
  EXPECT_NEAR(*r.ads().global_last_ad_shown, r.h->rt().system_time(), 1);
  engine::Runtime& rt = r.h->rt();
  EXPECT_EQ(ads_test::unit_timer_seconds(rt, ads::ad_unit::banner), 1);
  EXPECT_EQ(ads_test::unit_timer_seconds(rt, ads::ad_unit::interstitial), 5);
  r.h->advance(1400);
  EXPECT_EQ(r.calls("load_banner"), banner_loads + 1) << "the banner unit reloads 1 s after the close";
  EXPECT_TRUE(r.bar_shown() && r.banner_shown());
  EXPECT_EQ(rt.audio().master_volume(), 1);
  // 5 s after the close the next circle runs: the shown hook is at its cap, so no AdMob load and
  // another 5 s; the circle after that asks AdMob again.
  r.h->advance(3800);
  EXPECT_EQ(ads_test::unit_timer_seconds(rt, ads::ad_unit::interstitial), 5);
  EXPECT_EQ(r.calls("load_interstitial"), interstitial_loads);
  r.h->advance(5000);
  EXPECT_EQ(r.calls("load_interstitial"), interstitial_loads + 1);
  r.h->advance(400);
  EXPECT_TRUE(r.ads().is_interstitial_available());
}

TEST(AdNetworksInTheGame, WithANetworkThatNeverFillsTheLoopsWalkOnAndTheGameNeverWaits) {
  NetworkRun r;
  native::NetworkConfig never = r.networks().config("admob");
  never.fill_rate = 0;
  r.networks().configure("admob", never);  // before the library starts, 5 s after launch
  engine::Runtime& rt = r.h->rt();
  r.h->advance(30000);
  EXPECT_EQ(r.calls("load_banner"), 1);
  EXPECT_EQ(r.calls("load_interstitial"), 1);
  EXPECT_EQ(ads_test::unit_timer_seconds(rt, ads::ad_unit::banner), 45) << "a loop without a banner sleeps";
  EXPECT_EQ(ads_test::unit_timer_seconds(rt, ads::ad_unit::interstitial), 45) << "a circle without a load sleeps";

  // Every placement asks and the game goes on at once (each move checks its scene change).
  for (int round = 0; round < 3; ++round) {
    r.to_salon();
    r.h->advance(30000);
    r.home();
    r.h->advance(30000);
  }
  EXPECT_EQ(r.calls("show_interstitial"), 0);
  EXPECT_FALSE(r.h->find("test_interstitial") || r.banner_shown());
  EXPECT_GE(r.calls("load_interstitial"), 3) << "every circle after the 60 s retry wait asks AdMob again";
  EXPECT_GE(r.calls("load_banner"), 3);
  EXPECT_EQ(r.networks().pending_timers(), 0u) << "no answer left waiting";
}

TEST(AdNetworksInTheGame, TheDebugPanelShowsAnAdmobRewardedVideo) {
  auto server = ads_test::stand_in();
  std::string document = ads_test::fixture("ads/settings_itunes.json");
  const auto banner = document.find(R"("ty": "banner")");
  ASSERT_NE(banner, std::string::npos);
  const auto entry = document.rfind('{', banner);
  document.insert(entry, R"({"p": "admob", "pid": "ca-app-pub-5260181590830166/1000000001", "pr": "1",
    "ty": "rewarded_video", "s": 0, "cap": "1", "mid": 0, "fpe": 0}, )");
  maker_server::Fault fetched;
  fetched.status = 200;
  fetched.body = document;
  fetched.contentType = "application/json";
  server->set_fault("/ads/get_settings_v3.php", fetched);
  testing_support::HarnessOptions o = NetworkRun::options("itunes", server.get(), true);
  o.ads_panel = true;
  NetworkRun r(o);
  auto video = std::dynamic_pointer_cast<engine::PushButton>(r.h->find("Video not available"));
  ASSERT_TRUE(video) << "the panel is up";

  r.h->advance(27000);  // the video unit opened 20 s after the fetched document and loaded its hook
  ASSERT_EQ(r.calls("load_video"), 1);
  EXPECT_EQ(video->options.label, "Show video");

  // Watched to its end; then left early.
  const struct {
    double watch_ms;
    const char *title, *finished;
  } views[] = {{5100, "Thanks", "show_video_finished"}, {2000, "Huh", "show_video_aborted"}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.title);
    r.tap("Video not available");
    r.h->advance(100);
    ASSERT_TRUE(r.h->find("test_rewarded"));
    EXPECT_FALSE(r.bar_shown()) << "the banner hides for the video";
    r.h->advance(v.watch_ms);
    r.tap("test_ad_close");
    EXPECT_FALSE(r.h->find("test_rewarded"));
    EXPECT_TRUE(r.h->open_alert(v.title));
    r.h->answer(1);
    EXPECT_TRUE(r.logged(v.finished));
    // The banner comes back after 1 s; the shown hook is at its cap, so the next circle, 3 s later,
    // ends at once and the one after it loads the next video.
    r.h->advance(7000);
    EXPECT_TRUE(r.bar_shown());
    EXPECT_EQ(video->options.label, "Show video");
  }
  EXPECT_EQ(r.calls("show_video"), 2);
}

}  // namespace
