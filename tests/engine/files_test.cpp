/*
 * Checks the file layer against a real temporary folder with separate resource, documents and
 * temporary directories. Writes go to a hidden temporary beside the target and are then renamed
 * over it, so the tests look both at the contents and at what is left in the folder. Other tests
 * cover names that would leave their directory, the choice of -hd pictures, and files that are too
 * large or not regular. An oversized state file also blocks later writes to its name until it
 * loads again. The last test starts a whole runtime to see which old temporaries it clears away.
 */
#include "engine/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "headless.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Dir;
using engine::Files;

struct FilesTest : ::testing::Test {
  engine_test::TempDir dir;
  // Declared after dir because members are initialised in order and this one needs its path. The
  // three folders are made only afterwards, in the constructor body.
  Files files{dir.path() / "res", dir.path() / "docs", dir.path() / "tmp"};
  FilesTest() {
    for (const char* sub : {"res", "docs", "tmp"}) fs::create_directories(dir.path() / sub);
  }
  // Writes directly, without going through the class under test, so a test can set up contents
  // that Files itself would refuse.
  void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // when the function returns.
    std::ofstream(file, std::ios::binary) << text;
  }
  std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // Hidden files are included, which is how leftover temporaries show up.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FilesTest, WriteReadOverwriteLeavesNoTemporaryFiles) {
  ASSERT_TRUE(files.write("session.dat", Dir::Documents, "one"));
  // The length is given because the text has a zero byte in the middle: 3 + 1 + 5 = 9. Without it
  // the string would end at "two".
  ASSERT_TRUE(files.write("session.dat", Dir::Documents, std::string("two\0bytes", 9)));
  EXPECT_EQ(files.read("session.dat", Dir::Documents), std::string("two\0bytes", 9));
  EXPECT_EQ(names_in(dir.path() / "docs"), (std::vector<std::string>{"session.dat"}));
  EXPECT_FALSE(files.read("missing.dat", Dir::Documents).has_value());
  EXPECT_FALSE(files.read("session.dat", Dir::Temporary).has_value());
}

