#pragma once
// The user's own folders, found the way the freedesktop.org base-directory and user-dirs rules say.
#include <filesystem>

namespace engine {

// $HOME; the temporary folder when it is not set.
std::filesystem::path home_dir();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::filesystem::path user_data_dir();
// XDG_PICTURES_DIR of "user-dirs.dirs" in $XDG_CONFIG_HOME (else ~/.config), else ~/Pictures.
std::filesystem::path user_pictures_dir();

}  // namespace engine
