/*
 * Keeps decoded pictures by path, with one mutex guarding the entries, the queue and the counters.
 * A lookup goes through entry(), which compares the file's stamp, reads the header if needed and
 * queues the path; a helper in work() or a caller in get() then runs decode(). File access in
 * these steps happens with the mutex released, so each generation number shows whether a result
 * still belongs to its entry. Entries are never erased, which keeps references to them valid while
 * the lock is open, and trim() takes away only their texels.
 */
#include "engine/render/picture_cache.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "engine/render/png_reader.hpp"

namespace engine::render {

namespace fs = std::filesystem;

namespace {

// 48 MiB: six 1920 x 1080 pictures of 8,294,400 bytes each fit, a seventh does not.
constexpr std::size_t kBudgetBytes = std::size_t{48} << 20;

std::uint32_t big_endian(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The size in a JPEG's first frame header (SOFn), walking the segments before it.
bool jpeg_size(std::ifstream& in, PictureSize& size) {
  for (int segments = 0; segments < 4096 && in; ++segments) {
    int c = in.get();
    if (c != 0xFF) return false;
    while (c == 0xFF) c = in.get();  // fill bytes
    if (c == EOF) return false;
    if (c == 0xD8 || c == 0x01 || (c >= 0xD0 && c <= 0xD7)) continue;  // markers without a length
    if (c == 0xD9 || c == 0xDA) return false;  // end of picture or scan data before any frame header
    unsigned char len[2];
    if (!in.read(reinterpret_cast<char*>(len), 2)) return false;
    const std::uint32_t length = big_endian(len, 2);
    if (length < 2) return false;
    // C4, C8 and CC lie in the same range but are not frame headers. In a frame header one
    // precision byte comes first, then the height, then the width.
    if (c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC) {
      unsigned char sof[5];
      if (!in.read(reinterpret_cast<char*>(sof), 5)) return false;
      size.h = static_cast<int>(big_endian(sof + 1, 2));
      size.w = static_cast<int>(big_endian(sof + 3, 2));
      return true;
    }
    // The length counts its own two bytes, which are already read.
    in.seekg(static_cast<std::streamoff>(length - 2), std::ios::cur);
  }
  return false;
}

struct Stamp {
  std::int64_t seconds = 0, nanoseconds = 0;
  // Two stamps of a missing file compare equal, so its failure is kept until the file appears.
  std::int64_t size = -1;  // -1: no such file
  bool operator==(const Stamp&) const = default;
};

// The file's change time and size in one system call: every lookup of a picture makes it.
Stamp stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
}

// The decoder gives most pictures as RGB or RGBA bytes: those become ARGB words here in one pass, a
// few times faster than SDL's general conversion (it matters for the full-screen backgrounds).
// Null for other formats. (Not zero-filled first: every word is written.)
std::unique_ptr<std::uint32_t[]> byte_rows_to_argb(const SDL_Surface& s) {
  // RGBA32 names a byte order, so byte 3 is alpha on any machine. The rows written are packed
  // without the surface's padding, which is why load_picture passes the width as the pitch.
  const bool rgb = s.format->format == SDL_PIXELFORMAT_RGB24, rgba = s.format->format == SDL_PIXELFORMAT_RGBA32;
  if ((!rgb && !rgba) || SDL_MUSTLOCK(&s)) return nullptr;
  auto argb = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h));
  for (int y = 0; y < s.h; ++y) {
    const auto* in = static_cast<const unsigned char*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
    std::uint32_t* out = argb.get() + static_cast<std::ptrdiff_t>(y) * s.w;
    if (rgb) {
      for (int x = 0; x < s.w; ++x, in += 3) out[x] = 0xFF000000u | (in[0] << 16) | (in[1] << 8) | in[2];
    } else {
      for (int x = 0; x < s.w; ++x, in += 4)
        out[x] = (std::uint32_t{in[3]} << 24) | (in[0] << 16) | (in[1] << 8) | in[2];
    }
  }
  return argb;
}

