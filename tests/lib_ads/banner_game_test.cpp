// The whole game on "itunes" with a test banner provider: the bar at the top, hidden for the photo's
// capture and back right after it, and kept hidden while the consent notice is up.
// SALON_KEEP_SHOTS=DIR keeps the screen with the bar and the photo there, to look at.
#include <cstdlib>
#include <filesystem>

#include "engine/scenes.hpp"
#include "engine/widgets.hpp"
#include "game/game.hpp"
#include "promo/lib_gdpr_notice.hpp"
#include "promo/promo.hpp"
#include "tests/engine/pictures.hpp"
#include "tests/lib_ads/units_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using ads_test::unit_provider;
using testing_support::Harness;
using testing_support::HarnessOptions;

// The whole start-up on "itunes"; every network of the built-in document is the test provider.
struct ItunesGame {
  explicit ItunesGame(HarnessOptions o = options()) : h(std::move(o)), net(std::make_shared<unit_provider>(h.rt())) {
    for (const char* id : {"admob", "pimvel", "applovin", "unityads"})
      h.app().lib_ads->provide_module(std::string("lib_ads.lib_ads_") + id, [p = net] { return p; });
  }
  static HarnessOptions options() {
    HarnessOptions o;
    o.target = "itunes";
    return o;
  }
  ads::lib_ads_v2& ads() { return *h.app().lib_ads; }
  bool bar_shown() { return ads().banner_bg && ads().banner_bg->is_live() && ads().banner_bg->isVisible; }
  void press(const std::shared_ptr<engine::PushButton>& b) {
    const engine::Point p = b->localToContent(0, 0);
    h.tap(p.x, p.y);
  }
  game::Salon& salon() { return dynamic_cast<game::GameScene*>(h.rt().scenes().find("game"))->salon(); }

  Harness h;
  std::shared_ptr<unit_provider> net;
};

fs::path shots_dir(const testing_support::Harness& h) {
  const char* keep = std::getenv("SALON_KEEP_SHOTS");
  return keep ? fs::path(keep) : h.documents();
}

TEST(BannerInTheGame, HiddenForThePhotosCaptureAndBackAfterIt) {
  ItunesGame g;
  g.h.advance(400);
  g.h.app().choosen_character_id = 2;
  g.h.rt().scenes().goto_scene("game");
  g.h.advance(7000);  // the library started, applied the built-in document and opened the banner unit
  ASSERT_EQ(g.h.scene(), "game");
  ASSERT_TRUE(g.bar_shown());
  EXPECT_EQ(g.ads().banner_bg->y, 0) << "at the top";
  EXPECT_GT(g.h.rt().stage().index_of(g.ads().banner_bg.get()), g.h.rt().stage().index_of(&g.h.rt().scenes().root()))
      << "above the scenes";

  g.press(g.salon().next_button);
  g.h.advance(1100);
  const fs::path dir = shots_dir(g.h);
  const fs::path with_bar = dir / "itunes_banner_bar.png", without_bar = dir / "itunes_no_bar.png";
  ASSERT_TRUE(g.h.screenshot(with_bar));
  g.ads().banner_bg->isVisible = false;
  ASSERT_TRUE(g.h.screenshot(without_bar));
  g.ads().banner_bg->isVisible = true;

  g.net->calls.clear();
  g.press(g.salon().photo_button);
  g.h.advance(300);
  ASSERT_EQ(g.h.photos().size(), 1u);
  EXPECT_TRUE(g.bar_shown()) << "back right after the capture";
  ASSERT_GE(g.net->calls.size(), 2u);
  EXPECT_EQ(g.net->calls[0], "hide_banner admob 1");
  EXPECT_EQ(g.net->calls[1], "load_banner admob 1") << "the same banner hook asked again";
  EXPECT_FALSE(g.ads().keep_banner_hidden);

  // The photo has no bar: where the bar lies on the screen it shows what lies under the bar.
  const engine_test::Picture photo(g.h.photos()[0]), shown(with_bar), hidden(without_bar);
  ASSERT_TRUE(photo.ok() && shown.ok() && hidden.ok());
  if (const char* keep = std::getenv("SALON_KEEP_SHOTS")) fs::copy_file(g.h.photos()[0], fs::path(keep) / "itunes_photo.png", fs::copy_options::overwrite_existing);
  // Sample the band 10 to 60 points from the top, right of the photo's logo (sparkles may move).
  int points = 0, like_hidden = 0, bar_differs = 0;
  for (int x = 260; x < 640; x += 20) {
    for (int y = 20; y < 120; y += 10) {
      ++points;
      like_hidden += engine_test::near(photo.at(x, y), hidden.at(x, y), 12);
      bar_differs += !engine_test::near(shown.at(x, y), hidden.at(x, y), 12);
    }
  }
  EXPECT_GT(bar_differs, points * 9 / 10) << "the bar covers that band on the screen";
  EXPECT_GT(like_hidden, points * 9 / 10) << "and not in the photo";
}

TEST(BannerInTheGame, TheConsentNoticeKeepsTheBannerHiddenUntilItCloses) {
  auto server = ads_test::stand_in();
  maker_server::Fault notice;  // the notice for this store too
  notice.body = ads_test::fixture("gdpr/config.json");
  server->set_fault("/get_gdpr_config.php", notice);
  HarnessOptions o = ItunesGame::options();
  o.configure = [&server](engine::RuntimeConfig& c) {
    c.server = server->address();
    c.caFile = server->ca_file();
  };
  ItunesGame g(o);
  g.h.advance(7000);  // the notice came up in the menu; then the library applied the fetched document
  promo::LibGdprNotice* module = promo::services(g.h.app()).loaded_gdpr_notice();
  ASSERT_TRUE(module && module->notice);
  EXPECT_TRUE(g.ads().keep_banner_hidden);
  EXPECT_FALSE(g.bar_shown());
  g.ads().show_banner(false, true);  // as the banner timer and the photo ask
  EXPECT_FALSE(g.bar_shown());
  EXPECT_EQ(g.net->count("load_banner"), 0);

  const engine::ObjectPtr close = module->notice->item("close_button")->display;
  const engine::Point p = close->localToContent(0, 0);
  g.h.tap(p.x, p.y);
  g.h.advance(1000);
  EXPECT_FALSE(module->notice);
  EXPECT_FALSE(g.ads().keep_banner_hidden);
  EXPECT_TRUE(g.bar_shown());
  EXPECT_EQ(g.net->count("load_banner"), 1);
  EXPECT_EQ(g.ads().banner_bg->rotation, 180) << "the fetched document puts its banner at the bottom";
}

}  // namespace
