// The game binary's command line: numbers it takes, and the folders it leaves to the runtime.
#include "app/cli.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/runtime.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

app::ParseResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "salon");
  return app::parse_options(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, NumbersOutsideTheirRangeFailWithOneLine) {
  const std::vector<std::vector<const char*>> bad = {
      {"--frames", "1e10"},    {"--frames", "-1"},        {"--frames", "2.5"},     {"--frames", "nan"},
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
  const app::ParseResult good = parse({"--frames", "120", "--screen", "720x1280", "--seed", "2147483647"});
  ASSERT_TRUE(good.options.has_value()) << good.error;
  EXPECT_EQ(good.options->frames, 120);
  EXPECT_EQ(good.options->screenWidth, 720);
  EXPECT_EQ(good.options->screenHeight, 1280);
  EXPECT_EQ(good.options->seed, 2147483647u);
}

using testing_support::ScopedEnv;

TEST(CommandLine, HeadlessRunsLeaveTheFoldersToTheRuntime) {
  testing_support::TempDir dir;
  ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
  ScopedEnv home("HOME", (dir.path() / "home").string());
  const app::ParseResult parsed = parse({"--headless", "--target", "amazon"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  engine::RuntimeConfig c = app::runtime_config(*parsed.options);
  EXPECT_TRUE(c.picturesDir.empty());
  EXPECT_TRUE(c.documentsDir.empty());
  c.temporaryDir = dir.path() / "tmp";
  const engine::Runtime rt(c);
  EXPECT_EQ(rt.config().documentsDir, dir.path() / "data" / "tressimo" / "amazon");
  EXPECT_EQ(rt.config().picturesDir, dir.path() / "tmp" / "Pictures") << "never the user's own pictures";

  const app::ParseResult chosen = parse({"--headless", "--documents", "/srv/docs"});
  ASSERT_TRUE(chosen.options.has_value());
  EXPECT_EQ(app::runtime_config(*chosen.options).documentsDir, "/srv/docs");
}

// A resource directory must hold the game's own files; an empty or missing one is named in one line.
TEST(CommandLine, AResourceDirectoryWithoutTheGamesFilesIsRefused) {
  EXPECT_EQ(app::check_resources(SALON_TEST_RESOURCE_DIR), std::nullopt);
  testing_support::TempDir empty;
  const auto problem = app::check_resources(empty.path());
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find(empty.path().string()), std::string::npos) << *problem;
  EXPECT_EQ(problem->find('\n'), std::string::npos);
  const auto missing = app::check_resources(empty.path() / "none");
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->find("no resource directory"), std::string::npos) << *missing;
}

}  // namespace
