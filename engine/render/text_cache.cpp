/*
 * Turns text objects into pictures and sizes, and keeps them until the text changes or goes away.
 * Drawing and measuring a TTF text both go through entry(), which compares the text with what it
 * rendered last and renders again only on a difference, so measuring a text also prepares its
 * picture. Bitmap texts get no picture here: their size is added up from the glyph advances of a
 * JSON descriptor. Fonts and descriptors are looked up once and remembered, failures included.
 */
#include "engine/render/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "engine/json.hpp"
#include "engine/render/picture_cache.hpp"

namespace engine::render {

namespace fs = std::filesystem;

namespace {
// Texts without a font name use the system font.
constexpr const char* kSystemFont = "DejaVuSans.ttf";
}  // namespace

struct TextCache::Entry {
  std::weak_ptr<const DisplayObject> owner;  // the entry is stale once its text is gone
  std::string text, font;
  int pixel_size = 0, wrap_px = 0;
  TextAlign align = TextAlign::Left;
  std::unique_ptr<Picture> picture;
  int w = 0, h = 0;  // pixels; h is the font's line height for an empty text
  bool has_font = false;
};

TextCache::TextCache(const Files& files, std::function<void(const std::string&)> warn)
    : files_(files), warn_(std::move(warn)) {}

// SDL_ttf must still be running here, so the cache has to go before TTF_Quit. Fonts that failed
// are stored as null and skipped.
TextCache::~TextCache() {
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
}

void TextCache::warn_once(const std::string& key, const std::string& line) {
  if (warned_.insert(key).second && warn_) warn_(line);
}

TTF_Font* TextCache::font(const std::string& name, int pixel_size) {
  const std::string& wanted = name.empty() ? std::string(kSystemFont) : name;
  const auto key = std::make_pair(wanted, pixel_size);
  if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = nullptr;
  std::string reason = "no such file under fonts/";
  // The name as given, or without its extension as the scripts often write it.
  for (const char* ext : {"", ".ttf", ".otf"}) {
    const auto path = files_.path("fonts/" + wanted + ext, Dir::Resource);
    std::error_code ec;
    if (path && fs::is_regular_file(*path, ec)) {
      f = TTF_OpenFont(path->c_str(), pixel_size);
      if (f) break;
      reason = path->string() + ": " + TTF_GetError();
    }
  }
  // The key leaves out the pixel size, so a font missing at five sizes is reported once.
  if (!f) warn_once("font " + wanted, "RENDERER: cannot use font " + wanted + " (" + reason + ")");
  // A null is stored too: a font that failed is not searched for again at this size, even if its
  // file turns up later.
  fonts_[key] = f;
  return f;
}

TextCache::Entry& TextCache::entry(const Text& t, double scale) {
  auto it = texts_.find(&t);
  if (it == texts_.end()) {
    // Evicting comes before the insertion, so it cannot remove the new entry or invalidate its
    // iterator. If 200 of 256 texts survive, the next sweep waits for 400.
    if (texts_.size() >= evict_at_) {
      evict();
      evict_at_ = std::max(kFirstEviction, 2 * texts_.size());
    }
    it = texts_.emplace(&t, std::make_unique<Entry>()).first;
  }
  Entry& e = *it->second;
  const int px = std::max(1, static_cast<int>(std::lround(t.fontSize() * scale)));
  // 0 means no wrapping, so a positive width that rounds to 0 is raised to 1 pixel; otherwise a
  // very narrow text would stop wrapping.
  const int wrap = t.wrapWidth() > 0 ? std::max(1, static_cast<int>(std::lround(t.wrapWidth() * scale))) : 0;
  // A new text can be allocated at the address of one that is gone. The weak pointer tells them
  // apart where the map's key cannot.
  const bool same_owner = !e.owner.expired() && e.owner.lock().get() == &t;
  if (same_owner && e.pixel_size == px && e.wrap_px == wrap && e.align == t.align() && e.text == t.text() &&
      e.font == t.font())
    return e;
  // Destroys the old picture, so a pointer that picture() returned earlier for this text is no
  // longer valid once the text has changed.
  e = Entry{};
  e.owner = t.weak_from_this();
  e.text = t.text();
  e.font = t.font();
  e.pixel_size = px;
  e.wrap_px = wrap;
  e.align = t.align();
  TTF_Font* f = font(t.font(), px);
  e.has_font = f != nullptr;
  if (!f) return e;
  // Set before the check for empty text, so that an empty text still measures one line high.
  e.h = TTF_FontLineSkip(f);
  if (t.text().empty()) return e;
  // Alignment is a state of the font, which texts of the same name and size share, so it is set
  // before each rendering.
  TTF_SetFontWrappedAlign(f, t.align() == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                             : t.align() == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_LEFT);
  // White glyphs, tinted by the fill colour when drawn. A wrap length of 0 breaks at new lines only.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, t.text().c_str(), SDL_Color{255, 255, 255, 255},
                                                  static_cast<Uint32>(wrap));
  // The picture is built from 32-bit pixels, hence the fixed format; pitch counts bytes, and
  // dividing by 4 gives pixels per row. If rendering or converting fails, the entry keeps a null
  // picture and the height of one line.
  SDL_Surface* argb = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (argb) {
    e.picture = std::make_unique<Picture>(
        make_picture(static_cast<const std::uint32_t*>(argb->pixels), argb->w, argb->h, argb->pitch / 4));
    e.w = argb->w;
    e.h = argb->h;
    SDL_FreeSurface(argb);
  }
  if (s) SDL_FreeSurface(s);
  return e;
}

