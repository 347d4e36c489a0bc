// Banners: the gates of show_banner, the hidden state that a plain hide keeps, the banner loop over its
// hooks with its retry wait and 45 s rest, the banner results, the bar at the screen edge, and the
// re-initialisation that destroys the banners.
#include <algorithm>

#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "tests/lib_ads/units_fixture.hpp"

namespace {

using ads::ad_unit;
using ads_test::GameOptions;
using ads_test::unit_entry;
using ads_test::Units;

const std::string kOneBanner = unit_entry("admob", 1, "banner");
const std::string kThreeBanners =
    unit_entry("admob", 1, "banner") + ", " + unit_entry("inmobi", 2, "banner") + ", " + unit_entry("mytarget", 3, "banner");

bool bar_shown(Units& u) { return u.ads().banner_bg && u.ads().banner_bg->is_live() && u.ads().banner_bg->isVisible; }

TEST(Banners, OnPlayEveryShowIsRefusedAndNoBarIsDrawn) {
  Units u(GameOptions().store("play"));
  EXPECT_FALSE(u.ads().road_map.count(ad_unit::banner));  // the parse removed every banner entry
  EXPECT_FALSE(u.ads().show_banner());
  EXPECT_FALSE(u.ads().show_banner(true, true));
  EXPECT_TRUE(u.game.logged("show_banner() - banners disabled"));
  u.ads().hide_banner();
  u.ads().hide_banner(true, true);
  EXPECT_TRUE(u.game.logged("hide_banner() true"));
  EXPECT_TRUE(u.game.logged("show_banner_border - banners disabled"));
  EXPECT_FALSE(u.ads().banner_bg);
  EXPECT_TRUE(u.net->calls.empty());
}

// Each row runs from a fresh document on "itunes" with the banner unit open.
TEST(Banners, APlainHideKeepsEveryShowRefusedUntilAPlainShow) {
  struct Step {
    enum { hide, show } op;
    bool keep_state;
    bool shown;  // show_banner's answer (hides: ignored)
    bool bar;    // the bar visible afterwards
    int loads;   // load_banner calls so far
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"plain hide, kept show refused, plain show shows",
       {{Step::hide, false, false, false, 0}, {Step::show, true, false, false, 0}, {Step::show, false, true, true, 1}}},
      {"kept hide and kept show reload the same hook",
       {{Step::show, true, true, true, 1}, {Step::hide, true, false, false, 1}, {Step::show, true, true, true, 2}}},
      {"a kept hide does not clear a plain hide's state",
       {{Step::hide, false, false, false, 0}, {Step::hide, true, false, false, 0}, {Step::show, true, false, false, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Units u;
    u.apply(kOneBanner, {ad_unit::banner});
    for (const Step& s : c.steps) {
      if (s.op == Step::hide) u.ads().hide_banner(false, s.keep_state);
      else EXPECT_EQ(u.ads().show_banner(false, s.keep_state), s.shown);
      EXPECT_EQ(bar_shown(u), s.bar);
      EXPECT_EQ(u.net->count("load_banner"), s.loads);
    }
    EXPECT_EQ(u.net->count("hide_banner"), std::count_if(c.steps.begin(), c.steps.end(), [](const Step& s) { return s.op == Step::hide; }));
  }
  // The same hook each time: a show without next asks the current provider again.
  Units u;
  u.apply(kThreeBanners, {ad_unit::banner});
  u.ads().show_banner(false, true);
  u.ads().hide_banner(false, true);
  u.ads().show_banner(false, true);
  EXPECT_EQ(u.net->calls, (std::vector<std::string>{"load_banner admob 1", "hide_banner admob 1", "hide_banner inmobi 2",
                                                    "hide_banner mytarget 3", "load_banner admob 1"}));
}

TEST(Banners, BeforeTheUnitOpensOnlyTheBarIsShown) {
  Units u;
  u.apply(kOneBanner);  // timers off: the unit stays closed
  EXPECT_TRUE(bar_shown(u)) << "applying a document shows the bar for the first banner hook";
  EXPECT_TRUE(u.ads().show_banner());
  EXPECT_TRUE(u.net->calls.empty());
  EXPECT_TRUE(u.game.logged("banner not ready yet - cant serve ads!"));
}

TEST(Banners, AFailedBannerMovesOnAndAWholeLoopWithoutOneRests45Seconds) {
  Units u;
  u.apply(kThreeBanners, {ad_unit::banner});
  ads::road_map& map = u.map(ad_unit::banner);
  ASSERT_TRUE(u.ads().show_banner(false, true));
  EXPECT_EQ(map.counter, 1);
  EXPECT_EQ(map.starting_id, 1);
  EXPECT_TRUE(u.game.logged("set show banner counter: 1"));
  u.net->report("banner_event", "admob", "show", false);
  u.net->report("banner_event", "inmobi", "show", false);
  EXPECT_EQ(u.net->calls, (std::vector<std::string>{"load_banner admob 1", "load_banner inmobi 2", "load_banner mytarget 3"}));
  EXPECT_EQ(map.counter, 3);
  u.net->report("banner_event", "mytarget", "show", false);
  EXPECT_TRUE(u.game.logged("stop show banner loop at counter: 1"));
  EXPECT_FALSE(map.starting_id);
  EXPECT_EQ(u.timer_seconds(ad_unit::banner), 45);
  EXPECT_EQ(u.net->count("load_banner"), 3);

  // 45 s later every hook failed within the retry wait (10 s here, a debug build): the walk passes
  // over all three and rests again without asking anyone.
  u.game.advance(9000);
  u.ads().show_banner(false, true);
  EXPECT_EQ(u.net->count("load_banner"), 3);
  EXPECT_EQ(u.timer_seconds(ad_unit::banner), 45);
  u.game.advance(1100);  // now 10 s since the failures: the current hook is asked again
  u.ads().show_banner(false, true);
  EXPECT_EQ(u.net->calls.back(), "load_banner mytarget 3");
}

// A provider that reports each banner's failure from inside its load call: the whole walk happens
// within the one show, every hook is asked once, and the loop rests on its single 45 s timer.
TEST(Banners, FailuresReportedFromInsideTheLoadCallWalkTheLoopOnceAndRest) {
  Units u;
  u.apply(kThreeBanners, {ad_unit::banner});
  u.net->inside_call = [&u](const std::string& op, const ads::hook& h) {
    if (op == "load_banner") u.net->report("banner_event", h.p, "show", false);
  };
  const std::size_t timers = u.game.rt().timers().list().size();
  EXPECT_TRUE(u.ads().show_banner(false, true));
  EXPECT_EQ(u.net->calls, (std::vector<std::string>{"load_banner admob 1", "load_banner inmobi 2", "load_banner mytarget 3"}));
  ads::road_map& map = u.map(ad_unit::banner);
  for (const ads::hook& h : map.hooks) EXPECT_EQ(h.success, false) << h.p;
  EXPECT_FALSE(map.starting_id);
  EXPECT_EQ(u.timer_seconds(ad_unit::banner), 45);
  EXPECT_EQ(u.game.rt().timers().list().size(), timers + 1);
}

TEST(Banners, ABannerResultCountsOnlyForTheCurrentHook) {
  Units u;
  u.apply(kThreeBanners, {ad_unit::banner});
  u.net->report("banner_event", "admob", "show", false);  // counter 0: nothing is current
  EXPECT_TRUE(u.net->calls.empty());
  EXPECT_FALSE(u.map(ad_unit::banner).hooks[0].last_try);

  u.ads().show_banner(false, true);
  u.ads().set_preload_timer(ad_unit::banner, 45);
  u.net->report("banner_event", "admob", "clicked", false);  // not a result
  EXPECT_EQ(u.net->count("load_banner"), 1);
  u.net->report("banner_event", "admob", "show", true);
  const ads::hook& h = u.map(ad_unit::banner).hooks[0];
  EXPECT_EQ(h.success, true);
  EXPECT_EQ(h.last_try, u.now());
  EXPECT_FALSE(u.map(ad_unit::banner).starting_id);
  EXPECT_EQ(u.timer_seconds(ad_unit::banner), -1) << "a result cancels the banner timer";
  EXPECT_TRUE(u.ads().pimvel_banner_disabled);
  // A provider that refreshes by itself: a success changes nothing, a failure moves on.
  u.net->report("banner_event", "admob", "show", true);
  EXPECT_EQ(u.net->count("load_banner"), 1);
  u.net->report("banner_event", "admob", "show", false);
  EXPECT_EQ(u.net->calls.back(), "load_banner inmobi 2");
}

TEST(Banners, AfterTheFirstSuccessTheUnitOpensFiveSecondsAfterEachDocument) {
  Units u;
  u.apply(kOneBanner, {ad_unit::banner});
  u.ads().on_settings_updated();
  EXPECT_EQ(u.timer_seconds(ad_unit::banner), 1);
  u.ads().show_banner(false, true);
  u.net->report("banner_event", "admob", "show", false);
  u.ads().on_settings_updated();
  EXPECT_EQ(u.timer_seconds(ad_unit::banner), 1) << "a failure changes nothing";
  (*u.ads().can_serve_ads)[ad_unit::banner] = true;
  u.ads().show_banner(true, true);
  u.net->report("banner_event", "admob", "show", true);
  u.ads().on_settings_updated();
  EXPECT_EQ(u.timer_seconds(ad_unit::banner), 5);
}

TEST(Banners, TheHouseBannerOnlyRefuses) {
  Units u;
  u.apply(kOneBanner, {ad_unit::banner});
  EXPECT_FALSE(u.ads().show_pimvel_banner(true));
  EXPECT_TRUE(u.game.logged("show_pimvel_banner - pimvel banner disabled"));
  Units play(GameOptions().store("play"));
  EXPECT_FALSE(play.ads().show_pimvel_banner(true));
  EXPECT_TRUE(play.game.logged("show_pimvel_banner - banners disabled"));
}

TEST(BannerBar, SitsAtTheEdgeOfItsHookAboveTheScenesUnderTheNetworkAdsAndSwallowsTouches) {
  const struct {
    const char* name;
    std::string par;
    double rotation, y;
  } cases[] = {
      {"top", "", 0, 0},
      {"bottom", R"("par": "{\"yAlign\": \"bottom\"}")", 180, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<engine::Group> overlay;  // the simulated networks' group, there before the bar
    Units u(GameOptions().store("itunes").before_load([&overlay](testing_support::Harness& h) {
      overlay = h.rt().newGroup(&h.rt().stage());
      overlay->name = "ad_overlay";
    }));
    engine::Runtime& rt = u.game.rt();
    u.apply(unit_entry("admob", 1, "banner", c.par), {ad_unit::banner});
    const auto& bar = u.ads().banner_bg;
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->width, 570);
    EXPECT_EQ(bar->height, 60);
    EXPECT_EQ(bar->anchorY, 0);
    EXPECT_EQ(bar->x, 160);
    EXPECT_EQ(bar->rotation, c.rotation);
    EXPECT_EQ(bar->y, c.y);
    EXPECT_EQ(rt.stage().index_of(bar.get()), rt.stage().index_of(&rt.scenes().root()) + 1) << "right above the scenes";
    EXPECT_LT(rt.stage().index_of(bar.get()), rt.stage().index_of(overlay.get())) << "under the network ads";

    int below = 0;
    auto under = rt.newRect(&rt.stage(), 160, c.y == 0 ? 30 : 450, 320, 60);
    rt.stage().insert(1, under);  // behind the bar
    under->addTouchListener([&below](engine::TouchEvent&) { return ++below, true; });
    u.game.harness().tap(160, c.y == 0 ? 30 : 450);
    EXPECT_EQ(below, 0);
    u.ads().hide_banner(false, true);
    u.game.harness().tap(160, c.y == 0 ? 30 : 450);
    EXPECT_GT(below, 0) << "a hidden bar takes no touch";

    u.ads().hide_banner(true, true);
    EXPECT_FALSE(bar);
    EXPECT_EQ(u.net->count("destroy_banner"), 1);
  }
}

TEST(BannerBar, ALongSuspendDestroysTheBannersAndKeepsTheHiddenState) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden by the notice" : "shown");
    Units u;
    ASSERT_TRUE(bar_shown(u));
    if (hidden) u.ads().hide_banner();
    u.net->calls.clear();
    u.ads().on_system_event("applicationSuspend");
    u.game.harness().shift_system_time(601);  // a debug build: more than 600 s
    u.ads().on_system_event("applicationResume");
    EXPECT_TRUE(u.game.logged("Too long in suspend - REINIT LIB_ADS_V2"));
    EXPECT_EQ(u.net->count("destroy_banner"), 1);
    EXPECT_FALSE(u.ads().banner_bg);
    EXPECT_EQ(u.ads().keep_banner_hidden, hidden);
    u.game.advance(1500);  // the start step fetched and applied the document again
    EXPECT_EQ(bar_shown(u), !hidden);
  }
}

}  // namespace