TEST_F(FilesTest, WriteInterruptedBeforeTheRenameLeavesTheOldFileWhole) {
  const fs::path target = dir.path() / "docs" / "options.data";
  // The old contents must be in place first. The write that dies runs in a child process and
  // leaves through _exit, which skips all cleanup, so its temporary stays on disk for the checks
  // below.
  ASSERT_TRUE(engine::write_file_atomic(target, "old contents"));
  // The process dies after the new contents are on disk but before the rename.
  EXPECT_EXIT(engine::detail::write_file_atomic(target, "new contents that never land",
                                                [](const fs::path&) -> bool { ::_exit(7); }),
              ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(files.read("options.data", Dir::Documents), "old contents");
  // What the crash left behind is only a hidden temporary beside it.
  const auto names = names_in(dir.path() / "docs");
  // The dot sorts before the letters, so the temporary comes first and the real file second.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind(".options.data.tmp-", 0), 0u) << names[0];
  // And the next write still works.
  ASSERT_TRUE(files.write("options.data", Dir::Documents, "newer"));
  EXPECT_EQ(files.read("options.data", Dir::Documents), "newer");
}

TEST_F(FilesTest, AWriterThatOpensTheFileItselfGoesThroughTheSameTemporary) {
  const fs::path target = dir.path() / "docs" / "shot.png";
  put(target, "old picture");
  // A writer that fails (half a picture written) leaves the old file and nothing else.
  EXPECT_FALSE(engine::write_file_atomic(target, [&](const fs::path& temp) {
    // The temporary has to be in the target's own folder, since a rename replaces a file in one
    // step only within a single file system.
    EXPECT_EQ(temp.parent_path(), target.parent_path());
    std::ofstream(temp, std::ios::binary) << "half";
    // A false result gives up the write: the half-written temporary is removed and the target is
    // not touched.
    return false;
  }));
  EXPECT_EQ(files.read("shot.png", Dir::Documents), "old picture");
  EXPECT_EQ(names_in(dir.path() / "docs"), (std::vector<std::string>{"shot.png"}));
  // Two writers at once use temporaries of their own: the inner one lands, then the outer one.
  ASSERT_TRUE(engine::write_file_atomic(target, [&](const fs::path& temp) {
    std::ofstream(temp, std::ios::binary) << "outer";
    EXPECT_TRUE(engine::write_file_atomic(target, [](const fs::path& inner) {
      std::ofstream(inner, std::ios::binary) << "inner";
      return true;
    }));
    // The inner write has landed while the outer one still waits for its rename. With a shared
    // temporary, one of them would have overwritten or moved the other's contents.
    EXPECT_EQ(files.read("shot.png", Dir::Documents), "inner");
    return true;
  }));
  EXPECT_EQ(files.read("shot.png", Dir::Documents), "outer");
  EXPECT_EQ(names_in(dir.path() / "docs"), (std::vector<std::string>{"shot.png"}));
}

TEST_F(FilesTest, WriteIntoAMissingFolderFailsAndChangesNothing) {
  // A write does not make missing folders; make_dir has to come first. Making a folder that exists
  // already counts as success.
  EXPECT_FALSE(files.write("xpcache/a.png", Dir::Documents, "x"));
  EXPECT_TRUE(files.make_dir("xpcache", Dir::Documents));
  EXPECT_TRUE(files.make_dir("xpcache", Dir::Documents));  // already there
  EXPECT_TRUE(files.write("xpcache/a.png", Dir::Documents, "x"));
  EXPECT_TRUE(files.exists("xpcache/a.png", Dir::Documents));
  EXPECT_TRUE(files.remove("xpcache/a.png", Dir::Documents));
  EXPECT_FALSE(files.exists("xpcache/a.png", Dir::Documents));
  // The file is gone by now, so a second removal reports false.
  EXPECT_FALSE(files.remove("xpcache/a.png", Dir::Documents));
}

// A name is judged by its path components, not by searching for two dots: "a/../../secret.txt"
// climbs out and is refused, while "a..b" is an ordinary folder name. Absolute paths, the empty
// name and names that end up at or above the folder itself are refused as well, by each of the
// calls in the loop.
TEST_F(FilesTest, NamesThatLeaveTheirFolderAreRefused) {
  put(dir.path() / "secret.txt", "outside");
  // With its length of 3 the string keeps the zero byte. A system call would stop there and act on
  // "a", a different name from the one that was checked.
  const std::string nul("a\0b", 3);
  for (const std::string& name : {std::string("../secret.txt"), std::string("a/../../secret.txt"),
                                 (dir.path() / "secret.txt").string(), std::string("/etc/passwd"), std::string(""),
                                 std::string(".."), std::string("docs/.."), nul}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(files.path(name, Dir::Documents).has_value());
    EXPECT_FALSE(files.read(name, Dir::Documents).has_value());
    EXPECT_FALSE(files.write(name, Dir::Documents, "x"));
    EXPECT_FALSE(files.exists(name, Dir::Documents));
    EXPECT_FALSE(files.remove(name, Dir::Documents));
    EXPECT_FALSE(files.make_dir(name, Dir::Documents));
    EXPECT_FALSE(files.image_file(name, Dir::Documents, true).has_value());
  }
  EXPECT_EQ(files.read("../secret.txt", Dir::Resource), std::nullopt);
  // Read directly, to show that none of the refused writes and removals reached the file outside.
  std::ifstream still(dir.path() / "secret.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(still), {}), "outside");
  // Ordinary names inside the folder are fine, dots and all.
  EXPECT_EQ(files.path("./a..b/c.txt", Dir::Temporary), dir.path() / "tmp" / "./a..b/c.txt");
}

TEST_F(FilesTest, ImageFileTakesTheHdTwinOnlyWhenAskedAndPresent) {
  put(dir.path() / "res/images/tools/comb.png", "1x");
  put(dir.path() / "res/images/tools/comb-hd.png", "2x");
  put(dir.path() / "res/images/tools/brush.png", "1x");
  // The dot here belongs to the folder and the file has no extension, so the suffix goes at the
  // very end. Splitting at the last dot of the whole name would look for "images-hd.v2/icon".
  put(dir.path() / "res/images.v2/icon", "1x");
  put(dir.path() / "res/images.v2/icon-hd", "2x");
  put(dir.path() / "docs/v2_banner-hd.jpg", "2x");
  put(dir.path() / "docs/v2_banner.jpg", "1x");
  struct Case {
    const char* name;
    Dir dir;
    bool hd;
    // The answer is a name relative to the same directory, not a full path, and is empty when the
    // picture is not there.
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"images/tools/comb.png", Dir::Resource, true, "images/tools/comb-hd.png"},
      {"images/tools/comb.png", Dir::Resource, false, "images/tools/comb.png"},
      {"images/tools/brush.png", Dir::Resource, true, "images/tools/brush.png"},
      {"images/tools/none.png", Dir::Resource, true, std::nullopt},
      {"images.v2/icon", Dir::Resource, true, "images.v2/icon-hd"},
      {"v2_banner.jpg", Dir::Documents, true, "v2_banner-hd.jpg"},
      {"v2_banner.jpg", Dir::Resource, true, std::nullopt},
  };
  // The plain file is the fallback when there is no twin, as for brush.png. The search stays in
  // the directory asked for: the banner exists only under documents, so asking for it as a
  // resource finds nothing.
  for (const auto& c : cases) EXPECT_EQ(files.image_file(c.name, c.dir, c.hd), c.want) << c.name;
}

// Whatever stands in a file's place, reading it never blocks, and only a regular file reads; in the
// documents directory only up to the state-file limit.
TEST_F(FilesTest, OnlyRegularFilesReadAndStateFilesUpToTheirLimit) {
  const fs::path docs = dir.path() / "docs";
  put(docs / "small.dat", "x");
  // The limit is inclusive: a file of exactly this size still reads, and one byte more is too
  // large. The resource file below has that extra byte and reads, because the limit is for
  // documents only.
  put(docs / "limit.dat", std::string(engine::kStateFileLimit, 'x'));
  put(docs / "over.dat", std::string(engine::kStateFileLimit + 1, 'x'));
  put(dir.path() / "res" / "big.json", std::string(engine::kStateFileLimit + 1, 'x'));
  ASSERT_EQ(::mkfifo((docs / "pipe.dat").c_str(), 0600), 0);  // no writer: an ordinary open waits for ever
  fs::create_directory(docs / "folder.dat");
  // The link leads to a device that would supply bytes without end. What counts is the file behind
  // the link, so this is not regular, while a link that leads nowhere is simply missing.
  fs::create_symlink("/dev/zero", docs / "zero.dat");
  fs::create_symlink(docs / "nowhere", docs / "dangling.dat");
  struct Case {
    const char* name;
    Dir dir;
    engine::FileStatus want;
  };
  using S = engine::FileStatus;
  const Case cases[] = {
      {"small.dat", Dir::Documents, S::Ok},         {"limit.dat", Dir::Documents, S::Ok},
      {"over.dat", Dir::Documents, S::TooLarge},    {"big.json", Dir::Resource, S::Ok},
      {"pipe.dat", Dir::Documents, S::NotRegular},  {"folder.dat", Dir::Documents, S::NotRegular},
      {"zero.dat", Dir::Documents, S::NotRegular},  {"dangling.dat", Dir::Documents, S::Missing},
      {"none.dat", Dir::Documents, S::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::FileRead got = files.load(c.name, c.dir);
    EXPECT_EQ(got.status, c.want);
    EXPECT_EQ(files.read(c.name, c.dir).has_value(), c.want == S::Ok);
    // A file that is too large exists even though it cannot be read; pipes, folders and devices do
    // not count as existing files.
    EXPECT_EQ(files.exists(c.name, c.dir), c.want == S::Ok || c.want == S::TooLarge);
    if (c.want == S::Ok) {
      EXPECT_EQ(got.data.size(), fs::file_size(files.path(c.name, c.dir).value()));
    }
  }
}

TEST_F(FilesTest, AStateFileThatCannotBeReadIsLeftAloneForTheRun) {
  std::vector<std::string> log;
  files.set_log([&log](const std::string& line) { log.push_back(line); });
  const fs::path file = dir.path() / "docs" / "options.data";
  const std::string big(engine::kStateFileLimit + 1, 'x');
  put(file, big);
  // Two rounds, to show that the refusal lasts and that the warning is given once, not once per
  // attempt.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(files.load("options.data", Dir::Documents).unreadable());
    // Without this refusal, a game that could not load its state would start afresh and save over
    // the player's file.
    EXPECT_FALSE(files.write("options.data", Dir::Documents, "fresh"));
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), big);
  ASSERT_EQ(log.size(), 1u) << "one warning line";
  EXPECT_NE(log[0].find("options.data"), std::string::npos) << log[0];
  // Once it reads again, it is the game's to write again.
  put(file, "small");
  // The load has to come before the write: a successful load is what lifts the block.
  EXPECT_TRUE(files.load("options.data", Dir::Documents).ok());
  EXPECT_TRUE(files.write("options.data", Dir::Documents, "fresh"));
  EXPECT_EQ(files.read("options.data", Dir::Documents), "fresh");
}

