// The utilities the ad library shares: analytics logging, test devices, the stored advertising id and
// the consent flags.
#include <regex>

#include "native/analytics.hpp"
#include "tests/lib_ads/ads_fixture.hpp"

namespace {

using ads_test::Game;
using ads_test::GameOptions;

TEST(LibAdsUtils, LogSendsOnlyWithCategoryAndActionAndNothingWhenSwitchedOff) {
  const struct {
    bool disabled;
    ads::log_params params;
    bool sent;
  } cases[] = {
      {false, {"ads_admob", "interstitial_load", "unit"}, true},
      {false, {"ads_admob", std::nullopt, "unit"}, false},
      {false, {std::nullopt, "interstitial_load", std::nullopt}, false},
      {true, {"ads_admob", "interstitial_load", "unit"}, false},
  };
  for (const auto& c : cases) {
    Game game(GameOptions().with_settings([&](app::Settings& s) { s.lib_ads_logging_disabled = c.disabled; }));
    // The client has to exist before anything is logged, because the test counts what it has sent.
    game.app().utils->init_firebase_analytics();
    const auto* client = game.app().utils->firebase_analytics();
    ASSERT_NE(client, nullptr);
    // Sending is judged by growth of this count, so entries sent during startup do not matter. The
    // log is cleared next for the same reason.
    const std::size_t before = client->sent().size();
    game.log.clear();
    game.ads().utils.log(c.params);
    EXPECT_EQ(client->sent().size() > before, c.sent);
    // The debug line depends on the switch alone: a call without category or action still writes
    // it, although nothing is sent.
    EXPECT_EQ(game.logged("-- LIB_ADS_UTILS.log ---"), !c.disabled);
  }
}

TEST(LibAdsUtils, TestDeviceListsComeFromTheBuildsConfiguration) {
  Game play;
  const auto& utils = play.ads().utils;
  const auto own = utils.get_test_devices();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->size(), 28u);
  for (const auto& id : *own) EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{32}"))) << id;
  // Asking for "amazon" gives the very list that the call without a store gives, with its
  // upper-case ids. The "itunes" ids are lower-case and form a separate list.
  EXPECT_EQ(utils.get_test_devices("amazon"), own);
  const auto itunes = utils.get_test_devices("itunes");
  ASSERT_TRUE(itunes);
  EXPECT_EQ(itunes->size(), 7u);
  for (const auto& id : *itunes) EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  // A store without a device list yields an empty optional, not an empty list.
  Game windows(GameOptions().store("windows"));
  EXPECT_FALSE(windows.ads().utils.get_test_devices());
  EXPECT_FALSE(windows.ads().utils.use_android_plugins);
  EXPECT_TRUE(utils.use_android_plugins);
}

TEST(LibAdsUtils, SavedIdsComeBackWithTheirKind) {
  Game game;
  auto& utils = game.ads().utils;
  EXPECT_FALSE(utils.load_adid());
  // Saving no id must not create the document, or a later load would find an entry without an id.
  utils.save_adid(std::nullopt);
  EXPECT_FALSE(game.document("adid.json"));
  for (bool uuid : {false, true}) {
    // The flag becomes part of the id, so false stores "id-0" and true stores "id-1", and the
    // second round proves that an older document is replaced.
    utils.save_adid("id-" + std::to_string(uuid), uuid);
    EXPECT_EQ(engine::json_encode(*game.document("adid.json")),
              R"({"adid":"id-)" + std::to_string(uuid) + R"(","uuid":)" + (uuid ? "true" : "false") + "}");
    // The copy in memory is cleared so that the load has to read the document. Loading also fills
    // ADID again, as the last check shows.
    utils.ADID.reset();
    EXPECT_EQ(utils.load_adid(), "id-" + std::to_string(uuid));
    EXPECT_EQ(utils.ADID, "id-" + std::to_string(uuid));
  }
}

TEST(LibAdsUtils, ConsentRequestFollowsTheDebugSettingThenEveryAppliedDocument) {
  // At load the request is on only if debug and the setting are both true; either one alone leaves
  // it off.
  const struct {
    bool debug, setting;
    bool at_load;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    GameOptions o = GameOptions().with_settings([&](app::Settings& s) { s.gdpr_request = c.setting; });
    o.debug = c.debug;
    Game game(o);
    EXPECT_EQ(game.ads().utils.gdpr_request, c.at_load);
    EXPECT_FALSE(game.ads().utils.gdpr_consent);
    // Applying the document overrides the value from load time, so even the first case, which
    // began as true, ends as false.
    game.start();  // the built-in document, "eu" "0"
    EXPECT_FALSE(game.ads().utils.gdpr_request);
  }
  auto server = ads_test::stand_in();
  auto doc = engine::json_decode(ads_test::fixture("ads/settings_play.json")).value();
  doc["eu"] = 1;
  // The fault serves here as a way to replace the response body: the usual settings document with
  // only "eu" changed to 1.
  maker_server::Fault eu;
  eu.body = engine::json_encode(doc);
  server->set_fault("/ads/get_settings_v3.php", eu);
  Game game(GameOptions().against(*server));
  game.start();
  EXPECT_TRUE(game.ads().utils.gdpr_request);
  EXPECT_TRUE(game.ads().is_eu);
}

}  // namespace
