// Whole-game runs of the three placements with a scripted provider behind every network: Play in the
// menu, Home in the salon and the showcase's opening ask for interstitials, never wait for them, and
// are served by the pacing rules of the document the game fetched (or its built-in one).
#include <cstdlib>
#include <filesystem>

#include "engine/audio.hpp"
#include "tests/lib_ads/game_run.hpp"

namespace {

using ads_test::GameRun;
using Names = std::vector<std::string>;

TEST(Placements, TheFirstRequestAndOnesWithinAMinuteAreRefusedAndALaterOneIsShown) {
  for (const std::string target : {"play", "itunes"}) {
    SCOPED_TRACE(target);
    auto server = ads_test::stand_in();
    GameRun r(target, server.get());
    r.wait_servable();

    // Play: the first request of the run is refused (every `s` is 0); the choice opens all the same.
    r.play();
    EXPECT_TRUE(r.net->shows.empty());
    EXPECT_EQ(r.ads().was_tried_before, true);
    // Home and Play again, within a minute of the library's start: refused.
    r.choose();
    r.home();
    r.to_salon();
    EXPECT_TRUE(r.net->shows.empty());

    // Home a minute after the start: shown, and the menu opens without waiting for the ad.
    r.wait_servable(60);
    r.home();
    EXPECT_EQ(r.net->shows, Names{"pimvel 1"});
    EXPECT_NEAR(*r.ads().global_last_ad_shown, r.h->rt().system_time(), 1);

    // Closed; Play within a minute of the show is refused.
    r.net->close();
    r.to_salon();
    EXPECT_EQ(r.net->shows.size(), 1u);

    // The showcase asks at full black, 500 ms after Next; a network's ad mutes the "itunes" build.
    r.wait_servable(60);
    r.tap("next_button");
    r.h->advance(450);
    EXPECT_EQ(r.net->shows.size(), 1u);
    r.h->advance(150);
    ASSERT_EQ(r.net->shows.size(), 2u);
    EXPECT_EQ(r.net->shows[1], target == "play" ? "applovin 2" : "admob 2");
    r.settle(600);
    EXPECT_TRUE(r.h->find("back_button")->isVisible);  // the showcase went on
    engine::Audio& audio = r.h->rt().audio();
    EXPECT_EQ(audio.master_volume(), target == "itunes" ? 0.0001 : 1);
    r.net->close(r.net->shows[1].substr(0, r.net->shows[1].find(' ')));
    r.h->advance(1100);
    EXPECT_EQ(audio.master_volume(), 1);
  }
}

TEST(Placements, PlayButtonIsABadHookNameUntilAFetchedDocumentListsIt) {
  for (const std::string target : {"play", "itunes"}) {
    SCOPED_TRACE(target);
    GameRun r(target, nullptr, true);  // no server: the built-in document, "home_button, end_scene"
    r.wait_servable();
    r.play();
    EXPECT_TRUE(r.logged("show_interstitial() - bad hook name: play_button"));
    EXPECT_FALSE(r.ads().was_tried_before);
    r.choose();
    r.home();
    EXPECT_EQ(r.ads().was_tried_before, true);
  }
}

TEST(Placements, AMinimumTimeOf120SecondsFromTheDocument) {
  auto server = ads_test::stand_in();
  std::string document = ads_test::fixture("ads/settings_play.json");
  const auto at = document.find(R"("tba": "60")");
  ASSERT_NE(at, std::string::npos);
  document.replace(at, 11, R"("tba": "120")");
  maker_server::Fault fault;
  fault.status = 200;
  fault.body = document;
  fault.contentType = "application/json";
  server->set_fault("/ads/get_settings_v3.php", fault);

  GameRun r("play", server.get());
  r.wait_servable();
  EXPECT_EQ(r.ads().MIN_TIME_BETWEEN_ADS, 120);
  r.to_salon();  // the first request: refused
  r.wait_servable(100);
  r.home();
  r.to_salon();
  EXPECT_TRUE(r.net->shows.empty());
  r.wait_servable(120);
  r.home();
  EXPECT_EQ(r.net->shows, Names{"pimvel 1"});
}

TEST(Placements, OnPlayTheHouseAdShowsAtHomeAndKeepsTheSceneUntilTheBackKeyClosesIt) {
  auto server = ads_test::stand_in();
  GameRun r(GameRun::options("play", server.get()));  // the build's own modules: the house network first
  r.wait_servable();
  r.to_salon();
  r.home();  // the run's first request: refused
  EXPECT_FALSE(r.h->app().KEY_EVENT_BLOCKED);
  r.to_salon();
  r.wait_servable(60);
  r.home();
  // The house network's creative covers the menu and holds the back key.
  EXPECT_TRUE(r.h->app().KEY_EVENT_BLOCKED);
  if (const char* keep = std::getenv("SALON_KEEP_SHOTS")) {  // SALON_KEEP_SHOTS=DIR keeps the open creative there
    r.h->advance(200);
    EXPECT_TRUE(r.h->screenshot(std::filesystem::path(keep) / "house_ad.png"));
  }

  // Within its first second the back key does nothing; after it the key closes the creative, not the scene.
  r.h->key("back");
  r.h->advance(100);
  EXPECT_TRUE(r.h->app().KEY_EVENT_BLOCKED);
  r.h->advance(1000);
  r.h->key("back");
  r.h->advance(100);
  EXPECT_FALSE(r.h->app().KEY_EVENT_BLOCKED);
  EXPECT_EQ(r.h->scene(), "menu");
  ASSERT_TRUE(r.ads().global_last_ad_shown);
  EXPECT_NEAR(*r.ads().global_last_ad_shown, r.h->rt().system_time(), 1);  // "closed" reached the manager
}

}  // namespace
