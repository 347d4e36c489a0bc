#include "engine/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

Files::Files(fs::path resources, fs::path documents, fs::path temporary, std::string hdSuffix)
    : resources_(std::move(resources)),
      documents_(std::move(documents)),
      temporary_(std::move(temporary)),
      hd_suffix_(std::move(hdSuffix)) {}

const fs::path& Files::root(Dir dir) const {
  switch (dir) {
    case Dir::Documents: return documents_;
    case Dir::Temporary: return temporary_;
    case Dir::Resource: break;
  }
  return resources_;
}

std::optional<fs::path> Files::path(std::string_view name, Dir dir) const {
  // Names come from data and servers too: only plain relative paths that stay inside the folder.
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  const fs::path relative{std::string(name)};
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  return root(dir) / relative;
}

std::optional<std::string> Files::read(std::string_view name, Dir dir) const {
  const auto file = path(name, dir);
  std::error_code ec;
  if (!file || !fs::is_regular_file(*file, ec)) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(data).str();
}

bool Files::write(std::string_view name, Dir dir, std::string_view data) const {
  const auto file = path(name, dir);
  return file && write_file_atomic(*file, data);
}

bool Files::exists(std::string_view name, Dir dir) const {
  const auto file = path(name, dir);
  std::error_code ec;
  return file && fs::exists(*file, ec);
}

bool Files::remove(std::string_view name, Dir dir) const {
  const auto file = path(name, dir);
  std::error_code ec;
  return file && fs::remove(*file, ec);
}

bool Files::make_dir(std::string_view name, Dir dir) const {
  const auto folder = path(name, dir);
  if (!folder) return false;
  std::error_code ec;
  fs::create_directories(*folder, ec);
  return fs::is_directory(*folder, ec);
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

std::optional<std::string> Files::image_file(std::string_view name, Dir dir, bool hd) const {
  if (!path(name, dir)) return std::nullopt;
  const std::string plain(name);
  if (hd) {
    // The suffix goes before the extension of the file name, not of a folder: "a.b/c" -> "a.b/c-hd".
    const std::size_t slash = plain.rfind('/');
    const std::size_t dot = plain.rfind('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string twin = has_ext ? plain.substr(0, dot) + hd_suffix_ + plain.substr(dot) : plain + hd_suffix_;
    if (exists(twin, dir)) return twin;
  }
  if (exists(plain, dir)) return plain;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

namespace {

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The one routine behind every atomic write: `fill` writes the temporary file (open as `fd`, named
// `temp`); the file is then synced, checked by `before_rename` when given, and renamed over `target`.
bool write_atomically(const fs::path& target, const std::function<bool(int fd, const fs::path& temp)>& fill,
                      const std::function<bool(const fs::path& temp)>& before_rename) {
  const fs::path folder = target.parent_path();
  // A hidden temporary name in the same folder, so the rename never crosses file systems.
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".tmp-XXXXXX";
  std::string pattern = (folder / hidden).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  const fs::path temp = pattern;
  // fsync reaches what `fill` wrote through a descriptor of its own too: it syncs the file, not `fd`.
  const bool written = fill(fd, temp) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    return false;
  }
  if (before_rename && !before_rename(temp)) return false;
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  sync_folder(folder);
  return true;
}

}  // namespace

namespace detail {

bool write_file_atomic(const fs::path& target, std::string_view data,
                       const std::function<bool(const fs::path& temp)>& before_rename) {
  return write_atomically(target, [data](int fd, const fs::path&) { return write_all(fd, data); }, before_rename);
}

}  // namespace detail

bool write_file_atomic(const fs::path& target, std::string_view data) {
  return detail::write_file_atomic(target, data, nullptr);
}

bool write_file_atomic(const fs::path& target, const std::function<bool(const fs::path& temp)>& write) {
  return write_atomically(target, [&write](int, const fs::path& temp) { return write(temp); }, nullptr);
}

}  // namespace engine
