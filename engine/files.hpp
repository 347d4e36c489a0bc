#pragma once
// The resource, documents and temporary directories. Names are relative paths inside a directory;
// a name that would leave it (absolute, "..") is refused. State files are written to a temporary
// file in the same folder and renamed over the old one, so an interrupted write leaves the old file.
// Only regular files are read, opened without blocking: a folder, a pipe or a device in a file's
// place counts as no file, and never holds the game up.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/dir.hpp"

namespace engine {

// The documents directory holds small state files; anything larger than this is not one of ours.
inline constexpr std::size_t kStateFileLimit = 64 * 1024;

enum class FileStatus {
  Ok,
  Missing,     // nothing there, or a name that leaves its folder
  NotRegular,  // a folder, a pipe, a device: counts as missing
  TooLarge,    // above the limit: counts as unreadable
  Unreadable,  // there, but it does not open or read
};

struct FileRead {
  FileStatus status = FileStatus::Missing;
  std::string data;  // the whole file when ok()
  bool ok() const { return status == FileStatus::Ok; }
  // There but not to be read: a file the game must leave as it is.
  bool unreadable() const { return status == FileStatus::TooLarge || status == FileStatus::Unreadable; }
};

// Reads a regular file of at most `limit` bytes, opened without blocking (following links).
FileRead read_regular_file(const std::filesystem::path& file, std::size_t limit);
// True when `file` opens for reading and is a regular file; never blocks.
bool opens_as_regular_file(const std::filesystem::path& file);

class Files {
 public:
  Files(std::filesystem::path resources, std::filesystem::path documents, std::filesystem::path temporary,
        std::string hdSuffix = "-hd");

  // The full path of `name` in `dir`, or nothing when the name is not a safe relative path.
  std::optional<std::filesystem::path> path(std::string_view name, Dir dir) const;
  // Reads a file; in the documents directory up to kStateFileLimit bytes. A state file that is there
  // but cannot be read is left as it is for the rest of the run: writes to it are refused, and the
  // first such read logs one warning line.
  FileRead load(std::string_view name, Dir dir) const;
  std::optional<std::string> read(std::string_view name, Dir dir) const;  // load(), when ok
  bool write(std::string_view name, Dir dir, std::string_view data) const;  // atomic
  bool exists(std::string_view name, Dir dir) const;                        // a regular file
  bool remove(std::string_view name, Dir dir) const;
  bool make_dir(std::string_view name, Dir dir) const;  // true when it exists afterwards

  // The picture file to use for `name`: "name-hd.ext" when hd is true and that file exists, else the
  // plain file when it exists, else nothing. Returns the path relative to `dir`.
  std::optional<std::string> image_file(std::string_view name, Dir dir, bool hd) const;

  const std::filesystem::path& root(Dir dir) const;

  // Removes what killed runs left behind: our hidden temporary files (".<name>.tmp-XXXXXX") in the
  // documents directory and its folders (caches) that are more than a minute old, so a write under way
  // elsewhere is spared. Links are not followed.
  // Returns how many went.
  int remove_stale_temporaries() const;

  void set_log(std::function<void(const std::string& line)> log) { log_ = std::move(log); }
  // Appends a line "name<TAB>content in hex" to `file` before each write() of a state file, so a test
  // that kills the game at a random moment knows every content a state file may hold afterwards.
  void set_write_log(std::filesystem::path file) { write_log_ = std::move(file); }

 private:
  std::filesystem::path resources_, documents_, temporary_;
  std::string hd_suffix_;
  std::function<void(const std::string&)> log_;
  std::filesystem::path write_log_;
  void log_write(std::string_view name, std::string_view data) const;
  mutable std::set<std::filesystem::path> kept_;  // found unreadable: left alone this run
};

// A plain file name, safe to use as given by a server or a cache file: [A-Za-z0-9._-]+, not "." or "..".
bool is_plain_file_name(std::string_view name);
// A file whose header is that of a PNG or JPEG picture of a usable size: what a downloaded picture must
// be before it is kept, since a server can answer 2xx with any bytes.
bool is_picture_file(const std::filesystem::path& file);
// Writes all of `data` to an open descriptor, through short writes and interruptions.
bool write_all(int fd, std::string_view data);

// Creates the hidden temporary file beside `target` that its new content is written to before the
// rename (".<name>.tmp-XXXXXX", the names remove_stale_temporaries() knows); sets `temp` to its path and
// returns its open descriptor, or -1.
int make_temporary_beside(const std::filesystem::path& target, std::filesystem::path& temp);
// A hidden temporary name for `name` that remove_stale_temporaries() knows (".<name>.tmp-000000"), for
// a writer that moves the file into place itself once it has checked it (a download).
std::string temporary_name(std::string_view name);
// Writes `data` to `target` through a temporary file in the same folder, synced, then renamed over it.
bool write_file_atomic(const std::filesystem::path& target, std::string_view data);
// The same for writers that open the file themselves (pictures): `write` fills the temporary file
// named by its path and says whether that worked; nothing is renamed when it did not.
bool write_file_atomic(const std::filesystem::path& target,
                       const std::function<bool(const std::filesystem::path& temp)>& write);

namespace detail {
// write_file_atomic with a hook that runs after the temporary file is complete and synced, right
// before the rename; returning false abandons the write there (tests use it to stand for a crash).
bool write_file_atomic(const std::filesystem::path& target, std::string_view data,
                       const std::function<bool(const std::filesystem::path& temp)>& before_rename);
}  // namespace detail

}  // namespace engine
