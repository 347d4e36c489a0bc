#pragma once
// Pictures decoded and premultiplied once per process and kept, shared by every runtime of the process.
// Looking a picture up reads only its header (its size) and queues the decoding on helper threads, so
// building a scene never waits for PNG decoding; drawing waits only for a picture that is not ready yet
// (and decodes it itself when no helper has started it). Pictures no runtime draws are dropped, least
// recently used first, once the cache holds more than its budget.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/render/picture.hpp"

namespace engine::render {

// Pictures larger than this on either side are refused (a small file can claim a huge size).
constexpr int kMaxPictureSide = 8192;

struct PictureSize {
  int w = 0, h = 0;
};

// The pixel size a PNG or JPEG file's header gives, or the reason it cannot be used.
std::optional<PictureSize> read_picture_size(const std::filesystem::path& file, std::string& reason);

class PictureCache {
 public:
  // The process's cache.
  static PictureCache& shared();

  PictureCache(std::size_t budget_bytes, int helpers);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  struct Info {
    bool ok = false;
    int w = 0, h = 0;
    std::string reason;           // why it failed
    std::uint64_t generation = 0;  // changes whenever the file is read anew
  };
  // The picture's size from its header; starts decoding it in the background. A file changed on disk
  // (time or size) since it was last read is read again; a failure is kept until the file changes.
  Info info(const std::string& path);
  // Starts decoding the picture in the background, ahead of its first use; a missing or unreadable
  // file is only noted (info() then gives the reason).
  void prefetch(const std::string& path);
  // The decoded picture (null when it cannot be read), waiting for its decoding if need be.
  std::shared_ptr<const Picture> get(const std::string& path);
  // Pictures decoded so far (each file once, unless it changed or was dropped), for tests.
  std::uint64_t decodes() const;
  std::size_t bytes() const;

 private:
  struct Entry;
  Entry& entry(const std::string& path, std::unique_lock<std::mutex>& lock);
  void enqueue(const std::string& path);
  void decode(const std::string& path, Entry& e, std::unique_lock<std::mutex>& lock);
  void work();
  void trim();

  const std::size_t budget_;
  const int helpers_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
  std::deque<std::string> queue_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0, generations_ = 0, decodes_ = 0;
};

}  // namespace engine::render
