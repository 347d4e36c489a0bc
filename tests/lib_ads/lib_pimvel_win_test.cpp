// The Windows host bridge: each command is one named event on the bus with only its fields, and
// nothing else; the "windows" adapters put it into the global `pimvelLib`.
#include <gtest/gtest.h>

#include "engine/events.hpp"
#include "lib_ads/lib_pimvel_win.hpp"
#include "native/ad_plugins.hpp"
#include "tests/lib_ads/ads_fixture.hpp"

namespace {

// Each case builds a fresh bridge, makes one adapter call and compares the JSON of whatever
// reached the bus with an expected list. Listeners exist for just these five names, so a stray
// event among them fails a case, while one under another name would go unnoticed. The second test
// runs the loader in a Windows game and inspects the slot it fills.
const char* const kHostEvents[] = {"showAdMobBanner", "hideAdMobBanner", "unhideAdMobBanner", "removeAdMobBanner",
                                   "showAdMobInterstitial"};

// The bus is declared before the adapter because members are initialised in declaration order and
// the adapter is built from the bus. The listeners capture this object, so a Bridge must not be
// copied or moved.
struct Bridge {
  Bridge() : win(bus) {
    for (const char* name : kHostEvents) bus.add(name, [this](const engine::Value& e) { sent.push_back(engine::json_encode(e)); });
  }
  engine::EventBus bus;
  ads::lib_pimvel_win win;
  std::vector<std::string> sent;
};

TEST(LibPimvelWin, EachCommandSendsItsEventWithOnlyItsFields) {
  using Win = ads::lib_pimvel_win;
  const struct {
    std::function<void(Win&)> call;
    // An empty list means the call must send nothing, as for the pause and resume words and
    // Chartboost.
    std::vector<std::string> sent;
  } cases[] = {
      {[](Win& w) { w.loadAdmob("ca-app-pub-1/2", "test"); },
       {R"({"ad_mode":"test","ad_unit_id":"ca-app-pub-1/2","name":"showAdMobBanner"})"}},
      {[](Win& w) { w.loadAdmob("hide", "production"); }, {R"({"name":"hideAdMobBanner"})"}},
      {[](Win& w) { w.loadAdmob("show"); }, {R"({"name":"unhideAdMobBanner"})"}},
      {[](Win& w) { w.loadAdmob("destroy"); }, {R"({"name":"removeAdMobBanner"})"}},
      {[](Win& w) { w.remove_banner(); }, {R"({"name":"removeAdMobBanner"})"}},
      {[](Win& w) { w.loadAdmob("on_pause", "test"); }, {}},
      {[](Win& w) { w.loadAdmob("on_resume"); }, {}},
      {[](Win& w) { w.loadAdmobInterstitial("ca-app-pub-1/3", "production"); },
       {R"({"ad_mode":"production","ad_unit_id":"ca-app-pub-1/3","name":"showAdMobInterstitial"})"}},
      {[](Win& w) { w.loadAdmobInterstitial("ca-app-pub-1/3"); },
       {R"({"ad_unit_id":"ca-app-pub-1/3","name":"showAdMobInterstitial"})"}},
      {[](Win& w) { w.loadChartboost(); }, {}},
  };
  for (const auto& c : cases) {
    Bridge b;
    c.call(b.win);
    EXPECT_EQ(b.sent, c.sent);
  }
}

TEST(LibPimvelWin, IsTheGlobalLibraryOnWindowsAndOffersNoneOfItsOperations) {
  ads_test::Game game(ads_test::GameOptions().store("windows"));
  EXPECT_FALSE(game.app().pimvelLib.set()) << "Windows' native side provides nothing";
  ads::use_lib_pimvel_win(game.app());
  const auto bridge = game.app().pimvelLib.bridge;
  ASSERT_TRUE(bridge);
  ads::use_lib_pimvel_win(game.app());
  EXPECT_EQ(game.app().pimvelLib.bridge, bridge) << "loaded once";
  EXPECT_TRUE(game.app().pimvelLib.set());
  // A bridge that is set still answers no for each operation name, so set() alone doesn't tell a
  // caller what it can do.
  for (const char* op : {"Packages", "Admob", "Chartboost", "Fyber"}) EXPECT_FALSE(game.app().pimvelLib.offering(op)) << op;
}

}  // namespace
