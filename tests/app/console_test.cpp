/*
 * Tests the on-screen debug console inside a started game: its installation, the stacking,
 * wrapping and colouring of its lines, its echo to the log and its report of runtime errors. Tests
 * that need other settings call start again on the console that start-up left in the app, which
 * also empties it. Lines are placed relative to the console's group, so screen positions are found
 * by adding the group's y.
 */
#include "app/console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/globals.hpp"
#include "tests/support/harness.hpp"

namespace {

using testing_support::Harness;
using testing_support::HarnessOptions;

// The cast gives null both for no console and for one of another type. It throws because gtest's
// ASSERT macros cannot be used in a function that returns a value.
app::DebugConsole& real_console(Harness& h) {
  auto* console = dynamic_cast<app::DebugConsole*>(h.app().console);
  if (!console) throw std::runtime_error("start-up installed no console");
  return *console;
}

double content_top(const app::DebugConsole& c, const engine::Text& line) { return c.group->y + line.y; }
double content_bottom(const app::DebugConsole& c, const engine::Text& line) {
  return c.group->y + line.y + line.height;
}

TEST(Console, StartUpInstallsItOverTheWholeScreenBeforeTheDesignAreaApplies) {
  // A tall screen: 24 points above and below the content area, which the design area then clamps to 45.
  HarnessOptions tall;
  tall.screenHeight = 1200;
  Harness h(tall);
  app::DebugConsole& c = real_console(h);
  EXPECT_TRUE(c.enabled);
  EXPECT_EQ(c.font_size, 6);
  EXPECT_EQ(c.top, -60);
  EXPECT_EQ(c.bottom, 540);
  // Bottom minus top, 540 - (-60), gives the 600 points of console_height below.
  EXPECT_EQ(c.left, 0);
  EXPECT_EQ(c.width, 320);
  EXPECT_EQ(c.console_height, 600);
  EXPECT_EQ(c.group->parent(), &h.rt().stage());
  EXPECT_GT(h.rt().screen().screenOriginY, -60) << "the design area clamped the published origin afterwards";
}

TEST(Console, PrintsNothingWhileNotEnabled) {
  std::vector<std::string> log;
  Harness h;
  // This console is separate from the installed one, and its enabled is left as constructed. start
  // must then make no group, so stop and the printing calls run with group still null.
  app::DebugConsole c(h.app());
  // The sink refers to log, which is declared before the harness and so outlives it. Set only now,
  // it catches nothing that start-up printed.
  h.rt().set_log_sink([&](const std::string& line) { log.push_back(line); });
  app::ConsoleParams params;
  params.terminal = true;
  c.start(params);
  c.stop();
  c.print("hello");
  c.info();
  c.add_text("error", true);
  EXPECT_TRUE(c.lines.empty());
  EXPECT_EQ(c.group, nullptr);
  EXPECT_TRUE(log.empty()) << "terminal output too";
}

TEST(Console, NewestLineSitsOnTheBottomEdgeAndLinesLeaveTheBand) {
  Harness h;
  app::DebugConsole& c = real_console(h);
  app::ConsoleParams params;
  params.height = 100;
  c.start(params);  // restarts: an empty band of 100 points
  ASSERT_TRUE(c.lines.empty());

  std::vector<std::shared_ptr<engine::Text>> made;
  for (int i = 0; i < 60; ++i) {
    c.print("line " + std::to_string(i));
    // Keeps a pointer to each line, so that one the console has dropped can still be asked whether
    // it is live.
    made.push_back(c.lines.back());
    // New lines go below the last one inside the group, so the group itself has to move up by each
    // new line's height for this to hold.
    EXPECT_DOUBLE_EQ(content_bottom(c, *c.lines.back()), c.bottom) << i;
  }
  EXPECT_EQ(c.lines.back()->text(), "> line 59");
  // How many lines fit depends on the height of the font, so the count is only bounded: some of
  // the 60 have left and more than three remain.
  EXPECT_LT(c.lines.size(), 60u);
  EXPECT_GT(c.lines.size(), 3u);
  for (const auto& line : c.lines) {
    EXPECT_GE(content_top(c, *line), c.bottom - 100);
    EXPECT_TRUE(line->is_live());
    EXPECT_EQ(line->parent(), c.group.get());
  }
  EXPECT_FALSE(made.front()->is_live()) << "a line that left the band is off the screen too";
  EXPECT_EQ(c.group->numChildren(), static_cast<int>(c.lines.size()));
  EXPECT_EQ(h.rt().stage().children().back(), c.group) << "in front of everything";
}

TEST(Console, LongLinesWrapToTheConsoleWidth) {
  Harness h;
  app::DebugConsole& c = real_console(h);
  c.start();
  c.print("short");
  const auto one = c.lines.back();
  c.print(std::string(40, 'w') + " " + std::string(40, 'w') + " " + std::string(40, 'w'));
  const auto wrapped = c.lines.back();
  c.print("after");
  const auto after = c.lines.back();

  EXPECT_EQ(wrapped->wrapWidth(), c.width);
  EXPECT_GT(wrapped->height, 2 * one->height) << "three lines of wrapped text";
  // Each line starts where the one before it ends, so a wrapped line pushes the next down by its
  // full height, not by one row.
  EXPECT_DOUBLE_EQ(wrapped->y, one->y + one->height);
  EXPECT_DOUBLE_EQ(after->y, wrapped->y + wrapped->height);
  EXPECT_EQ(one->x, c.left);
  EXPECT_EQ(one->anchorX, 0);
  EXPECT_EQ(one->anchorY, 0);
  EXPECT_EQ(one->fontSize(), 6) << "the error handler started it at size 6";
}

TEST(Console, ColoursTerminalAndSystemInformation) {
  std::vector<std::string> log;
  Harness h;
  app::DebugConsole& c = real_console(h);
  h.rt().set_log_sink([&](const std::string& line) { log.push_back(line); });
  app::ConsoleParams params;
  params.terminal = true;
  params.font_color = engine::Color{0, 0, 1, 1};
  c.start(params);

  c.add_text("plain", false);
  EXPECT_EQ(c.lines.back()->fill.b, 1);
  c.add_text("bad", true);
  // An error line overrides font_color: red is 1, and blue, which the setting has at 1, falls to
  // 0.
  EXPECT_EQ(c.lines.back()->fill.r, 1);
  EXPECT_EQ(c.lines.back()->fill.b, 0);
  c.print("tinted", engine::Color{0.5, 0.5, 0.5, 1});
  EXPECT_EQ(c.lines.back()->fill.g, 0.5);
  ASSERT_EQ(log.size(), 3u);
  // A bracketed part stands between this opening and the text, so the checks compare only the
  // start and the end of an entry.
  EXPECT_EQ(log[0].rfind("> (", 0), 0u);
  EXPECT_TRUE(log[0].ends_with("): plain")) << log[0];

  log.clear();
  c.info();
  ASSERT_EQ(log.size(), 28u) << "26 values between two rulers";
  EXPECT_TRUE(log.front().ends_with("): -- SYS INFO ---------------------------------------------"));
  EXPECT_TRUE(log.back().ends_with("): ---------------------------------------------------------"));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.ends_with("platform_name: Android"); }));
  EXPECT_EQ(app::system_info(h.app()).size(), 26u);
}

