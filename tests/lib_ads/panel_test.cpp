// The panel unit, dormant in this build (no provider offers its operations), run with a test provider
// that does: its hidden state, the once-refused show after an interstitial, and its loop.
#include "tests/lib_ads/units_fixture.hpp"

namespace {

using ads::ad_unit;
using ads_test::unit_entry;
using ads_test::Units;

// Two panel hooks, admob first and inmobi second, are enough to show the loop stepping on and
// coming to its end. The tests call the manager directly, answer its loads by reporting
// panel_event, and read the provider's recorded calls. keep_panel_hidden decides whether a panel
// that loads may appear.
const std::string kTwoPanels = unit_entry("admob", 1, "panel") + ", " + unit_entry("inmobi", 2, "panel");

TEST(Panels, HiddenUntilAShowWithoutKeepStateAndRefusedOnceAfterAnInterstitial) {
  Units u;
  u.apply(kTwoPanels, {ad_unit::panel});
  // The second argument keeps the current hidden state, so this show is refused; the plain call
  // after it clears the state and starts loading.
  EXPECT_FALSE(u.ads().show_panel(false, true)) << "kept hidden from the start";
  EXPECT_TRUE(u.ads().show_panel());
  EXPECT_EQ(u.net->calls, std::vector<std::string>{"load_panel admob 1"}) << "nothing loaded: the loop starts";
  EXPECT_FALSE(u.ads().show_panel(true));
  EXPECT_TRUE(u.ads().keep_panel_hidden);
  u.ads().hide_panel(true);
  EXPECT_TRUE(u.ads().keep_panel_hidden);
  EXPECT_EQ(u.net->count("hide_panel"), 2) << "every panel hook";

  // The flag works once: the refused show clears it, so the next one succeeds.
  u.ads().panel_disabled_on_next_show = true;
  EXPECT_FALSE(u.ads().show_panel());
  EXPECT_TRUE(u.game.logged("show_panel() - panel_disabled_on_next_show"));
  EXPECT_FALSE(u.ads().panel_disabled_on_next_show);
  EXPECT_TRUE(u.ads().show_panel());
}

TEST(Panels, ALoadedPanelIsShownAndAWholeLoopOfFailuresStopsWithoutATimer) {
  Units u;
  u.apply(kTwoPanels, {ad_unit::panel});
  // Cleared by hand so that a successful load leads straight to a show.
  u.ads().keep_panel_hidden = false;
  u.ads().preload_panel();
  u.net->report("panel_event", "admob", "preload", false);
  u.net->report("panel_event", "inmobi", "preload", false);
  EXPECT_EQ(u.net->calls, (std::vector<std::string>{"load_panel admob 1", "load_panel inmobi 2"}));
  EXPECT_TRUE(u.game.logged("stop load panel loop at counter: 1"));
  // -1 means that no timer is running for the unit.
  EXPECT_EQ(u.timer_seconds(ad_unit::panel), -1);

  u.game.harness().shift_system_time(61);  // past the retry wait
  u.ads().preload_panel(true);
  u.net->report("panel_event", "admob", "preload", true);
  EXPECT_EQ(u.net->calls.back(), "show_panel admob 1");
  EXPECT_FALSE(u.map(ad_unit::panel).starting_id);
}

}  // namespace