const Picture* TextCache::picture(const Text& text, double scale) { return entry(text, scale).picture.get(); }

void TextCache::measure(Text& text, double scale) {
  const Entry& e = entry(text, scale);
  if (!e.has_font) {
    text.width = text.wrapWidth() > 0 ? text.wrapWidth() : 0;
    text.height = text.fontSize();
    return;
  }
  // A wrapped text keeps its full wrap width however short its lines are. Otherwise pixels are
  // turned back into content units: 90 pixels at scale 1.5 give 60.
  text.width = text.wrapWidth() > 0 ? text.wrapWidth() : e.w / scale;
  text.height = e.h / scale;
}

void TextCache::measure(BitmapText& text) {
  const BitmapFont& bf = bitmap_font(text.font());
  if (!bf.ok) {
    text.width = 0;
    text.height = text.fontSize();
    return;
  }
  // ok is set only after the size was found to be positive, so this cannot divide by zero. A text
  // of size 24 on a page of size 48 gives 0.5, and an advance of 20 then counts as 10.
  const double k = text.fontSize() / bf.size;
  double widest = 0, line = 0;
  int lines = 1;
  for (std::size_t i = 0; i < text.text().size();) {
    const std::uint32_t cp = next_codepoint(text.text(), i);
    if (cp == '\n') {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
      continue;
    }
    if (const auto g = bf.glyphs.find(cp); g != bf.glyphs.end()) line += g->second.xadvance * k;
  }
  text.width = std::max(widest, line);
  text.height = lines * bf.lineHeight * k;
}

const BitmapFont& TextCache::bitmap_font(const std::string& name) {
  if (const auto it = bitmap_fonts_.find(name); it != bitmap_fonts_.end()) return it->second;
  // Inserted before anything is read, so a page that fails is found by the next call and not read
  // again. References into the map stay valid when it grows.
  BitmapFont& bf = bitmap_fonts_[name];
  const std::string descriptor = "fonts/" + name + ".json";
  const auto fail = [&](const std::string& reason) -> const BitmapFont& {
    warn_once("glyphs " + name, "RENDERER: cannot use glyph page " + descriptor + " (" + reason + ")");
    return bf;
  };
  const auto text = files_.read(descriptor, Dir::Resource);
  if (!text) return fail("cannot be read");
  const auto doc = json_decode(*text);
  if (!doc || !doc->isObject()) return fail("not a JSON object");
  const auto number = [](const Value& v, double fallback) { return to_number(v).value_or(fallback); };
  bf.size = number((*doc)["size"], 0);
  bf.lineHeight = number((*doc)["lineHeight"], bf.size);
  const std::string page = (*doc)["page"].isString() ? (*doc)["page"].asString() : name + ".png";
  const auto page_path = files_.path("fonts/" + page, Dir::Resource);
  const Value& chars = (*doc)["chars"];
  if (!(bf.size > 0)) return fail("no size");
  if (!page_path) return fail("bad page name " + page);
  if (!chars.isObject()) return fail("no chars");
  bf.page = page_path->string();
  for (const auto& key : chars.getMemberNames()) {
    const auto cp = parse_number(key);
    const Value& c = chars[key];
    // Keys are code points written as numbers, such as "65" for A; other members are skipped.
    if (!cp || *cp < 0 || !c.isObject()) continue;
    const auto field = [&](const char* f) { return static_cast<int>(number(c[f], 0)); };
    bf.glyphs[static_cast<std::uint32_t>(*cp)] = {field("x"),       field("y"),       field("w"),       field("h"),
                                                  field("xoffset"), field("yoffset"), field("xadvance")};
  }
  const PictureCache::Info page_info = PictureCache::shared().info(bf.page);
  // The glyphs are already filled in when the page picture fails, so users must go by ok and not
  // by whether glyphs were found.
  bf.ok = page_info.ok;
  if (!bf.ok) return fail(bf.page + ": " + page_info.reason);
  return bf;
}

void TextCache::evict() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    // A text stays only while it exists and is_live() holds; one that is merely still referenced
    // somewhere loses its picture and gets a new one when asked for.
    const auto owner = it->second->owner.lock();
    if (owner && owner.get() == it->first && owner->is_live()) {
      ++it;
      continue;
    }
    it = texts_.erase(it);
  }
}

}  // namespace engine::render
