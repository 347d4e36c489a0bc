// The analytics facade and the handler of errors that escape a callback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/console.hpp"
#include "tests/app/utils_fixture.hpp"

using utils_test::enc;
using utils_test::Game;
using utils_test::GameOptions;
using utils_test::json;

namespace {

// Returns the newest recorded call, or a null value when there is no client or nothing has been
// sent, so that a failed start shows as a mismatch and not a crash. The fallback is static because
// a reference is returned.
const engine::Value& last(const native::AnalyticsClient* client) {
  static const engine::Value none;
  return client && !client->sent().empty() ? client->sent().back() : none;
}

// Keeps ordinary lines too, with their error flag, so that tests can check both the exact output
// and its absence.
struct RecordingConsole : app::Console {
  struct Line {
    std::string text;
    bool error;
  };
  std::vector<Line> lines;
  void add_text(const std::string& text, bool error) override { lines.push_back({text, error}); }
};


class UtilsNoAds : public testing::TestWithParam<const char*> {};

TEST_P(UtilsNoAds, NothingIsSentAndErrorsAreStillAbsorbed) {
  Game g({.target = GetParam()});
  // The flag is set to show that the target decides: asking for the client in the settings does
  // not bring it back.
  g.edit_settings([](app::Settings& s) { s.google_firebase = true; });  // wanted, yet no ads: no client
  EXPECT_FALSE(g.utils().init_google_analytics());
  EXPECT_FALSE(g.utils().init_firebase_analytics());
  EXPECT_FALSE(g.utils().google_analytics());
  EXPECT_FALSE(g.utils().firebase_analytics());
  EXPECT_FALSE(g.utils().logEvent("menu", "play"));
  EXPECT_FALSE(g.utils().logScreen("menu"));
  // Absorbing an error does not depend on a client being there to report it to.
  EXPECT_TRUE(g.utils().on_unhandled_error("boom", "trace"));
}

INSTANTIATE_TEST_SUITE_P(Targets, UtilsNoAds, testing::Values("amazon", "windows"));

TEST(UtilsAnalytics, PlayStartsOnlyTheAppAnalyticsClient) {
  Game g({.target = "play"});
  EXPECT_FALSE(g.utils().init_google_analytics());
  EXPECT_TRUE(g.utils().init_firebase_analytics());
  ASSERT_TRUE(g.utils().firebase_analytics());
  EXPECT_FALSE(g.utils().google_analytics());

  EXPECT_TRUE(g.utils().logEvent("menu", "play_button"));
  // The action becomes the parameter's name and the label its value; without a label the value is
  // "not_set". Both sides are encoded the same way, so the comparison covers the whole call.
  EXPECT_EQ(enc(last(g.utils().firebase_analytics())),
            enc(R"({"client":"firebase_analytics","call":"logEvent","name":"menu","params":{"play_button":"not_set"}})"));
  // An event needs a category and an action; lacking either, it is refused.
  EXPECT_FALSE(g.utils().logEvent(std::nullopt, "x"));
  EXPECT_FALSE(g.utils().logEvent("menu", engine::Value()));
}

TEST(UtilsAnalytics, ItunesStartsOnlyTheWebClientWhichGetsNilForNoLabel) {
  Game g({.target = "itunes"});
  EXPECT_TRUE(g.utils().init_google_analytics());
  EXPECT_FALSE(g.utils().init_firebase_analytics());
  ASSERT_TRUE(g.utils().google_analytics());
  // The first recorded call is the client's start, which carries the id from the settings.
  EXPECT_EQ(g.utils().google_analytics()->sent().front()["gaId"], *g.settings().gaId);

  EXPECT_TRUE(g.utils().logEvent("crosspromo", "tap"));
  const engine::Value& sent = last(g.utils().google_analytics());
  EXPECT_EQ(sent["category"], "crosspromo");
  EXPECT_EQ(sent["action"], "tap");
  // This client receives a missing label as the text "nil", where the other one gets "not_set".
  EXPECT_EQ(sent["label"], "nil");
}

TEST(UtilsAnalytics, DebugLinesOnlyInDebugBuilds) {
  for (const bool debug : {false, true}) {
    Game g({.debug = debug});
    g.utils().logEvent("menu", "play_button");
    // Only the end of the line is compared, because the part in brackets after "UTILS (" is not
    // fixed here. The length test comes first, since the subtraction in the comparison would wrap
    // round on a shorter line.
    const std::string expected = "): logEvent analytics category : menu play_button nil";
    bool found = false;
    for (const std::string& line : g.log)
      found = found || (line.rfind("UTILS (", 0) == 0 && line.size() > expected.size() &&
                        line.compare(line.size() - expected.size(), expected.size(), expected) == 0);
    // Compared with the build kind, so the line must appear in a debug build and must be absent
    // otherwise.
    EXPECT_EQ(found, debug);
  }
}

TEST(UtilsAnalytics, TheSimulatorHasNoAppAnalyticsButEventsStillCount) {
  Game g({.target = "play", .environment = "simulator"});
  EXPECT_TRUE(g.utils().init_firebase_analytics());
  // Starting reports success although no client exists, and the event below also counts as sent,
  // so callers need not treat the simulator as a failure.
  EXPECT_FALSE(g.utils().firebase_analytics());
  EXPECT_TRUE(g.utils().logEvent("menu", "play_button", "x"));
}

// The action and label go in; the parameter's name and value are what must come out. The case name
// also becomes part of the test's name, so it has to be made of letters, digits and underscores.
struct CutCase {
  const char* name;
  std::string action, label;
  std::string param, value;
};

class UtilsAnalyticsCuts : public testing::TestWithParam<CutCase> {};

TEST_P(UtilsAnalyticsCuts, NamesAt40BytesValuesAt100) {
  const CutCase& c = GetParam();
  Game g;
  g.utils().init_firebase_analytics();
  ASSERT_TRUE(g.utils().logEvent("cat", c.action, c.label));
  const engine::Value& params = last(g.utils().firebase_analytics())["params"];
  // Exactly one parameter, so an uncut name cannot be sent alongside the cut one.
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params.getMemberNames().front(), c.param);
  EXPECT_EQ(params[c.param], c.value);
}

