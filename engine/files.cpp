#include "engine/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <system_error>

#include "engine/render/picture_cache.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporarySuffix = 6;  // mkstemp's XXXXXX

// Closes a descriptor when it goes.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens for reading without blocking: a pipe with no writer or a device would otherwise hold the
// open or the read for ever. The status says what the name stands for, Ok when it is a regular file.
FileStatus open_regular(const fs::path& file, Descriptor& out, struct stat& st) {
  out.fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (out.fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileStatus::Missing : FileStatus::Unreadable;
  if (::fstat(out.fd, &st) != 0) return FileStatus::Unreadable;
  return S_ISREG(st.st_mode) ? FileStatus::Ok : FileStatus::NotRegular;
}

}  // namespace

FileRead read_regular_file(const fs::path& file, std::size_t limit) {
  FileRead result;
  Descriptor fd;
  struct stat st {};
  result.status = open_regular(file, fd, st);
  if (!result.ok()) return result;
  if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    result.status = FileStatus::TooLarge;
    return result;
  }
  result.data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // One byte past the limit tells a file that grew meanwhile from one that fits.
  const std::size_t most = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
  for (;;) {
    if (got == result.data.size()) {
      if (got >= most) break;
      result.data.resize(std::min(most, std::max<std::size_t>(got * 2, 4096)));
    }
    const ssize_t n = ::read(fd.fd, result.data.data() + got, result.data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileRead{FileStatus::Unreadable, {}};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return FileRead{FileStatus::TooLarge, {}};
  result.data.resize(got);
  return result;
}

bool opens_as_regular_file(const fs::path& file) {
  Descriptor fd;
  struct stat st {};
  return open_regular(file, fd, st) == FileStatus::Ok;
}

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

FileRead Files::load(std::string_view name, Dir dir) const {
  const auto file = path(name, dir);
  if (!file) return {};
  const bool state = dir == Dir::Documents;
  FileRead result = read_regular_file(*file, state ? kStateFileLimit : std::numeric_limits<std::size_t>::max());
  if (!state) return result;
  if (!result.unreadable()) {
    kept_.erase(*file);
  } else if (kept_.insert(*file).second && log_) {
    const char* why = result.status == FileStatus::TooLarge ? " is too large" : " cannot be read";
    log_("WARNING - " + std::string(name) + why + ": left as it is, and this run does not save to it");
  }
  return result;
}

std::optional<std::string> Files::read(std::string_view name, Dir dir) const {
  FileRead result = load(name, dir);
  if (!result.ok()) return std::nullopt;
  return std::move(result.data);
}

bool Files::write(std::string_view name, Dir dir, std::string_view data) const {
  const auto file = path(name, dir);
  if (!file || kept_.contains(*file)) return false;
  if (!write_log_.empty()) log_write(name, data);
  return write_file_atomic(*file, data);
}

void Files::log_write(std::string_view name, std::string_view data) const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line(name);
  line += '\t';
  for (const unsigned char c : data) {
    line += kHex[c >> 4];
    line += kHex[c & 15];
  }
  line += '\n';
  // One append of the whole line, so that lines of a killed run are whole or missing.
  const int fd = ::open(write_log_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  write_all(fd, line);
  ::close(fd);
}

bool Files::exists(std::string_view name, Dir dir) const {
  const auto file = path(name, dir);
  std::error_code ec;
  return file && fs::is_regular_file(*file, ec);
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

bool is_picture_file(const fs::path& file) {
  std::string reason;
  return render::read_picture_size(file, reason).has_value();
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

int Files::remove_stale_temporaries() const {
  const auto stale_before = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  int removed = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(documents_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    const std::size_t mark = name.rfind(kTemporaryMark);
    // ".<name>.tmp-XXXXXX" with a name of at least one character.
    const bool ours = name.size() > 1 && name[0] == '.' && mark != std::string::npos && mark > 1 &&
                      name.size() == mark + kTemporaryMark.size() + kTemporarySuffix;
    std::error_code entry_ec;
    if (!ours || !entry.is_regular_file(entry_ec) || entry.is_symlink(entry_ec)) continue;
    const auto written = entry.last_write_time(entry_ec);
    if (entry_ec || written > stale_before) continue;
    removed += fs::remove(entry.path(), entry_ec) ? 1 : 0;
  }
  return removed;
}

// ---------------------------------------------------------------------------------------------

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

namespace {
std::string hidden_temporary(std::string_view name, char fill) {
  std::string hidden = ".";
  hidden += name;
  hidden += kTemporaryMark;
  hidden += std::string(kTemporarySuffix, fill);
  return hidden;
}
}  // namespace

std::string temporary_name(std::string_view name) { return hidden_temporary(name, '0'); }

int make_temporary_beside(const fs::path& target, fs::path& temp) {
  // A hidden temporary name in the same folder, so the rename never crosses file systems.
  std::string pattern = (target.parent_path() / hidden_temporary(target.filename().string(), 'X')).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) temp = pattern;
  return fd;
}

namespace {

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
  fs::path temp;
  const int fd = make_temporary_beside(target, temp);
  if (fd < 0) return false;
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
