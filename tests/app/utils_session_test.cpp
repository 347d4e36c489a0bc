// The session record in "session.dat" and the JSON table files of the documents directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/loadsave_table.hpp"
#include "engine/files.hpp"
#include "tests/app/utils_fixture.hpp"

using utils_test::Game;
using utils_test::json;

namespace {

TEST(UtilsSession, FirstLaunchWritesTheNewRecordThenStampsFirstRun) {
  Game g;
  g.clock = 1'700'000'000.75;
  std::vector<std::optional<std::string>> at_clock;  // the file as it was when the time was asked
  g.on_clock = [&] { at_clock.push_back(g.read("session.dat")); };

  g.utils().load_session();

  ASSERT_EQ(at_clock.size(), 1u);
  EXPECT_EQ(at_clock[0], R"({"music":true,"sound":true})");
  EXPECT_EQ(g.read("session.dat"), R"({"first_run":1700000000,"music":true,"sound":true})");
  EXPECT_EQ(g.app->session.first_run, 1'700'000'000);
  EXPECT_EQ(g.app->session.music, true);
  EXPECT_EQ(g.app->session.sound, true);
  EXPECT_FALSE(g.app->session.first_day_rate);
}

TEST(UtilsSession, LaterLaunchKeepsFirstRunAndDoesNotWrite) {
  Game g;
  // Spaced out on purpose: any rewrite would come back compact.
  const std::string stored = "{ \"first_day_rate\": 1, \"first_run\": 1600000000, \"music\": false }\n";
  g.write("session.dat", stored);

  g.utils().load_session();

  EXPECT_EQ(g.read("session.dat"), stored);
  EXPECT_EQ(g.app->session.first_run, 1'600'000'000);
  EXPECT_EQ(g.app->session.first_day_rate, 1);
  EXPECT_EQ(g.app->session.music, false);
  EXPECT_FALSE(g.app->session.sound);  // absent stays absent
}

struct BadSession {
  const char* name;
  const char* text;
  const char* rewritten_as;  // null: the file stays as it was
  std::optional<bool> music, sound;
  std::optional<double> first_run;
};

class UtilsBadSession : public testing::TestWithParam<BadSession> {};

TEST_P(UtilsBadSession, CountsAsMissingOrLeavesTheFieldAbsent) {
  const BadSession& c = GetParam();
  Game g;
  g.write("session.dat", c.text);

  g.utils().load_session();

  if (c.rewritten_as) EXPECT_EQ(g.read("session.dat"), c.rewritten_as);
  else EXPECT_EQ(g.read("session.dat"), c.text);
  EXPECT_EQ(g.app->session.music, c.music);
  EXPECT_EQ(g.app->session.sound, c.sound);
  EXPECT_EQ(g.app->session.first_run, c.first_run);
  EXPECT_FALSE(g.app->session.first_day_rate);
}

constexpr const char* kNewRecord = R"({"first_run":1700000000,"music":true,"sound":true})";

INSTANTIATE_TEST_SUITE_P(
    Files, UtilsBadSession,
    testing::Values(
        BadSession{"empty", "", kNewRecord, true, true, 1'700'000'000},
        BadSession{"truncated", R"({"music":false,"sou)", kNewRecord, true, true, 1'700'000'000},
        BadSession{"list", "[1,2]", kNewRecord, true, true, 1'700'000'000},
        BadSession{"number", "5", kNewRecord, true, true, 1'700'000'000},
        BadSession{"null", "null", kNewRecord, true, true, 1'700'000'000},
        BadSession{"wrong_types", R"({"music":"off","sound":1,"first_run":"1600000000","first_day_rate":true})",
                   R"({"first_run":1700000000})", std::nullopt, std::nullopt, 1'700'000'000},
        BadSession{"partial", R"({"first_run":1600000000,"sound":false})", nullptr, std::nullopt, false,
                   1'600'000'000}),
    [](const testing::TestParamInfo<BadSession>& test_case) { return test_case.param.name; });

// A record that is there but cannot be read (here: far larger than any record) is kept as it is, for
// the player may still want it; the run uses a new record in memory, and says so once.
TEST(UtilsSession, ARecordThatCannotBeReadIsLeftAloneAndTheRunUsesDefaults) {
  Game g;
  const std::string stored = R"({"first_run":1600000000,"music":false,"sound":false})" +
                             std::string(engine::kStateFileLimit, ' ');
  g.write("session.dat", stored);

  g.utils().load_session();
  g.app->session.sound = false;  // a toggle later in the run
  g.utils().saveSession();

  EXPECT_EQ(g.read("session.dat"), stored);
  EXPECT_EQ(g.app->session.music, true);
  EXPECT_EQ(g.app->session.first_run, 1'700'000'000);
  int warnings = 0;
  for (const auto& line : g.log) warnings += line.find("session.dat") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST(UtilsTables, LoadTableOfMissingOrUndecodableFileIsAbsent) {
  Game g;
  EXPECT_FALSE(g.utils().loadTable("nothing.json"));
  g.write("empty.json", "");
  EXPECT_FALSE(g.utils().loadTable("empty.json"));
  g.write("cut.json", R"({"a":[1,2)");
  EXPECT_FALSE(g.utils().loadTable("cut.json"));
  g.write("comma.json", R"({"a":[1,2,],})");
  EXPECT_EQ(g.utils().loadTable("comma.json"), json(R"({"a":[1,2]})"));
}

TEST(UtilsTables, SaveTableAlwaysWritesIntoTheDocuments) {
  Game g;
  std::ofstream(g.resources.path() / "shipped.json") << R"({"from":"resources"})";
  const auto shipped = g.utils().loadTable("shipped.json", engine::Dir::Resource);
  ASSERT_EQ(shipped, json(R"({"from":"resources"})"));

  EXPECT_TRUE(g.utils().saveTable(json(R"({"from":"documents"})"), "shipped.json"));

  EXPECT_EQ(g.read("shipped.json"), R"({"from":"documents"})");
  EXPECT_EQ(app::loadsave_table::loadTable(*g.app, "shipped.json"), json(R"({"from":"resources"})"));
}

TEST(UtilsTables, FileExistsAndUnsafeNames) {
  Game g;
  EXPECT_FALSE(g.utils().fileExists("session.dat"));
  g.write("session.dat", "{}");
  EXPECT_TRUE(g.utils().fileExists("session.dat"));
  // Only a regular file: a folder or a pipe in a file's place is no file (and a pipe without a writer
  // must not hold the caller; this one is held open here so that an open cannot hang the test).
  std::filesystem::create_directory(g.documents.path() / "folder.json");
  EXPECT_FALSE(g.utils().fileExists("folder.json"));
  const auto pipe = g.documents.path() / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  EXPECT_FALSE(g.utils().fileExists("pipe.json"));
  ::close(fd);
  EXPECT_FALSE(g.utils().fileExists("../session.dat"));
  EXPECT_FALSE(g.utils().saveTable(json("{}"), "../outside.json"));
  EXPECT_FALSE(std::filesystem::exists(g.documents.path().parent_path() / "outside.json"));
  EXPECT_THROW(
      {
        try {
          g.utils().fileExists("");
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "fileName is missing");
          throw;
        }
      },
      std::invalid_argument);
}

TEST(UtilsTables, ResourceTablesLoadOrAreAbsent) {
  Game g;
  std::ofstream(g.resources.path() / "hair_def_1.json") << R"({"hair":[1,2,3]})";
  std::ofstream(g.resources.path() / "hair_def_2.json") << R"({"hair":[1,2)";
  EXPECT_EQ(app::loadsave_table::loadTable(*g.app, "hair_def_1.json"), json(R"({"hair":[1,2,3]})"));
  EXPECT_FALSE(app::loadsave_table::loadTable(*g.app, "hair_def_2.json"));
  EXPECT_FALSE(app::loadsave_table::loadTable(*g.app, "hair_def_9.json"));
}

}  // namespace