// Lengths right at the limit pass unchanged, and one byte more is cut. Line breaks turn into
// spaces. In the last case the break is byte 41, so the cut removes it and no trailing space is
// left.
INSTANTIATE_TEST_SUITE_P(
    Lengths, UtilsAnalyticsCuts,
    testing::Values(CutCase{"name_40", std::string(40, 'n'), "v", std::string(40, 'n'), "v"},
                    CutCase{"name_41", std::string(41, 'n'), "v", std::string(40, 'n'), "v"},
                    CutCase{"value_100", "a", std::string(100, 'v'), "a", std::string(100, 'v')},
                    CutCase{"value_101", "a", std::string(101, 'v'), "a", std::string(100, 'v')},
                    CutCase{"newlines", "a\nb", "c\nd\n", "a b", "c d "},
                    CutCase{"newline_after_cut", std::string(40, 'n') + "\n", "v", std::string(40, 'n'), "v"}),
    [](const testing::TestParamInfo<CutCase>& test_case) { return test_case.param.name; });

TEST(UtilsAnalytics, TableActionGivesOneParameterPerEntry) {
  Game g;
  g.utils().init_firebase_analytics();
  // With an object as the action, keys take the part of names and follow the same limits: the 45
  // byte key is cut to 40 and the 120 byte text to 100. Numbers and booleans keep their type, and
  // a nested object is sent as JSON text.
  engine::Value action(Json::objectValue);
  action["level"] = 3;
  action["won"] = true;
  action["who"] = std::string(120, 'w');
  action[std::string(45, 'k')] = "x";
  action["nested"] = json(R"({"a":[1,2]})");
  action["gone"] = engine::Value();  // a null entry sends nothing
  ASSERT_TRUE(g.utils().logEvent("game_over", action));
  const engine::Value& sent = last(g.utils().firebase_analytics());
  EXPECT_EQ(sent["name"], "game_over");
  engine::Value expected(Json::objectValue);
  expected["level"] = 3;
  expected["won"] = true;
  expected["who"] = std::string(100, 'w');
  expected[std::string(40, 'k')] = "x";
  expected["nested"] = R"({"a":[1,2]})";
  EXPECT_EQ(enc(sent["params"]), enc(expected));
}

TEST(UtilsAnalytics, ScreensGoToEveryStartedClient) {
  Game g({.target = "itunes"});
  g.utils().init_google_analytics();
  // Only the web client is started here, and one client that takes the screen is enough for
  // success.
  EXPECT_TRUE(g.utils().logScreen("choose_menu"));
  EXPECT_EQ(last(g.utils().google_analytics())["screen"], "choose_menu");
  EXPECT_FALSE(g.utils().logScreen(std::nullopt));
}