TEST(Console, DebugBuildsShowRuntimeErrorsInRed) {
  HarnessOptions debug;
  debug.debug = true;
  Harness h(debug);
  app::DebugConsole& c = real_console(h);
  c.console_height = 1e6;  // keep the whole report, however long its stack trace
  h.rt().guard("timer", [] { throw std::runtime_error("the dryer broke"); });
  // With fewer than four lines, end() - 4 below would point before the first.
  ASSERT_GE(c.lines.size(), 4u);
  const auto& lines = c.lines;
  const auto first = lines.end() - 4;
  EXPECT_EQ((*first)->text(), "> -- RUNTIME ERROR ( 9 ) " + std::string(43, '-'));
  EXPECT_EQ((*(first + 1))->text(), "> the dryer broke");
  for (auto it = first; it != lines.end(); ++it) EXPECT_EQ((*it)->fill.r, 1);
  for (auto it = first; it != lines.end(); ++it) EXPECT_EQ((*it)->fill.g, 0);
}

TEST(Console, ReleaseBuildsKeepTheConsoleEmpty) {
  Harness h;
  app::DebugConsole& c = real_console(h);
  // guard keeps the exception from leaving here in release builds too; the difference is that no
  // report is printed.
  h.rt().guard("timer", [] { throw std::runtime_error("ignored"); });
  EXPECT_TRUE(c.lines.empty());
}

}  // namespace