std::shared_ptr<const Picture> load_picture(const std::string& path, std::string& reason) {
  Picture png;
  // Only NotHere goes on to SDL_image; a Failed read has its reason and is final.
  switch (read_png(path, kMaxPictureSide, png, reason)) {
    case PngRead::Done: return std::make_shared<const Picture>(std::move(png));
    case PngRead::Failed: return nullptr;
    case PngRead::NotHere: break;  // JPEG, interlaced PNG: SDL_image's decoders
  }
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    reason = IMG_GetError();
    if (reason.empty()) reason = "cannot be decoded";
    return nullptr;
  }
  std::shared_ptr<const Picture> picture;
  if (loaded->w > kMaxPictureSide || loaded->h > kMaxPictureSide) {
    reason = "larger than " + std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide);
  } else if (const auto argb = byte_rows_to_argb(*loaded)) {
    picture = std::make_shared<const Picture>(make_picture(argb.get(), loaded->w, loaded->h, loaded->w));
  } else if (SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0)) {
    // SDL's pitch is in bytes, make_picture's in pixels.
    picture = std::make_shared<const Picture>(
        make_picture(static_cast<const std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4));
    SDL_FreeSurface(s);
  } else {
    reason = SDL_GetError();
  }
  SDL_FreeSurface(loaded);
  return picture;
}

}  // namespace

std::optional<PictureSize> read_picture_size(const fs::path& file, std::string& reason) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    reason = "cannot be opened";
    return std::nullopt;
  }
  std::array<unsigned char, 24> head{};
  // Two bytes are enough to tell the formats apart, and they leave the stream where jpeg_size
  // starts. A PNG needs 22 more: the signature, the IHDR chunk's length and type, then width at
  // byte 16 and height at byte 20.
  in.read(reinterpret_cast<char*>(head.data()), 2);
  PictureSize size;
  bool known = false;
  if (in && head[0] == 0x89 && head[1] == 'P') {
    in.read(reinterpret_cast<char*>(head.data() + 2), 22);
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    known = in && std::equal(kSignature, kSignature + 8, head.begin()) &&
            std::equal(head.begin() + 12, head.begin() + 16, "IHDR");
    if (known) {
      const std::uint32_t w = big_endian(head.data() + 16, 4), h = big_endian(head.data() + 20, 4);
      // Capped before the cast, as 0xFFFFFFFF would turn into -1 and be reported as empty rather
      // than too large.
      size.w = static_cast<int>(std::min<std::uint32_t>(w, 1u << 30));
      size.h = static_cast<int>(std::min<std::uint32_t>(h, 1u << 30));
    }
  } else if (in && head[0] == 0xFF && head[1] == 0xD8) {
    known = jpeg_size(in, size);
  }
  if (!known) {
    reason = "not a PNG or JPEG picture";
    return std::nullopt;
  }
  if (size.w <= 0 || size.h <= 0) {
    reason = "an empty picture";
    return std::nullopt;
  }
  if (size.w > kMaxPictureSide || size.h > kMaxPictureSide) {
    reason = std::to_string(size.w) + " x " + std::to_string(size.h) + " pixels, more than " +
             std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide);
    return std::nullopt;
  }
  return size;
}

// An entry goes from Queued to Decoding, then to Ready or Failed. Dropped means that the texels
// were let go while size and generation stay, so info() still answers. A changed file brings it
// back to Queued or Failed with a new generation.
struct PictureCache::Entry {
  enum class State { Queued, Decoding, Ready, Failed, Dropped };
  State state = State::Queued;
  Stamp stamp;
  int w = 0, h = 0;
  std::string reason;
  std::shared_ptr<const Picture> picture;
  std::uint64_t generation = 0, last_use = 0;
};

PictureCache& PictureCache::shared() {
  // Never destroyed: its helpers may still be decoding when the process ends, and a forked child (a
  // death test) has none of them to join.
  static PictureCache& cache =
      *new PictureCache(kBudgetBytes, std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 4));
  return cache;
}

PictureCache::PictureCache(std::size_t budget_bytes, int helpers) : budget_(budget_bytes), helpers_(helpers) {}

