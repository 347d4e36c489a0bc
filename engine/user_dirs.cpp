/*
 * Works the folders out afresh from the environment on each call and keeps nothing between calls.
 * The data and pictures lookups fall back to paths under home_dir(), and what they return is
 * neither created nor checked for existence.
 */
#include "engine/user_dirs.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

namespace engine {

namespace fs = std::filesystem;

namespace {

// An environment variable holding an absolute path; relative ones are ignored, as the rules ask.
const char* absolute_env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value == '/' ? value : nullptr;
}

}  // namespace

fs::path home_dir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // With an error_code a failed lookup gives an empty path instead of throwing.
  std::error_code ec;
  return fs::temp_directory_path(ec);
}

fs::path user_data_dir() {
  if (const char* data = absolute_env("XDG_DATA_HOME")) return data;
  return home_dir() / ".local" / "share";
}

fs::path user_pictures_dir() {
  const fs::path home = home_dir();
  const char* config_env = absolute_env("XDG_CONFIG_HOME");
  std::ifstream dirs((config_env ? fs::path(config_env) : home / ".config") / "user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=";
  // A missing file fails the first read, so the loop is skipped and the default below applies.
  for (std::string line; std::getline(dirs, line);) {
    if (!line.starts_with(key)) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // The value is "$HOME/Pictures" or an absolute path.
    if (value == "$HOME" || value == "$HOME/") return home;
    // Dropping six characters takes the slash too: appending "/Pictures" would replace home
    // instead of extending it.
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (value.starts_with("/")) return value;
  }
  return home / "Pictures";
}

}  // namespace engine