// What killed runs left behind goes at start-up, in the cache folders too; a write under way in
// another run (a fresh temporary), anything not of our making and anything behind a link stay.
TEST(FilesStartUp, StaleTemporariesOfKilledRunsAreRemoved) {
  fs::path docs;
  const auto aged = [](const fs::path& file, std::chrono::minutes age) {
    std::ofstream(file) << "partial";
    // Set after the stream has closed, as writing would bring the time back to now.
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
  };
  testing_support::TempDir elsewhere;
  // Has the right name and age for removal, so it survives only if the clean-up does not go
  // through the link made below.
  aged(elsewhere.path() / ".session.dat.tmp-a1B2c3", std::chrono::minutes(5));
  // The callback fills the documents folder while the configuration is being set up, so the files
  // are there when the runtime starts and cleans.
  engine_test::Headless rt([&](engine::RuntimeConfig& c) {
    docs = c.documentsDir;
    // A folder stays even though its name looks like that of a temporary.
    fs::create_directories(docs / ".cache.tmp-abcdef");
    fs::create_directories(docs / "xpcache");
    fs::create_directory_symlink(elsewhere.path(), docs / "linked");
    // A temporary is known by its name and its age: a leading dot, the target's name, ".tmp-" and
    // six characters, and not just written. Five minutes is old enough to go; zero minutes may be
    // a write still under way.
    aged(docs / "xpcache" / ".tpl.json.tmp-a1B2c3", std::chrono::minutes(5));
    aged(docs / "xpcache" / ".tpl.json.tmp-fresh1", std::chrono::minutes(0));
    aged(docs / "xpcache" / engine::temporary_name("hero.png"), std::chrono::minutes(5));  // a checked download
    aged(docs / ".session.dat.tmp-a1B2c3", std::chrono::minutes(5));
    aged(docs / ".options.data.tmp-Zz9Yy8", std::chrono::minutes(90));
    aged(docs / ".options.data.tmp-fresh1", std::chrono::minutes(0));
    // This name and the two after it each miss the pattern in one way: eight characters at the
    // end, no leading dot, no target name. They are old enough but must stay.
    aged(docs / ".session.dat.tmp-toolong1", std::chrono::minutes(5));
    aged(docs / "session.dat.tmp-a1B2c3", std::chrono::minutes(5));
    aged(docs / ".tmp-a1B2c3", std::chrono::minutes(5));
    aged(docs / "session.dat", std::chrono::minutes(5));
  });
  std::vector<std::string> names;
  // The iterator does not enter linked folders by default, so the link appears as one entry
  // without its contents.
  for (const auto& entry : fs::recursive_directory_iterator(docs))
    names.push_back(entry.path().lexically_relative(docs).string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".cache.tmp-abcdef", ".options.data.tmp-fresh1",
                                             ".session.dat.tmp-toolong1", ".tmp-a1B2c3", "linked", "session.dat",
                                             "session.dat.tmp-a1B2c3", "xpcache", "xpcache/.tpl.json.tmp-fresh1"}));
  EXPECT_TRUE(fs::exists(elsewhere.path() / ".session.dat.tmp-a1B2c3")) << "a link was followed";
}

}  // namespace
