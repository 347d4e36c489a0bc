// The test ads as a person sees them: drawn over the running game. With SALON_AD_SHOTS set to a
// folder, the screenshots are kept there (the README's pictures come from it).
#include <cstdlib>
#include <filesystem>

#include "tests/engine/pictures.hpp"
#include "tests/native/sim_fixture.hpp"

namespace {

namespace fs = std::filesystem;

bool near(const testing_support::Rgba& c, int r, int g, int b) {
  return std::abs(c.r - r) < 12 && std::abs(c.g - g) < 12 && std::abs(c.b - b) < 12;
}

TEST(AdScreens, BannerAndInterstitialAreDrawnOverTheGame) {
  testing_support::HarnessOptions o;
  o.screenWidth = 320;
  o.screenHeight = 480;
  testing_support::Harness h(o);
  h.advance(1000);
  native::Plugins& plugins = *h.app().plugins;
  auto* admob = dynamic_cast<native::AdPlugin*>(plugins.require("plugin.pimvel.lib_ads.admob"));
  ASSERT_TRUE(admob);
  const char* keep = std::getenv("SALON_AD_SHOTS");
  const auto shot = [&](const char* name) {
    const fs::path file = (keep ? fs::path(keep) : h.documents()) / name;
    EXPECT_TRUE(h.screenshot(file));
    return engine_test::Picture(file);
  };

  admob->call("load_banner", {"unit", true, {}, {}, "top", "portrait"});
  h.advance(400);
  const engine_test::Picture banner = shot("ad_banner.png");
  ASSERT_TRUE(banner.ok());
  EXPECT_TRUE(near(banner.at(10, 25), 51, 140, 242)) << engine_test::describe(banner.at(10, 25));
  EXPECT_FALSE(near(banner.at(10, 240), 51, 140, 242)) << "the game below";

  admob->call("load_interstitial", {"unit", true, {}, {}});
  h.advance(400);
  admob->call("show_interstitial");
  h.advance(2100);
  const engine_test::Picture open = shot("ad_interstitial.png");
  EXPECT_TRUE(near(open.at(50, 200), 250, 209, 64)) << engine_test::describe(open.at(50, 200));
  EXPECT_TRUE(near(open.at(5, 470), 26, 26, 41)) << "the backdrop covers the game";
  EXPECT_TRUE(near(open.at(300, 32), 242, 242, 242) || near(open.at(300, 32), 255, 255, 255))
      << "the close button " << engine_test::describe(open.at(300, 32));
}

}  // namespace