TEST(UtilsAnalytics, GameAnalyticsOnlyWithBothKeys) {
  Game g;
  // Without keys there is no client, and a later event is refused.
  EXPECT_FALSE(g.utils().init_gameanalytics());
  EXPECT_FALSE(g.utils().log(json(R"({"event_id":"crosspromo:x:play"})")));

  g.edit_settings([](app::Settings& s) {
    s.gameanalytics_game_key = "game";
    s.gameanalytics_secret_key = "secret";
  });
  EXPECT_TRUE(g.utils().init_gameanalytics());
  EXPECT_TRUE(g.utils().log(json(R"({"event_id":"crosspromo:x:play"})")));
  // The event did not name a category; "design" is filled in on the way.
  EXPECT_EQ(last(g.utils().gameanalytics())["category"], "design");
  // An event without an id is refused even when the client is running.
  EXPECT_FALSE(g.utils().log(json(R"({"value":1})")));
}

TEST(UtilsAnalytics, ClientsWriteWhatTheyAreSentToTheLogFile) {
  Game g;
  // Set before the client starts, because the start itself is the first call expected in the file.
  g.utils().analytics_log_to_file = true;
  g.utils().init_firebase_analytics();
  g.utils().logEvent("menu", "play_button", "now");

  // The file holds one JSON value per line. A missing file reads as empty text and fails the count
  // below.
  std::istringstream lines(g.read("analytics.log").value_or(""));
  std::vector<engine::Value> calls;
  for (std::string line; std::getline(lines, line);) calls.push_back(json(line));
  ASSERT_EQ(calls.size(), 3u);  // init, debug mode, the event
  EXPECT_EQ(calls[0]["call"], "init");
  EXPECT_EQ(enc(calls[2]), enc(last(g.utils().firebase_analytics())));
  EXPECT_EQ(calls[2]["params"]["play_button"], "now");
}

TEST(UtilsAnalytics, ClientsKeepOnlyTheirNewestCalls) {
  Game g;
  g.utils().init_firebase_analytics();  // two calls: init, debug mode
  const std::size_t kept = native::AnalyticsClient::kKeptCalls;
  // With the two starting calls, kept + 12 are sent. The oldest 12 go, namely those two and
  // screens 0 to 9, so screen_10 comes first.
  for (std::size_t i = 0; i < kept + 10; ++i) g.utils().logScreen("screen_" + std::to_string(i));
  const auto& sent = g.utils().firebase_analytics()->sent();
  ASSERT_EQ(sent.size(), kept);
  EXPECT_EQ(sent.front()["screen"], "screen_10");
  EXPECT_EQ(sent.back()["screen"], "screen_" + std::to_string(kept + 9));
}

TEST(UtilsAnalytics, TheLogFileStartsAfreshOnceItHasPassedOneMebibyte) {
  struct Case {
    std::size_t old_size;
    bool fresh;
  };
  // One size well under the limit, where new lines are appended, and one a single byte past
  // 1,048,576, where the old content is discarded.
  for (const Case c : {Case{1000, false}, Case{(1 << 20) + 1, true}}) {
    SCOPED_TRACE(c.old_size);
    Game g;
    g.utils().analytics_log_to_file = true;
    // The line break is counted in the size and ends the old text, so an appended call begins on a
    // line of its own.
    g.write("analytics.log", std::string(c.old_size - 1, 'x') + "\n");
    g.utils().init_firebase_analytics();
    g.utils().logEvent("menu", "play_button", "now");

    const std::string text = g.read("analytics.log").value_or("");
    // When the old text is kept it is skipped here, as it is not JSON; its survival is checked
    // separately below.
    std::istringstream lines(c.fresh ? text : text.substr(c.old_size));
    std::vector<engine::Value> calls;
    for (std::string line; std::getline(lines, line);) calls.push_back(json(line));
    ASSERT_EQ(calls.size(), 3u);  // init, debug mode, the event
    EXPECT_EQ(calls[0]["call"], "init");
    EXPECT_EQ(calls[2]["params"]["play_button"], "now");
    if (!c.fresh) {
      EXPECT_EQ(text.substr(0, c.old_size), std::string(c.old_size - 1, 'x') + "\n");
    }
  }
}