PictureCache::~PictureCache() {
  {
    // Set under the mutex, so a helper between its check and its wait cannot miss the wake-up.
    // Running decodes finish before the join; paths still queued are left.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

// Called with the lock held and returns with it held, but opens it twice in between, so callers
// must not rely on anything they read before the call.
PictureCache::Entry& PictureCache::entry(const std::string& path, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  const Stamp stamp = stamp_of(path);  // a few system calls, made without the lock
  lock.lock();
  auto it = entries_.find(path);
  if (it != entries_.end() && it->second->generation != 0 && it->second->stamp == stamp) return *it->second;
  lock.unlock();
  std::string reason;
  const auto size = read_picture_size(path, reason);
  lock.lock();
  auto& slot = entries_[path];
  if (!slot) slot = std::make_unique<Entry>();
  Entry& e = *slot;
  // Only the cache's share is given up; a runtime still holding the old picture keeps it alive.
  if (e.picture) bytes_ -= e.picture->bytes();
  e.picture.reset();
  e.stamp = stamp;
  e.generation = ++generations_;
  e.reason = reason;
  e.w = size ? size->w : 0;
  e.h = size ? size->h : 0;
  e.state = size ? Entry::State::Queued : Entry::State::Failed;
  if (size) enqueue(path);
  return e;
}

// Needs the mutex held. Helpers start with the first queued path, so a cache that is never asked
// for a picture starts no threads.
void PictureCache::enqueue(const std::string& path) {
  queue_.push_back(path);
  if (threads_.empty())
    for (int i = 0; i < helpers_; ++i) threads_.emplace_back([this] { work(); });
  wake_.notify_one();
}

void PictureCache::prefetch(const std::string& path) {
  std::unique_lock lock(mutex_);
  Entry& e = entry(path, lock);
  if (e.state == Entry::State::Dropped) {
    e.state = Entry::State::Queued;
    enqueue(path);
  }
  // Counts as a use, so the budget keeps it until the scene that wants it is built.
  e.last_use = ++clock_;
}

PictureCache::Info PictureCache::info(const std::string& path) {
  std::unique_lock lock(mutex_);
  Entry& e = entry(path, lock);
  e.last_use = ++clock_;
  const bool failed = e.state == Entry::State::Failed;
  return {!failed, e.w, e.h, failed ? e.reason : std::string(), e.generation};
}

std::shared_ptr<const Picture> PictureCache::get(const std::string& path) {
  std::unique_lock lock(mutex_);
  auto it = entries_.find(path);
  // A known path is used without looking at the disk; changes to the file are noticed through
  // info() and prefetch().
  Entry& e = it != entries_.end() ? *it->second : entry(path, lock);
  for (;;) {
    switch (e.state) {
      case Entry::State::Ready: e.last_use = ++clock_; return e.picture;
      case Entry::State::Failed: return nullptr;
      case Entry::State::Queued:
      case Entry::State::Dropped: decode(path, e, lock); break;  // sooner than waiting for a helper
      // done_ is signalled for every finished decode, not just this one, so the loop looks at the
      // state again.
      case Entry::State::Decoding: done_.wait(lock); break;
    }
  }
}

// Enters and leaves with the lock held. Marking the entry Decoding before the lock opens keeps
// other threads from starting the same work.
void PictureCache::decode(const std::string& path, Entry& e, std::unique_lock<std::mutex>& lock) {
  e.state = Entry::State::Decoding;
  const std::uint64_t generation = e.generation;
  lock.unlock();
  std::string reason;
  auto picture = load_picture(path, reason);
  lock.lock();
  // If the file was read anew meanwhile, the generation differs and this result is thrown away.
  // Waiters are woken even so, to see the new state.
  if (e.generation == generation && e.state == Entry::State::Decoding) {
    ++decodes_;
    if (picture) {
      e.state = Entry::State::Ready;
      e.w = picture->w;
      e.h = picture->h;
      bytes_ += picture->bytes();
      e.picture = std::move(picture);
      e.last_use = ++clock_;
      trim();
    } else {
      e.state = Entry::State::Failed;
      e.reason = reason;
    }
  }
  done_.notify_all();
}

void PictureCache::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    const std::string path = std::move(queue_.front());
    queue_.pop_front();
    const auto it = entries_.find(path);
    // A path can be queued twice, or get() may have taken it already; such leftovers are passed
    // over.
    if (it != entries_.end() && it->second->state == Entry::State::Queued) decode(path, *it->second, lock);
  }
}

void PictureCache::trim() {
  while (bytes_ > budget_) {
    // The least recently used picture that no runtime holds any more.
    Entry* oldest = nullptr;
    for (auto& [path, e] : entries_)
      if (e->state == Entry::State::Ready && e->picture.use_count() == 1 && (!oldest || e->last_use < oldest->last_use))
        oldest = e.get();
    if (!oldest) return;
    bytes_ -= oldest->picture->bytes();
    oldest->picture.reset();
    oldest->state = Entry::State::Dropped;
  }
}

std::uint64_t PictureCache::decodes() const {
  std::lock_guard lock(mutex_);
  return decodes_;
}

std::size_t PictureCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace engine::render
