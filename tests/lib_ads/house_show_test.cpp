// A loaded house creative shown, touched and closed: the events the manager hears, the statistics the
// house-ad server gets and the back-key block, with the creative view built from the stand-in's
// "portrait_rating" template (fixed places: the close button at the top right, the action below).
#include "app/globals.hpp"
#include "lib_ads/lib_ads_pimvel_view.hpp"
#include "tests/lib_ads/house_fixture.hpp"
#include "tools/maker_server/identity.hpp"

namespace house_test {
namespace {

// Content points of the fixture's elements on a 320x480 visible area (the view at its centre): the
// close button at (150, -225) pushed inside the screen, the action at (0, 160).
constexpr double kCloseX = 302, kCloseY = 18;
constexpr double kActionX = 160, kActionY = 400;
const std::string kStoreLink = "itms-apps://apps.apple.com/app/id1061230001";

struct HouseShowTest : HouseTest {
  void SetUp() override {
    serve_creative([](engine::Value&) {}, "house/creative_itunes.json");
    started();
    load();
    ASSERT_EQ(last_event(), "preload/true/");
  }
  void show() {
    house->show_interstitial(pimvel_hook());
    game->frames(2);
  }
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(engine::to_text(e["action"]));
    return out;
  }
  bool blocked() { return game->app().KEY_EVENT_BLOCKED; }
};

TEST_F(HouseShowTest, ShownAtTheContentCentreWithTheKeys) {
  events.clear();
  show();
  ASSERT_TRUE(house->interstitial->view);
  EXPECT_EQ(actions(), std::vector<std::string>{"displayed"});
  EXPECT_TRUE(blocked());
  const auto& group = house->interstitial->view->group;
  EXPECT_EQ(group->x, 160);
  EXPECT_EQ(group->y, 240);
  EXPECT_EQ(group->parent(), &game->rt().stage());
  EXPECT_TRUE(house->interstitial->creative_data.isNull());
  EXPECT_FALSE(house->interstitial->is_ready());
  game->advance(200);
  const auto displayed = stats("displayed");
  ASSERT_EQ(displayed.size(), 1u);
  EXPECT_EQ(displayed[0].value("rid"), "rq-harbour-0001");
}

TEST_F(HouseShowTest, CloseButtonReportsOnlyClosed) {
  show();
  events.clear();
  game->tap(kCloseX, kCloseY);
  game->advance(200);
  EXPECT_EQ(actions(), std::vector<std::string>{"closed"});
  EXPECT_FALSE(blocked());
  EXPECT_FALSE(house->interstitial->view);
  EXPECT_TRUE(game->rt().system().opened_urls().empty());
  EXPECT_TRUE(stats("clicked").empty());
  EXPECT_TRUE(stats("closed").empty());  // a close sends no statistic
  // The request id and sku stay for the shown creative until the next load.
  EXPECT_EQ(house_events.back()["request_id"].asString(), "rq-harbour-0001");
}

TEST_F(HouseShowTest, ActionOpensTheStoreLinkThenReportsClickedAndClosed) {
  show();
  events.clear();
  game->tap(kActionX, kActionY);
  game->advance(200);
  EXPECT_EQ(game->rt().system().opened_urls(), std::vector<std::string>{kStoreLink});
  EXPECT_EQ(actions(), (std::vector<std::string>{"clicked", "closed"}));
  EXPECT_FALSE(blocked());
  const auto clicked = stats("clicked");
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0].value("rid"), "rq-harbour-0001");
  // The promoted app's sku, enciphered at the click, as the server reads it.
  EXPECT_EQ(maker_server::decipher_identity(clicked[0].value("asku"), kAdid),
            std::string(kAdid) + "com.pimvel.harbourhop");
  ASSERT_EQ(clicked[0].plain.size(), 2u);
  EXPECT_EQ(clicked[0].plain[1].second, std::string(kAdid) + "com.pimvel.harbourhop");
}

TEST_F(HouseShowTest, AViewDestroyedWithoutItsCloseStillReportsClosed) {
  // A second show while the first creative is open.
  show();
  load();
  ASSERT_EQ(last_event(), "preload/true/");
  events.clear();
  show();
  EXPECT_EQ(actions(), (std::vector<std::string>{"closed", "displayed"}));
  EXPECT_TRUE(blocked());

  // The view destroyed by someone else.
  ASSERT_TRUE(house->interstitial->view);
  events.clear();
  house->interstitial->view->destroy();
  EXPECT_EQ(actions(), std::vector<std::string>{"closed"});
  EXPECT_FALSE(blocked());
  EXPECT_FALSE(house->interstitial->view);
  game->frames(2);
  EXPECT_EQ(actions(), std::vector<std::string>{"closed"});
}

}  // namespace
}  // namespace house_test