// "analytics.log" is written only as a regular file of the documents directory: a link in its place
// (to a file elsewhere, large or small, or to nowhere) and a pipe are left alone, unwritten.
TEST(UtilsAnalytics, TheLogFileIsNeverWrittenThroughALinkOrIntoAPipe) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::optional<std::size_t> outside_size;  // the file the link leads to; none: a link to nowhere
  };
  for (const Case c : {Case{"small", 10}, Case{"past_the_limit", (1 << 20) + 1}, Case{"dangling", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    Game g;
    utils_test::TempDir elsewhere;
    const fs::path outside = elsewhere.path() / "victim.txt";
    // For the link to nowhere this stays empty and no file is created.
    const std::string before(c.outside_size.value_or(0), 'v');
    if (c.outside_size) std::ofstream(outside, std::ios::binary) << before;
    fs::create_symlink(outside, g.documents.path() / "analytics.log");
    g.utils().analytics_log_to_file = true;
    g.utils().init_firebase_analytics();
    g.utils().logEvent("menu", "play_button", "now");
    // Writing through a dangling link would create its target, so the target must still be missing
    // afterwards.
    EXPECT_EQ(fs::exists(outside), c.outside_size.has_value());
    if (c.outside_size) {
      EXPECT_EQ(fs::file_size(outside), before.size());
    }
    // Looks at the link itself, not where it leads: it must not have been replaced by a new file
    // either.
    EXPECT_TRUE(fs::is_symlink(g.documents.path() / "analytics.log"));
  }
  Game g;
  const fs::path pipe = g.documents.path() / "analytics.log";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Held open at both ends here, so that a writer that does open it cannot hang the test.
  const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  g.utils().analytics_log_to_file = true;
  g.utils().init_firebase_analytics();
  char byte;
  // The descriptor is itself a writer, so reading an empty pipe gives -1 and not the 0 of an end
  // of file. A result of 1 would mean that a byte had arrived.
  EXPECT_EQ(::read(fd, &byte, 1), -1) << "something was written into the pipe";
  ::close(fd);
}

TEST(UtilsErrors, ReleaseBuildReportsAndAbsorbsEveryError) {
  Game g;
  g.utils().init_firebase_analytics();
  g.utils().handleErrors();
  // The guard catches the exception and passes it to the installed handler with the name of the
  // callback, which is why the reported trace begins with "in timer".
  g.rt->guard("timer", [] { throw std::runtime_error("boom"); });  // would end the process if unhandled

  const std::string text = last(g.utils().firebase_analytics())["text"].asString();
  EXPECT_EQ(text.rfind("errorMessage: boom stackTrace: in timer", 0), 0u) << text;
  // A release build has no countdown, so the thousandth error is absorbed like the first.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(g.utils().on_unhandled_error("again", "trace"));
}

TEST(UtilsErrors, ErrorTextIsSentWholeWithoutCuts) {
  Game g;
  g.utils().init_firebase_analytics();
  const std::string message(300, 'm'), trace = "line 1\nline 2";
  g.utils().on_unhandled_error(message, trace);
  // The message is longer than the 100 bytes allowed for an event's value and the trace has a line
  // break; error reports undergo neither change.
  EXPECT_EQ(last(g.utils().firebase_analytics())["text"], "errorMessage: " + message + " stackTrace: " + trace);
}

TEST(UtilsErrors, DebugBuildShowsTenErrorsCountingDownThenLeavesThemToTheEngine) {
  Game g({.debug = true});
  RecordingConsole console;
  g.app->console = &console;
  g.utils().handleErrors();

  // Ten errors are absorbed, numbered from 9 down to 0. The output is cleared each round so that
  // the four lines belong to one error.
  for (int counter = 9; counter >= 0; --counter) {
    console.lines.clear();
    ASSERT_TRUE(g.utils().on_unhandled_error("bad", "at x"));
    ASSERT_EQ(console.lines.size(), 4u);
    EXPECT_EQ(console.lines[0].text, "-- RUNTIME ERROR ( " + std::to_string(counter) + " ) " + std::string(43, '-'));
    EXPECT_EQ(console.lines[1].text, "bad");
    EXPECT_EQ(console.lines[2].text, "at x");
    EXPECT_EQ(console.lines[3].text, std::string(63, '-'));
    for (const auto& line : console.lines) EXPECT_TRUE(line.error);
  }
  // Once used up, the counter stays at -1: errors are still shown, but the false result hands them
  // back to the caller.
  for (int later = 0; later < 2; ++later) {
    console.lines.clear();
    EXPECT_FALSE(g.utils().on_unhandled_error("bad", "at x"));
    EXPECT_EQ(console.lines.at(0).text, "-- RUNTIME ERROR ( -1 ) " + std::string(43, '-'));
  }
  // The console is destroyed before the game, so the pointer is cleared first and nothing can
  // write to it during teardown.
  g.app->console = nullptr;
}

TEST(UtilsErrors, ReleaseBuildShowsNothing) {
  Game g;
  RecordingConsole console;
  g.app->console = &console;
  g.utils().on_unhandled_error("bad", "at x");
  // The error is absorbed without a word on the console, even though one is attached.
  EXPECT_TRUE(console.lines.empty());
  g.app->console = nullptr;
}

}  // namespace
