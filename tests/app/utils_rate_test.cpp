// The rate dialog's rules on an injected clock, and its state file "options.data".
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "app/database.hpp"
#include "app/load_save.hpp"
#include "engine/system.hpp"
#include "tests/app/utils_fixture.hpp"

using utils_test::Game;

namespace {

constexpr double kNow = 1'700'000'000;
constexpr double kDay = 86400;

std::string options(double choice, double date) {
  return "rate_dialog_choice<=>" + engine::format_number(choice) + "~rate_dialog_first_show_date<=>" +
         engine::format_number(date) + "~";
}

// A menu shown again after the first one of the launch.
struct RateGame : Game {
  RateGame() {
    clock = kNow;
    utils().showRateDialog = true;
    app->session.music = app->session.sound = true;
  }
  bool alert_open() const { return !rt->alerts().open().empty(); }
  void answer(int index) {
    ASSERT_TRUE(rt->alerts().answer(index));
    rt->step();
  }
};


TEST(UtilsRateDialog, FirstMenuOfALaunchShowsNothingButCreatesTheFile) {
  Game g;
  g.clock = kNow;
  g.app->session.first_run = kNow - 100 * kDay;
  EXPECT_FALSE(g.utils().rateDialog());
  EXPECT_TRUE(g.rt->alerts().open().empty());
  EXPECT_EQ(g.read("options.data"), options(1, kNow));
  EXPECT_FALSE(g.app->session.first_day_rate);
}

struct RateCase {
  const char* name;
  double first_run_age;
  std::optional<double> first_day_rate;
  std::optional<double> choice, options_age;  // no choice: "options.data" is missing
  bool shown;
};

class UtilsRateRules : public testing::TestWithParam<RateCase> {};

TEST_P(UtilsRateRules, ShowsWhenDue) {
  const RateCase& c = GetParam();
  RateGame g;
  g.app->session.first_run = kNow - c.first_run_age;
  g.app->session.first_day_rate = c.first_day_rate;
  if (c.choice) g.write("options.data", options(*c.choice, kNow - *c.options_age));

  EXPECT_EQ(g.utils().rateDialog(), c.shown);
  EXPECT_EQ(g.alert_open(), c.shown);
  if (c.shown) {
    const engine::AlertRecord& alert = g.rt->alerts().open().back();
    EXPECT_EQ(alert.title, g.settings().rate_dialog_title);
    EXPECT_EQ(alert.message, g.settings().rate_dialog_message);
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Rate", "Remind me later"}));
  }
  // The first-run condition fires once per installation, whether the dialog shows or not.
  const bool first_run_fired = c.first_day_rate != 1.0 && c.first_run_age > 600;
  EXPECT_EQ(g.app->session.first_day_rate == 1.0, c.first_day_rate == 1.0 || first_run_fired);
  if (first_run_fired) {
    EXPECT_NE(g.read("session.dat").value_or("").find("\"first_day_rate\":1"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clock, UtilsRateRules,
    testing::Values(RateCase{"first_run_600s_is_not_enough", 600, std::nullopt, std::nullopt, std::nullopt, false},
                    RateCase{"first_run_601s", 601, std::nullopt, std::nullopt, std::nullopt, true},
                    RateCase{"first_run_rule_only_once", 5000, 1, 1, 100, false},
                    RateCase{"day_less_one_second", 5000, 1, 1, kDay - 1, false},
                    RateCase{"day_exactly", 5000, 1, 1, kDay, true},
                    RateCase{"rated_never_again", 50 * kDay, 1, 2, 40 * kDay, false},
                    RateCase{"rated_even_when_first_run_rule_holds", 601, std::nullopt, 2, 0, false}),
    [](const testing::TestParamInfo<RateCase>& test_case) { return test_case.param.name; });

TEST(UtilsRateDialog, RateOpensTheStorePageAndIsFinal) {
  RateGame g;
  g.app->session.first_run = kNow - 601;
  ASSERT_TRUE(g.utils().rateDialog());
  g.clock = kNow + 30;
  g.answer(1);

  EXPECT_EQ(g.rt->system().opened_urls(), std::vector<std::string>{*g.settings().ReviewURL});
  EXPECT_EQ(g.read("options.data"), options(2, kNow + 30));
  g.clock = kNow + 400 * kDay;
  EXPECT_FALSE(g.utils().rateDialog());
  EXPECT_FALSE(g.alert_open());
}

TEST(UtilsRateDialog, RemindMeLaterRestartsTheWait) {
  RateGame g;
  g.app->session.first_run = kNow - 601;
  ASSERT_TRUE(g.utils().rateDialog());
  g.clock = kNow + 5;
  g.answer(2);
  EXPECT_EQ(g.read("options.data"), options(1, kNow + 5));
  EXPECT_TRUE(g.rt->system().opened_urls().empty());

  g.clock = kNow + 5 + kDay - 1;
  EXPECT_FALSE(g.utils().rateDialog());
  g.clock = kNow + 5 + kDay;
  EXPECT_TRUE(g.utils().rateDialog());
}

TEST(UtilsRateDialog, DismissingChangesNothing) {
  RateGame g;
  g.app->session.first_run = kNow - 601;
  ASSERT_TRUE(g.utils().rateDialog());
  const auto before = g.read("options.data");
  g.clock = kNow + 50;
  g.answer(0);
  EXPECT_EQ(g.read("options.data"), before);
  EXPECT_TRUE(g.rt->system().opened_urls().empty());
}

TEST(UtilsRateDialog, SwitchedOffByTheBuild) {
  RateGame g;
  g.edit_settings([](app::Settings& s) { s.rateDialog = false; });
  g.app->session.first_run = kNow - 601;
  EXPECT_FALSE(g.utils().rateDialog());
  EXPECT_FALSE(g.alert_open());
  EXPECT_EQ(g.read("options.data"), options(1, kNow));
}

// Records of other builds or other hands are not carried on from one answer to the next.
TEST(UtilsRateDialog, AnAnswerWritesTheTwoFieldsAlone) {
  RateGame g;
  g.app->session.first_run = kNow - 601;
  g.write("options.data", options(1, kNow - 2 * kDay) + "stale_key<=>" + std::string(1000, 's') + "~old:list<=>1~");
  ASSERT_TRUE(g.utils().rateDialog());
  g.clock = kNow + 5;
  g.answer(2);
  EXPECT_EQ(g.read("options.data"), options(1, kNow + 5));
}

// A state file that is there but cannot be read (here: far larger than any state file) is left as it
// is, with one warning line, and asks nothing, though what it holds would be due.
TEST(UtilsRateDialog, AStateFileThatCannotBeReadIsLeftAloneAndAsksNothing) {
  RateGame g;
  g.app->session.first_run = kNow - 601;
  std::string stored = options(1, kNow - 2 * kDay);
  while (stored.size() <= engine::kStateFileLimit) stored += "padding<=>x~";
  g.write("options.data", stored);
  for (int menu = 0; menu < 3; ++menu) EXPECT_FALSE(g.utils().rateDialog());
  EXPECT_FALSE(g.alert_open());
  EXPECT_EQ(g.read("options.data"), stored);
  int warnings = 0;
  for (const auto& line : g.log) warnings += line.find("options.data") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

// The menu asks at each show: one read of the state file, not one to check it and one to use it.
TEST(UtilsRateDialog, EachMenuReadsTheStateFileOnce) {
  RateGame g;
  g.write("options.data", options(1, kNow));
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Closes are watched too: the kernel merges an event into an identical one just before it.
  ASSERT_GE(::inotify_add_watch(watch, (g.documents.path() / "options.data").c_str(), IN_OPEN | IN_CLOSE), 0);
  EXPECT_FALSE(g.utils().rateDialog());
  int opens = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      opens += (event->mask & IN_OPEN) != 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  EXPECT_EQ(opens, 1);
}

class UtilsBadOptions : public testing::TestWithParam<const char*> {};

// A damaged state file counts as missing: it is made again as waiting from now, so the day rule
// cannot fire on what is left of it.
TEST_P(UtilsBadOptions, IsRecreatedAsWaiting) {
  RateGame g;
  g.app->session.first_run = kNow - 601;
  g.app->session.first_day_rate = 1;
  g.write("options.data", GetParam());
  EXPECT_FALSE(g.utils().rateDialog());
  const auto state = app::database::getRateDialog(*g.app);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->choice, 1);
  EXPECT_EQ(state->date, kNow);
}

INSTANTIATE_TEST_SUITE_P(Files, UtilsBadOptions,
                         testing::Values("", "~", "garbage", "rate_dialog_first_show_date<=>5~",
                                         "rate_dialog_choice<=>abc~rate_dialog_first_show_date<=>5~",
                                         "rate_dialog_choice<=>1~rate_dialog_first_show_date<=>true~",
                                         "rate_dialog_choice:x<=>1~rate_dialog_first_show_date<=>5~",
                                         "1<=>2~"));

}  // namespace
