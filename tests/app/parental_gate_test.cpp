/*
 * Drives the adult-verification dialog on a headless game that is never started. A Gate installs
 * settings with the gate on or off, ask() opens a dialog whose callbacks count into that Gate, and
 * parse() reads the sum back from the alert text. Tests answer by button number and must then run
 * a frame, because the counters do not move inside the answer. With the gate off, success is
 * reported before show_dialog returns and no alert opens.
 */
#include "app/parental_gate.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/settings.hpp"
#include "engine/system.hpp"
#include "tests/support/harness.hpp"

namespace {

using testing_support::Harness;
using testing_support::HarnessOptions;

HarnessOptions options(std::uint64_t seed, const std::string& target = "play") {
  HarnessOptions o;
  o.seed = seed;
  o.target = target;
  o.start = false;
  return o;
}

// A game instance (not started) whose build turns the gate on or off.
struct Gate {
  Harness h;
  int successes = 0, failures = 0;

  // The installed settings are const, so the switch is set on a local value first and then moved
  // in. Replace them before the first ask(), which reads the app's current settings.
  explicit Gate(std::uint64_t seed = 7, bool on = true) : h(options(seed)) {
    app::Settings s = app::make_settings("itunes", "iPhone OS", 28);
    if (on) s.parental_gate = true;
    else s.parental_gate.reset();
    h.app().pimvel_settings = std::make_unique<const app::Settings>(std::move(s));
  }
  void ask() {
    // Both callbacks hold this, so the Gate has to stay in place until a pending answer has been
    // delivered.
    app::parental_gate::show_dialog(h.app(), [this] { ++successes; }, [this] { ++failures; });
  }
  const engine::AlertRecord& alert() { return h.rt().alerts().open().back(); }
};

struct Sum {
  int a, b;
};
// sscanf does not report a mismatch after the second number, so the text is rebuilt from both
// values and compared whole. "3 + 4 = ?" gives a = 3 and b = 4.
Sum parse(const std::string& message) {
  Sum s{};
  EXPECT_EQ(std::sscanf(message.c_str(), "%d + %d = ?", &s.a, &s.b), 2) << message;
  EXPECT_EQ(message, std::to_string(s.a) + " + " + std::to_string(s.b) + " = ?");
  return s;
}

TEST(ParentalGate, StoreBuildsLetEveryRequestThroughBeforeReturning) {
  for (const char* target : {"play", "itunes", "amazon", "windows"}) {
    Harness h(options(7, target));
    h.app().pimvel_settings = std::make_unique<const app::Settings>(app::make_settings(target, "Android", 28));
    EXPECT_FALSE(app::parental_gate::load(h.app()).parental_gate_on) << target;
    int successes = 0, failures = 0;
    app::parental_gate::show_dialog(h.app(), [&] { ++successes; }, [&] { ++failures; });
    EXPECT_EQ(successes, 1) << target;
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(h.rt().alerts().open().empty());
    app::parental_gate::show_dialog(h.app());  // no callbacks: nothing to call
  }
}

TEST(ParentalGate, SumsAndButtonOrderOverManySeeds) {
  int right_first = 0, asked = 0;
  bool a_seen[11] = {}, b_seen[11] = {}, c_seen[11] = {};
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    Gate g(seed);
    for (int i = 0; i < 10; ++i) {
      g.ask();
      const engine::AlertRecord alert = g.alert();
      EXPECT_EQ(alert.title, "Adult Verification");
      ASSERT_EQ(alert.buttons.size(), 3u);
      EXPECT_EQ(alert.buttons[2], "Cancel");
      const Sum s = parse(alert.message);
      // These bounds are assertions, not expectations, because both values index the 11-element
      // arrays below.
      ASSERT_GE(s.a, 1);
      ASSERT_LE(s.a, 10);
      ASSERT_GE(s.b, 1);
      ASSERT_LE(s.b, 10);
      a_seen[s.a] = b_seen[s.b] = true;
      const std::string right = std::to_string(s.a + s.b);
      // Button numbers start at 1 and the vector at 0. For 3 + 4 with buttons "7" and "12",
      // right_pos is 1, the wrong answer is at index 2 - 1 = 1, and c is 12 - 7 = 5.
      const int right_pos = alert.buttons[0] == right ? 1 : 2;
      ASSERT_EQ(alert.buttons[right_pos - 1], right) << alert.buttons[0] << " / " << alert.buttons[1];
      const int wrong = std::stoi(alert.buttons[2 - right_pos]);
      const int c = wrong - (s.a + s.b);
      ASSERT_GE(c, 1) << "the wrong answer is always larger";
      ASSERT_LE(c, 10);
      c_seen[c] = true;
      right_first += right_pos == 1;
      ++asked;
      g.h.answer(0);
    }
  }
  for (int n = 1; n <= 10; ++n) EXPECT_TRUE(a_seen[n] && b_seen[n] && c_seen[n]) << n;
  // Both orders, about equally often (400 seeded draws).
  EXPECT_GT(right_first, asked * 2 / 5);
  EXPECT_LT(right_first, asked * 3 / 5);
}

TEST(ParentalGate, OnlyTheRightSumSucceedsAndTheAnswerArrivesLater) {
  struct Case {
    const char* what;
    int choice;  // 0 dismiss, 1..3 buttons; -1 right, -2 wrong
    int successes, failures;
  };
  for (const Case c : {Case{"right", -1, 1, 0}, Case{"wrong", -2, 0, 1}, Case{"cancel", 3, 0, 1},
                       Case{"dismissed", 0, 0, 1}}) {
    Gate g;
    g.ask();
    const engine::AlertRecord alert = g.alert();
    const Sum s = parse(alert.message);
    const int right_pos = alert.buttons[0] == std::to_string(s.a + s.b) ? 1 : 2;
    // Button order varies, so -1 and -2 are resolved per alert: 3 - right_pos turns 1 into 2 and 2
    // into 1.
    const int choice = c.choice == -1 ? right_pos : c.choice == -2 ? 3 - right_pos : c.choice;
    ASSERT_TRUE(g.h.answer(choice));
    EXPECT_EQ(g.successes + g.failures, 0) << c.what << ": called inside the answer";
    g.h.frames(1);
    EXPECT_EQ(g.successes, c.successes) << c.what;
    EXPECT_EQ(g.failures, c.failures) << c.what;
  }
}

TEST(ParentalGate, RequestsStandAloneAndCallbacksAreOptional) {
  Gate g;
  g.ask();
  app::parental_gate::show_dialog(g.h.app());  // no callbacks at all
  int only_success = 0;
  app::parental_gate::show_dialog(g.h.app(), [&] { ++only_success; });
  ASSERT_EQ(g.h.rt().alerts().open().size(), 3u);

  // Answers go to the newest open alert, so the three requests are closed in reverse order and g's
  // own comes last.
  ASSERT_TRUE(g.h.answer(3));  // the newest: Cancel, with no failure callback to call
  ASSERT_TRUE(g.h.answer(0));  // the one without callbacks
  g.h.frames(1);
  EXPECT_EQ(only_success, 0);
  EXPECT_EQ(g.successes + g.failures, 0);
  ASSERT_TRUE(g.h.answer(3));
  g.h.frames(1);
  EXPECT_EQ(g.failures, 1);
}

}  // namespace
