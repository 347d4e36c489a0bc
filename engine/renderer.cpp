/*
 * Connects the display tree to a drawing backend. build_draw_list() walks the tree into the main
 * list, rasterize() draws that list and present() shows it, so they must be called in this order.
 * During the walk the list builder asks Impl, through the DrawSources interface, for pictures,
 * filtered pictures, texts and glyph pages. Impl holds on to each picture it hands out and counts
 * frames to drop those no longer used. capture() follows the same path with a second list, so it
 * leaves the main one as it was.
 */
#include "engine/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>
#include <unordered_map>

#include "engine/render/backend.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/filters.hpp"
#include "engine/render/picture_cache.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/runtime.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Pictures this renderer has not drawn for this many frames are let go (the process's cache may keep them).
constexpr std::uint64_t kUnusedFrames = 300;

bool is_jpeg(const fs::path& file) {
  std::string ext = file.extension().string();
  // The characters pass as unsigned char because std::tolower is undefined for negative values,
  // which bytes of a non-ASCII extension can be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return ext == ".jpg" || ext == ".jpeg";
}

// Writes a picture as every file is written (see write_file_atomic), so a failed or interrupted write
// leaves no half picture. It stays readable by the user's other programs, as a saved picture is.
bool write_picture(SDL_Surface* surface, const fs::path& file) {
  return write_file_atomic(file, [&](const fs::path& temp) {
    // The format comes from the final name, not from the temporary one the data is written to.
    const int rc = is_jpeg(file) ? IMG_SaveJPG(surface, temp.c_str(), 90) : IMG_SavePNG(surface, temp.c_str());
    std::error_code ec;
    // Errors end up in ec and are ignored: a picture whose permissions cannot be set still counts
    // as written.
    fs::permissions(temp,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    return rc == 0;
  });
}

const char* dir_name(Dir dir) { return dir == Dir::Resource ? "resources" : dir == Dir::Documents ? "documents" : "temporary files"; }

}  // namespace

struct Renderer::Impl final : render::DrawSources {
  const Screen& screen;
  const Files& files;
  std::function<void(const std::string&)> log;
  int pw = 0, ph = 0;  // device screen pixels
  std::unique_ptr<render::Backend> backend;
  render::PictureCache& cache = render::PictureCache::shared();
  render::TextCache texts;
  render::FilteredPictures filtered_pictures;
  render::DrawList main, shot;

  // The pictures this renderer draws, held so the process's cache cannot let them go meanwhile.
  struct Held {
    std::shared_ptr<const render::Picture> picture;  // null: it failed
    // generation is the cache's version of the file when it was fetched, and used is the frame in
    // which it was last asked for.
    std::uint64_t generation = 0, used = 0;
  };
  std::unordered_map<std::string, Held> pictures;
  std::set<std::string> warned;
  std::uint64_t frame = 0;

  Impl(const RuntimeConfig& config, const Screen& s, const Files& f, std::function<void(const std::string&)> l)
      : screen(s), files(f), log(std::move(l)), texts(f, [this](const std::string& line) { warn(line); }) {
    pw = screen.pixelWidth > 0 ? screen.pixelWidth : config.screenWidth;
    ph = screen.pixelHeight > 0 ? screen.pixelHeight : config.screenHeight;
    backend = render::make_backend({config.headless, config.windowTitle, pw, ph});
  }

  void warn(const std::string& line) {
    if (log) log(line);
  }
  void warn_once(const std::string& key, const std::string& line) {
    if (warned.insert(key).second) warn(line);
  }
  void picture_failed(const std::string& path, const render::PictureCache::Info& info) {
    // The generation is part of the key, so a file that is replaced and fails again gets a new
    // warning.
    warn_once(path + "#" + std::to_string(info.generation), "RENDERER: cannot use picture " + path + " (" + info.reason + ")");
  }

  const render::Picture* picture(const std::string& file) override {
    const auto it = pictures.find(file);
    // A failed picture is held as null and answered from here as well, so it is not requested
    // again each frame.
    if (it != pictures.end()) {
      it->second.used = frame;
      return it->second.picture.get();
    }
    Held& held = pictures[file];
    held.used = frame;
    held.picture = cache.get(file);  // waits only for a picture still being decoded
    const render::PictureCache::Info info = cache.info(file);
    held.generation = info.generation;
    if (!held.picture) picture_failed(file, info);
    return held.picture.get();
  }

  const render::Picture* filtered(const render::Picture& source, const FillFilter& filter,
                                  double pixel_ratio) override {
    return filtered_pictures.get(source, filter, pixel_ratio);
  }

  const render::Picture* text(const Text& t) override { return texts.picture(t, screen.scale); }
  const render::BitmapFont& bitmap_font(const std::string& name) override { return texts.bitmap_font(name); }

  Affine pixel_transform() const {
    // Maps the visible area's top left corner to pixel (0, 0). With scale 2 and realOriginX -20
    // the offset is 40, so content x 0 lands on pixel 40.
    const double s = screen.scale;
    return {s, 0, 0, s, -screen.realOriginX * s, -screen.realOriginY * s};
  }

