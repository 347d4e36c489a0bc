// Screen geometry and the small helpers of `utils`.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "tests/app/utils_fixture.hpp"

using utils_test::enc;
using utils_test::Game;
using utils_test::json;

namespace {

struct CalcYCase {
  const char* target;
  std::optional<bool> showAds;  // set: overrides the build's value
  double expected_for_10;
};

class UtilsCalcY : public testing::TestWithParam<CalcYCase> {};

// With the visible area starting at y = -45, calcY(10) gives 10 - 45 = -35. Where ads are shown,
// 50 more is left for the banner, which gives 15. The bottom edge moves down by the same 45, so
// 470 becomes 515 with or without ads.
TEST_P(UtilsCalcY, BannerRoomOnlyWhileAdsAreShown) {
  const CalcYCase& c = GetParam();
  Game g({.target = c.target});
  // This asks whether an override is set, not whether it is true, so an override of false is
  // applied as well.
  if (c.showAds) g.edit_settings([&](app::Settings& s) { s.showAds = c.showAds; });
  g.rt->screen().screenOriginY = -45;
  EXPECT_DOUBLE_EQ(g.utils().calcY(10), c.expected_for_10);
  EXPECT_DOUBLE_EQ(g.utils().calcYBottom(470), 515);  // the bottom edge of the visible area is 525
}

INSTANTIATE_TEST_SUITE_P(Targets, UtilsCalcY,
                         testing::Values(CalcYCase{"play", std::nullopt, -35}, CalcYCase{"itunes", std::nullopt, 15},
                                         CalcYCase{"amazon", std::nullopt, -35},
                                         CalcYCase{"windows", std::nullopt, -35},
                                         CalcYCase{"itunes", false, -35}));

struct SuffixCase {
  double scale;
  const char* suffix;
  double multiplier;
};

class UtilsGetSuffix : public testing::TestWithParam<SuffixCase> {};

// The scale is compared after rounding to 10 decimals. 1.74999999999 rounds up to 1.75 and gets
// the suffix, while 1.7499999999 has exactly 10 decimals and stays below.
TEST_P(UtilsGetSuffix, HdFromAScaleOf175) {
  const SuffixCase& c = GetParam();
  Game g;
  g.rt->screen().scale = c.scale;
  const app::ImageSuffix s = g.utils().getSuffix();
  EXPECT_EQ(s.suffix, c.suffix) << c.scale;
  EXPECT_EQ(s.multiplier, c.multiplier);
  // The result also converts to a plain string, which holds the suffix alone.
  std::string as_global = g.utils().getSuffix();
  EXPECT_EQ(as_global, c.suffix);
}

INSTANTIATE_TEST_SUITE_P(Scales, UtilsGetSuffix,
                         testing::Values(SuffixCase{1, "", 1}, SuffixCase{1.5, "", 1}, SuffixCase{1.7499999999, "", 1},
                                         SuffixCase{1.75, "-hd", 0.5},
                                         SuffixCase{1.74999999999, "-hd", 0.5},  // 1.75 at 10 decimals
                                         SuffixCase{2, "-hd", 0.5}, SuffixCase{3, "-hd", 0.5}));

// Here the scale comes from the device size and is not set by hand: 560 / 320 and 840 / 480 are
// both 1.75.
TEST(UtilsGetSuffix, FollowsTheDeviceScreen) {
  testing_support::HarnessOptions o;
  o.screenWidth = 560;  // 1.75 device pixels per content unit
  o.screenHeight = 840;
  o.start = false;
  testing_support::Harness h(o);
  h.make_settings_and_utils();
  EXPECT_EQ(h.app().utils->getSuffix().suffix, "-hd");
  EXPECT_DOUBLE_EQ(h.app().utils->getSuffix().scale, 1.75);
}

struct TimeCase {
  double seconds;
  const char* text;
};

class UtilsFormatTime : public testing::TestWithParam<TimeCase> {};

// Minutes and seconds are padded to two digits, hours are not. 3725 is 3600 + 2 * 60 + 5, hence
// "1:02:05".
TEST_P(UtilsFormatTime, HoursMinutesSeconds) {
  EXPECT_EQ(app::Utils::formatTime(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Times, UtilsFormatTime,
                         testing::Values(TimeCase{0, "0:00:00"}, TimeCase{59, "0:00:59"}, TimeCase{600, "0:10:00"},
                                         TimeCase{3725, "1:02:05"}, TimeCase{36000, "10:00:00"}));

TEST(UtilsTimezone, OffsetFromUtcEastPositive) {
  const char* old = getenv("TZ");
  // The value is copied because later changes to the environment may invalidate the pointer from
  // getenv.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  Game g;
  // POSIX zone strings count hours west of UTC as positive, the opposite of the result here.
  // "EST5" is five hours west, so -18000, and "XYZ-1" is one hour east, so 3600.
  for (const auto& [zone, offset] : {std::pair{"UTC0", 0.0}, std::pair{"EST5", -18000.0}, std::pair{"XYZ-1", 3600.0}}) {
    setenv("TZ", zone, 1);
    // Makes the C library read TZ again after the change.
    tzset();
    EXPECT_EQ(g.utils().get_timezone(), offset) << zone;
  }
  // The environment is shared by the whole process, so the old zone is put back for the tests that
  // follow. The loop uses EXPECT, so a failed check does not skip this.
  if (saved) setenv("TZ", saved->c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(UtilsTables, CopyIsDeepAndMergeNeedsTwoTables) {
  const engine::Value original = json(R"({"a":{"b":[1,2]},"c":3})");
  engine::Value copy = app::Utils::copy_table(original);
  // A shallow copy would share the inner array, and this write would show up in the original.
  copy["a"]["b"][0] = 9;
  EXPECT_EQ(original["a"]["b"][0], 1);

  EXPECT_FALSE(app::Utils::merge_tables(original, json("5")));
  EXPECT_FALSE(app::Utils::merge_tables(engine::Value(), original));
  // On a shared key the second table wins, so "c" becomes 4. "d" is added and "a" is kept.
  EXPECT_EQ(enc(app::Utils::merge_tables(original, json(R"({"c":4,"d":{"e":1}})"))),
            enc(R"({"a":{"b":[1,2]},"c":4,"d":{"e":1}})"));
}

// Components are divided by 255, so 51 becomes 0.2, and those not given stay at 1. The last case
// has five numbers: the fourth is alpha and the fifth has no effect.
TEST(UtilsColours, Rgb2UnitScalesGivenComponentsOverWhite) {
  auto same = [](engine::Color c, double r, double g, double b, double a) {
    return c.r == r && c.g == g && c.b == b && c.a == a;
  };
  EXPECT_TRUE(same(app::Utils::rgb2unit(engine::Value()), 1, 1, 1, 1));
  EXPECT_TRUE(same(app::Utils::rgb2unit(json("[255,0,51]")), 1, 0, 0.2, 1));
  EXPECT_TRUE(same(app::Utils::rgb2unit(json("[0,0,0,0,255]")), 0, 0, 0, 0));
}

TEST(UtilsPrintR, SilentInReleaseBuilds) {
  Game g;
  EXPECT_FALSE(g.utils().print_r(json(R"({"a":1})")));
  EXPECT_TRUE(g.log.empty());
}

// After the header, each level of nesting adds four spaces. Arrays are printed with braces like
// objects, and their indices start at 1.
TEST(UtilsPrintR, DebugDumpLeadsEveryLineWithTheHeader) {
  Game g({.debug = true});
  g.utils().print_r(json(R"({"a":1,"b":{"c":"x","d":[true]}})"), "## H");
  EXPECT_EQ(g.log, (std::vector<std::string>{
                       "## H    [a] => 1",
                       "## H    [b] => {",
                       "## H        [c] => x",
                       "## H        [d] => {",
                       "## H            [1] => true",
                       "## H        }",
                       "## H    }",
                   }));
}

}  // namespace
