// The user's folders: the XDG data home and the pictures folder of "user-dirs.dirs".
#include "engine/user_dirs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using testing_support::ScopedEnv;

TEST(UserDirs, DataHomeIsAnAbsoluteXdgDataHomeOrUnderHome) {
  testing_support::TempDir dir;
  // Both results depend on HOME, so it points into the temporary folder while the test runs.
  const ScopedEnv home("HOME", dir.path().string());
  {
    // The inner block ends this override before the loop below sets the same variable again.
    const ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
    EXPECT_EQ(engine::user_data_dir(), dir.path() / "data");
  }
  // Unset, empty and relative values are treated alike: each falls back to .local/share under
  // HOME.
  for (const std::optional<std::string>& ignored : {std::optional<std::string>(), std::optional<std::string>(""),
                                                    std::optional<std::string>("relative/data")}) {
    const ScopedEnv data("XDG_DATA_HOME", ignored);
    EXPECT_EQ(engine::user_data_dir(), dir.path() / ".local" / "share") << ignored.value_or("(unset)");
  }
}

TEST(UserDirs, PicturesFolderComesFromUserDirsOrDefaultsToHomePictures) {
  testing_support::TempDir dir;
  const fs::path home = dir.path() / "home";
  const ScopedEnv home_env("HOME", home.string());
  // Sends the lookup to a folder of the test, so the real settings of whoever runs it play no
  // part.
  const ScopedEnv config_env("XDG_CONFIG_HOME", (dir.path() / "config").string());
  fs::create_directories(dir.path() / "config");
  struct Case {
    const char* dirs;  // the file's text; null: no file
    fs::path expected;
  };
  // $HOME is replaced by the home folder and absolute paths are taken as they are; an empty or
  // relative entry gives the default, as does a missing file.
  const Case cases[] = {
      {nullptr, home / "Pictures"},
      {"# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home / "Bilder"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", home},
      {"XDG_PICTURES_DIR=\"photos\"\n", home / "Pictures"},  // neither $HOME/... nor absolute
      {"XDG_PICTURES_DIR=\"\"\n", home / "Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirs ? c.dirs : "(no file)");
    const fs::path file = dir.path() / "config" / "user-dirs.dirs";
    // Clears the file of the case before; removing one that does not exist is no error.
    fs::remove(file);
    if (c.dirs) std::ofstream(file) << c.dirs;
    EXPECT_EQ(engine::user_pictures_dir(), c.expected);
  }
}

}  // namespace
