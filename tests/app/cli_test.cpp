// The game binary's command line: numbers it takes, and the folders it leaves to the runtime.
#include "app/cli.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// parse_options gets the array with a program name at index 0, as main would, so each test lists
// only the options themselves.
app::ParseResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "salon");
  return app::parse_options(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, NumbersOutsideTheirRangeFailWithOneLine) {
  // The rows mix values that are not whole numbers (2.5, nan), too small (-1) or too large.
  // 5184001 is one past the largest frame count accepted below, while 2147483647 still fits a
  // 32-bit int, so the limit is the option's own. nan makes every ordered comparison false, so a
  // check written as "below the least or above the greatest" would let it through.
  const std::vector<std::vector<const char*>> bad = {
      {"--frames", "1e10"},    {"--frames", "-1"},        {"--frames", "2.5"},     {"--frames", "nan"},
      {"--frames", "5184001"}, {"--frames", "2147483647"},
      {"--screen", "1e12x5"},  {"--screen", "5x1e12"},    {"--screen", "0x5"},     {"--seed", "1e300"},
      {"--seed", "-3"},        {"--api-level", "3e9"},    {"--api-level", "0"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(std::string(args[0]) + " " + args[1]);
    const app::ParseResult r = parse(args);
    EXPECT_FALSE(r.options.has_value());
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
  // The counterpart to the rows above: the largest frame count passes, and so does a seed of 2^31
  // - 1, so the refusals come from the values and not from the options.
  const app::ParseResult good = parse({"--frames", "5184000", "--screen", "720x1280", "--seed", "2147483647"});
  ASSERT_TRUE(good.options.has_value()) << good.error;
  EXPECT_EQ(good.options->frames, 5184000);  // a day at 60 Hz
  EXPECT_EQ(good.options->screenWidth, 720);
  EXPECT_EQ(good.options->screenHeight, 1280);
  EXPECT_EQ(good.options->seed, 2147483647u);
}

TEST(CommandLine, NetworkAndClockOptionsReachTheRuntime) {
  const app::ParseResult r =
      parse({"--server", "127.0.0.1:8443", "--ca-file", "/tmp/ca.pem", "--net-latency", "0", "--now", "1700000000"});
  ASSERT_TRUE(r.options.has_value()) << r.error;
  const engine::RuntimeConfig c = app::runtime_config(*r.options);
  EXPECT_EQ(c.server, "127.0.0.1:8443");
  EXPECT_EQ(c.caFile, "/tmp/ca.pem");
  EXPECT_EQ(c.netLatencyMs, 0);
  EXPECT_EQ(c.startTime, 1700000000);
  // With no options the defaults show: 50 ms of latency, no fixed start time, no server. The 0
  // given above is thus told apart from a latency that was left out.
  const engine::RuntimeConfig plain = app::runtime_config(*parse({}).options);
  EXPECT_EQ(plain.netLatencyMs, 50);
  EXPECT_FALSE(plain.startTime.has_value());
  EXPECT_TRUE(plain.server.empty());

  // A server must be a host and a port. The rows leave out the port or the host, step just outside
  // the port range of 1 to 65535 with 0 and 65536, or put a "/" or "@" in the host.
  const std::vector<std::vector<const char*>> bad = {
      {"--server", "localhost"},    {"--server", ":8443"},          {"--server", "host:0"},
      {"--server", "host:65536"},   {"--server", "a/b:80"},         {"--server", "a@b:80"},
      {"--net-latency", "-1"},      {"--net-latency", "nan"},       {"--net-latency", "1e9"},
      {"--now", "-1"},              {"--now", "1e300"},             {"--ca-file", ""},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(std::string(args[0]) + " " + args[1]);
    const app::ParseResult failed = parse(args);
    EXPECT_FALSE(failed.options.has_value());
    EXPECT_EQ(failed.error.find('\n'), std::string::npos);
  }
}

using testing_support::ScopedEnv;

TEST(CommandLine, HeadlessRunsLeaveTheFoldersToTheRuntime) {
  testing_support::TempDir dir;
  // Both variables point into the temporary directory, so the folders expected below can be worked
  // out from dir.
  ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
  ScopedEnv home("HOME", (dir.path() / "home").string());
  const app::ParseResult parsed = parse({"--headless", "--target", "amazon"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  engine::RuntimeConfig c = app::runtime_config(*parsed.options);
  EXPECT_TRUE(c.picturesDir.empty());
  EXPECT_TRUE(c.documentsDir.empty());
  c.temporaryDir = dir.path() / "tmp";
  // The config still has both folders empty; the Runtime fills them in. The documents go under the
  // data home, in a folder for the --target name, and the pictures in a folder below that.
  const engine::Runtime rt(c);
  EXPECT_EQ(rt.config().documentsDir, dir.path() / "data" / "tressimo" / "amazon");
  EXPECT_EQ(rt.config().picturesDir, dir.path() / "data" / "tressimo" / "amazon" / "Pictures")
      << "inside the run's own documents: never the user's own pictures, nor a folder runs share";
  {
    // Without a usable temporary folder the photos still stay there, not in the current directory.
    ScopedEnv tmp("TMPDIR", (dir.path() / "missing").string());
    engine::RuntimeConfig no_tmp = app::runtime_config(*parsed.options);
    const engine::Runtime rt_no_tmp(no_tmp);
    EXPECT_EQ(rt_no_tmp.config().picturesDir, dir.path() / "data" / "tressimo" / "amazon" / "Pictures");
  }

  // Folders named on the command line reach the config as given, even with --headless. No Runtime
  // is made here, so this checks only the hand-over.
  const app::ParseResult chosen = parse({"--headless", "--documents", "/srv/docs", "--pictures", "/srv/photos"});
  ASSERT_TRUE(chosen.options.has_value());
  EXPECT_EQ(app::runtime_config(*chosen.options).documentsDir, "/srv/docs");
  EXPECT_EQ(app::runtime_config(*chosen.options).picturesDir, "/srv/photos");
}

// Every failure of the command line, found while parsing or while running, is one line on the error
// stream and exit status 2.
TEST(CommandLine, EveryFailureIsOneLineAndStatusTwo) {
  testing_support::TempDir dir;
  const std::string docs = (dir.path() / "docs").string();
  const std::string folder = dir.path().string();
  const std::string shot = (dir.path() / "no" / "such" / "shot.png").string();
  // With 5000 characters and a line break of its own, this argument would break both the one-line
  // rule and the length limit below if the message repeated it whole.
  const std::string junk = std::string(5000, 'j') + "\n";
  const std::string bad_key = (dir.path() / "bad_key.script").string();
  std::ofstream(bad_key) << "wait 10\nkey Escape\n";
  // The first three rows fail on the options themselves. The others fail on what the options name:
  // a missing resource folder, a screenshot path in folders that do not exist, a directory given
  // as the script, and a script with a bad key line.
  const std::vector<std::vector<const char*>> cases = {
      {"--bogus"},
      {junk.c_str()},
      {"--headless", "--frames", "99999999"},
      {"--headless", "--documents", docs.c_str(), "--resources", "/nonexistent/res"},
      {"--headless", "--documents", docs.c_str(), "--frames", "1", "--screenshot", shot.c_str()},
      {"--headless", "--documents", docs.c_str(), "--script", folder.c_str()},
      {"--headless", "--documents", docs.c_str(), "--script", bad_key.c_str()},
  };
  // Each args is a copy, so putting the program name in front leaves the table unchanged.
  for (std::vector<const char*> args : cases) {
    // Cut to 60 characters, or the 5000-character argument would flood the failure output.
    SCOPED_TRACE(std::string(args.back()).substr(0, 60));
    args.insert(args.begin(), "salon");
    std::ostringstream out, err;
    EXPECT_EQ(app::run_binary(static_cast<int>(args.size()), args.data(), out, err), 2);
    const std::string text = err.str();
    // An empty text has to stop the test here: size() - 1 would wrap round to npos, which is also
    // what find returns, and the next check would pass.
    ASSERT_FALSE(text.empty());
    // The first line break must be the last character, so this refuses a second line as well as a
    // missing line end.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_LT(text.size(), 400u) << "a bounded line";
  }
}

// --ads-panel puts the ad library's debug panel above the scenes, in debug builds only.
TEST(CommandLine, TheAdsPanelShowsInDebugBuildsOnly) {
  testing_support::TempDir dir;
  const std::string docs = (dir.path() / "docs").string(), dump = (dir.path() / "dump.json").string();
  const std::string script = (dir.path() / "dump.script").string();
  // The script writes the dump and then quits, so each run ends by itself and the file can be read
  // afterwards.
  std::ofstream(script) << "wait 100\ndump " << dump << "\nquit\n";
  const auto run = [&](std::vector<const char*> extra, std::string& error) {
    std::vector<const char*> args = {"salon", "--headless", "--documents", docs.c_str(), "--resources",
                                     SALON_TEST_RESOURCE_DIR, "--server", "127.0.0.1:1", "--script", script.c_str()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    const int status = app::run_binary(static_cast<int>(args.size()), args.data(), out, err);
    error = err.str();
    return status;
  };
  const auto dumped = [&] {
    std::ifstream in(dump);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  std::string error;
  ASSERT_EQ(run({"--debug", "--ads-panel"}, error), 0) << error;
  EXPECT_NE(dumped().find("\"lib_ads_v2_test\""), std::string::npos);
  EXPECT_NE(dumped().find("\"Download settings\""), std::string::npos);
  ASSERT_EQ(run({"--debug"}, error), 0) << error;
  // The dump path is the same as in the run before, so a run that wrote no dump would leave the
  // old one, with the panel in it, and fail here.
  EXPECT_EQ(dumped().find("lib_ads_v2_test"), std::string::npos);
  // Without --debug the option is refused, not quietly ignored: the status is 2, as for other
  // command line failures, and the message names what is needed.
  EXPECT_EQ(run({"--ads-panel"}, error), 2);
  EXPECT_NE(error.find("--ads-panel needs --debug"), std::string::npos) << error;
}

// A resource directory must hold the game's own files; an empty or missing one is named in one line.
TEST(CommandLine, AResourceDirectoryWithoutTheGamesFilesIsRefused) {
  // nullopt means the directory is accepted; any other result carries the message to show.
  EXPECT_EQ(app::check_resources(SALON_TEST_RESOURCE_DIR), std::nullopt);
  testing_support::TempDir empty;
  const auto problem = app::check_resources(empty.path());
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find(empty.path().string()), std::string::npos) << *problem;
  EXPECT_EQ(problem->find('\n'), std::string::npos);
  // Nothing creates "none", so this is the missing directory, told by its wording, where the empty
  // one above is told by its path.
  const auto missing = app::check_resources(empty.path() / "none");
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->find("no resource directory"), std::string::npos) << *missing;
}

}  // namespace
