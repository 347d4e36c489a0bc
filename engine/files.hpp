#pragma once
// The resource, documents and temporary directories. Names are relative paths inside a directory;
// a name that would leave it (absolute, "..") is refused. State files are written to a temporary
// file in the same folder and renamed over the old one, so an interrupted write leaves the old file.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class Dir { Resource, Documents, Temporary };

class Files {
 public:
  Files(std::filesystem::path resources, std::filesystem::path documents, std::filesystem::path temporary,
        std::string hdSuffix = "-hd");

  // The full path of `name` in `dir`, or nothing when the name is not a safe relative path.
  std::optional<std::filesystem::path> path(std::string_view name, Dir dir) const;
  std::optional<std::string> read(std::string_view name, Dir dir) const;
  bool write(std::string_view name, Dir dir, std::string_view data) const;  // atomic
  bool exists(std::string_view name, Dir dir) const;
  bool remove(std::string_view name, Dir dir) const;
  bool make_dir(std::string_view name, Dir dir) const;  // true when it exists afterwards

  // The picture file to use for `name`: "name-hd.ext" when hd is true and that file exists, else the
  // plain file when it exists, else nothing. Returns the path relative to `dir`.
  std::optional<std::string> image_file(std::string_view name, Dir dir, bool hd) const;

  const std::filesystem::path& root(Dir dir) const;

 private:
  std::filesystem::path resources_, documents_, temporary_;
  std::string hd_suffix_;
};

// A plain file name, safe to use as given by a server or a cache file: [A-Za-z0-9._-]+, not "." or "..".
bool is_plain_file_name(std::string_view name);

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