  void let_go_of_unused() {
    filtered_pictures.let_go_of_unused(kUnusedFrames);
    // The count advances once per built list, and held pictures are swept on every 60th. One last
    // used in frame 100 survives the sweep at 360 (260 frames unused) and goes at 420 (320
    // frames).
    if (++frame % 60 != 0) return;
    for (auto it = pictures.begin(); it != pictures.end();) {
      if (frame - it->second.used > kUnusedFrames)
        it = pictures.erase(it);
      else
        ++it;
    }
  }
};

Renderer::Renderer(const RuntimeConfig& config, const Screen& screen, const Files& files,
                   std::function<void(const std::string&)> log)
    : impl_(std::make_unique<Impl>(config, screen, files, std::move(log))) {}

Renderer::~Renderer() = default;

bool Renderer::has_window() const { return impl_->backend->window() != nullptr; }
SDL_Window* Renderer::window() const { return impl_->backend->window(); }

void Renderer::build_draw_list(const DisplayObject& root) {
  Impl& m = *impl_;
  render::build_draw_list(m.main, root, m.pixel_transform(), m.pw, m.ph, m.screen.scale, m);
  // Cleaning up follows the build because the build marks what is in use: a picture in the new
  // list is one frame old here and cannot be swept.
  m.texts.evict();
  m.let_go_of_unused();
}

void Renderer::rasterize() { impl_->backend->draw(impl_->main); }

void Renderer::present() { impl_->backend->present(); }

bool Renderer::save(const std::filesystem::path& file) {
  // The surface is the caller's to free, on success and on failure of the write.
  SDL_Surface* s = impl_->backend->read_screen();
  if (!s) return false;
  const bool ok = write_picture(s, file);
  SDL_FreeSurface(s);
  return ok;
}

bool Renderer::capture(const DisplayObject& object, const std::filesystem::path& file) {
  Impl& m = *impl_;
  const Affine pixels = m.pixel_transform();
  const Bounds b = object.contentBounds();
  // The transform only scales by a positive factor and shifts, so the two corners stay top left
  // and bottom right.
  const Point p0 = pixels.apply(b.xMin, b.yMin), p1 = pixels.apply(b.xMax, b.yMax);
  // Only what lies on the screen: hidden pages and the wings of a wide background stay out.
  const auto on_screen = [](double v, int side) { return v > 0 ? static_cast<int>(std::min(v, double(side))) : 0; };
  const int x0 = on_screen(std::floor(p0.x), m.pw), y0 = on_screen(std::floor(p0.y), m.ph);
  // Rounding outwards keeps partly covered edge pixels: from 10.2 to 20.7 the crop starts at 10
  // and is 11 wide. An empty or off-screen object still yields one pixel, so the surface never has
  // a zero side.
  const int w = std::max(on_screen(std::ceil(p1.x), m.pw) - x0, 1);
  const int h = std::max(on_screen(std::ceil(p1.y), m.ph) - y0, 1);
  // Placed as on the screen (its ancestors' transforms), shown as itself (their alpha and visibility aside).
  const Group* parent = object.parent();
  // The shift by (-x0, -y0) brings the crop's corner to the picture's origin. An object without a
  // parent uses the identity in place of an ancestor transform.
  const Affine root = Affine::translate(-x0, -y0) * pixels * (parent ? parent->content_transform() : Affine{});
  render::build_draw_list(m.shot, object, root, w, h, m.screen.scale, m);
  SDL_Surface* s = m.backend->draw_picture(m.shot, w, h);  // transparent where nothing is drawn
  const bool ok = s && write_picture(s, file);
  if (s) SDL_FreeSurface(s);
  return ok;
}

bool Renderer::image_size(const std::string& file, Dir dir, int& w, int& h) {
  Impl& m = *impl_;
  // On each false return w and h are left untouched. A name that gives no path fails silently; a
  // file that cannot be used is also reported.
  const auto path = m.files.path(file, dir);
  if (!path) return false;
  const std::string key = path->string();
  // Asked for before looking at the held picture, because the generations are compared. Dropping
  // an outdated one makes the next picture() call fetch the new version.
  const render::PictureCache::Info info = m.cache.info(key);
  // A file written since this renderer drew it (a fresh download) is drawn anew.
  if (const auto it = m.pictures.find(key); it != m.pictures.end() && it->second.generation != info.generation)
    m.pictures.erase(it);
  if (!info.ok) {
    m.picture_failed(key, info);
    return false;
  }
  w = info.w;
  h = info.h;
  return true;
}

void Renderer::report_missing(const std::string& image, Dir dir) {
  // The folder is part of the key, so a name missing from two folders is reported for each.
  impl_->warn_once("missing " + image + dir_name(dir),
                   std::string("RENDERER: no picture ") + image + " in the " + dir_name(dir));
}

// TTF texts need the scale because they are measured from rendered pixels; bitmap texts are
// computed in content units directly.
void Renderer::measure(Text& text) { impl_->texts.measure(text, impl_->screen.scale); }
void Renderer::measure(BitmapText& text) { impl_->texts.measure(text); }

std::size_t Renderer::draw_list_size() const { return impl_->main.items; }

void Renderer::set_threads(int threads) { impl_->backend->set_threads(threads); }
void Renderer::redraw_all() { impl_->backend->redraw_all(); }

}  // namespace engine
