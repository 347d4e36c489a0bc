#include "engine/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/json.hpp"
#include "engine/particles.hpp"
#include "engine/raster.hpp"
#include "engine/runtime.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_ARGB8888;
// Texts without a font name use the system font.
constexpr const char* kSystemFont = "DejaVuSans.ttf";
constexpr SDL_FPoint kNoUv[4] = {};

// A picture as the backend draws it: a GPU texture, or ARGB pixels for the software rasteriser.
struct Tex {
  SDL_Texture* gpu = nullptr;
  SDL_Texture* gpu_premultiplied = nullptr;  // made on first use by "multiply" and "screen"
  SDL_Surface* cpu = nullptr;
  int w = 0, h = 0;
  bool ok() const { return gpu || cpu; }
  void release() {
    if (gpu) SDL_DestroyTexture(gpu);
    if (gpu_premultiplied) SDL_DestroyTexture(gpu_premultiplied);
    if (cpu) SDL_FreeSurface(cpu);
    *this = Tex{};
  }
};

struct TextureEntry {
  Tex tex;
  fs::file_time_type stamp{};
  bool failed = false;
};

struct Clip {
  SDL_Rect rect{0, 0, 0, 0};
  bool on = false;
  bool operator==(const Clip& o) const {
    return on == o.on &&
           (!on || (rect.x == o.rect.x && rect.y == o.rect.y && rect.w == o.rect.w && rect.h == o.rect.h));
  }
};

// One batch of triangles: consecutive pieces with the same picture, blend and clip share one.
struct Command {
  const Tex* tex;
  BlendMode mode;
  bool premultiplied;  // GPU only: the picture's premultiplied twin and premultiplied vertex colours
  Clip clip;
  int first_vertex, vertex_count, first_index, index_count;
};

struct DrawList {
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<Command> commands;
  std::size_t items = 0;
  int target_w = 0, target_h = 0;
  void clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
    items = 0;
  }
};

struct Glyph {
  int x = 0, y = 0, w = 0, h = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

struct BitmapFont {
  bool ok = false;
  double size = 64, lineHeight = 64;
  std::string page;  // full path of the glyph page
  std::unordered_map<std::uint32_t, Glyph> glyphs;
};

struct TextEntry {
  std::weak_ptr<const DisplayObject> owner;  // the entry is stale once its text is gone
  std::string text, font;
  int pixel_size = 0, wrap_px = 0;
  TextAlign align = TextAlign::Left;
  Tex tex;
  int w = 0, h = 0;  // pixels; h is the font's line height for an empty text
  bool has_font = false;
};

// Decodes one UTF-8 code point at text[i] and moves i past it; bad bytes come out as U+FFFD.
std::uint32_t next_codepoint(std::string_view text, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  int extra = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c >> 5) == 0x6) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c >> 4) == 0xE) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c >> 3) == 0x1E) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const std::size_t at = i + static_cast<std::size_t>(k);
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

SDL_Color to_sdl(const Color& c, double alpha, bool premultiply) {
  const double a = std::clamp(c.a * alpha, 0.0, 1.0);
  const double k = premultiply ? a : 1.0;
  const auto u8 = [](double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  return {u8(c.r * k), u8(c.g * k), u8(c.b * k), u8(a)};
}

bool is_jpeg(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return ext == ".jpg" || ext == ".jpeg";
}

// Writes a picture as every file is written (see write_file_atomic), so a failed or interrupted write
// leaves no half picture. It stays readable by the user's other programs, as a saved picture is.
bool write_picture(SDL_Surface* surface, const fs::path& file) {
  return write_file_atomic(file, [&](const fs::path& temp) {
    const int rc = is_jpeg(file) ? IMG_SaveJPG(surface, temp.c_str(), 90) : IMG_SavePNG(surface, temp.c_str());
    std::error_code ec;
    fs::permissions(temp,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    return rc == 0;
  });
}

SDL_Surface* new_picture(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kPixelFormat); }

raster::Image image_of(SDL_Surface* s) {
  return {static_cast<std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4};
}

// Colour channels multiplied by alpha: the rasteriser's textures, and the GPU's premultiplied blends.
void premultiply(SDL_Surface* s) {
  raster::Image img = image_of(s);
  raster::premultiply(img);
}

}  // namespace

struct Renderer::Impl {
  const RuntimeConfig& config;
  const Screen& screen;
  const Files& files;

  // Two backends. Software (headless, or a window without a GPU renderer): our rasteriser draws into
  // `frame`, which a window shows through a streaming texture. GPU: SDL_RenderGeometry into `target`,
  // which is scaled to fit the window when presented.
  bool cpu = true;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;     // window runs only
  SDL_Surface* frame = nullptr;    // software: the device screen
  SDL_Texture* target = nullptr;   // GPU: the device screen; software window: its streaming copy
  int pw = 0, ph = 0;              // device screen pixels
  SDL_BlendMode screen_blend = SDL_BLENDMODE_ADD;
  bool exact_screen = true;  // the backend does "screen" itself (else it falls back to "add")

  DrawList main, shot;
  DrawList* list = &main;  // the list being built
  std::unique_ptr<raster::Workers> workers;  // made on the first software frame

  std::unordered_map<std::string, TextureEntry> textures;  // by full path; nodes stay put, so Tex* are stable
  std::map<std::pair<std::string, int>, TTF_Font*> fonts;
  std::unordered_map<const DisplayObject*, TextEntry> texts;
  std::unordered_map<std::string, BitmapFont> bitmap_fonts;

  Impl(const RuntimeConfig& c, const Screen& s, const Files& f) : config(c), screen(s), files(f) {
    pw = screen.pixelWidth > 0 ? screen.pixelWidth : config.screenWidth;
    ph = screen.pixelHeight > 0 ? screen.pixelHeight : config.screenHeight;
    if (pw <= 0 || ph <= 0) throw std::invalid_argument("empty device screen");
    const bool ok = config.headless ? (frame = new_picture(pw, ph)) != nullptr : open_window();
    if (!ok) {
      const std::string error = SDL_GetError();
      release();
      throw std::runtime_error("cannot create the renderer: " + error);
    }
  }

  ~Impl() { release(); }

  bool open_window() {
    // The window starts at the device screen's size, shrunk to fit the desktop; resizing scales the picture.
    int ww = pw, wh = ph;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      const double fit = std::min({1.0, usable.w * 0.95 / pw, usable.h * 0.95 / ph});
      ww = std::max(1, static_cast<int>(pw * fit));
      wh = std::max(1, static_cast<int>(ph * fit));
    }
    window = SDL_CreateWindow(config.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                              SDL_WINDOW_RESIZABLE);
    if (!window) return false;
    sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (sdl) target = SDL_CreateTexture(sdl, kPixelFormat, SDL_TEXTUREACCESS_TARGET, pw, ph);
    if (target) {
      cpu = false;
      detect_screen_blend();
    } else {
      // No GPU renderer with render targets: draw in software and show the picture.
      if (sdl) SDL_DestroyRenderer(sdl);
      sdl = SDL_CreateRenderer(window, -1, 0);
      if (!sdl) return false;
      frame = new_picture(pw, ph);
      target = SDL_CreateTexture(sdl, kPixelFormat, SDL_TEXTUREACCESS_STREAMING, pw, ph);
      if (!frame || !target) return false;
    }
    SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
    return true;
  }

  void detect_screen_blend() {
    // "screen" = src + dst * (1 - src), exact for a premultiplied source.
    const SDL_BlendMode custom =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    SDL_Texture* probe = SDL_CreateTexture(sdl, kPixelFormat, SDL_TEXTUREACCESS_STATIC, 1, 1);
    exact_screen = probe && SDL_SetTextureBlendMode(probe, custom) == 0 &&
                   SDL_SetRenderDrawBlendMode(sdl, custom) == 0;
    if (probe) SDL_DestroyTexture(probe);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    screen_blend = exact_screen ? custom : SDL_BLENDMODE_ADD;
  }

  void release() {
    for (auto& [key, e] : textures) e.tex.release();
    textures.clear();
    for (auto& [key, e] : texts) e.tex.release();
    texts.clear();
    for (auto& [key, font] : fonts)
      if (font) TTF_CloseFont(font);
    fonts.clear();
    if (target) SDL_DestroyTexture(target);
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
    if (frame) SDL_FreeSurface(frame);
    target = nullptr;
    sdl = nullptr;
    window = nullptr;
    frame = nullptr;
  }

  // -------------------------------------------------------------------------------------------
  // Caches

  Tex make_tex(SDL_Surface* s) {
    Tex t;
    t.w = s->w;
    t.h = s->h;
    if (cpu) {
      t.cpu = SDL_ConvertSurfaceFormat(s, kPixelFormat, 0);
      if (t.cpu) premultiply(t.cpu);
    } else {
      t.gpu = SDL_CreateTextureFromSurface(sdl, s);
      if (t.gpu) SDL_SetTextureScaleMode(t.gpu, SDL_ScaleModeLinear);
    }
    return t;
  }

  TextureEntry& load_texture(const std::string& path, TextureEntry& e) {
    e.tex.release();
    std::error_code ec;
    e.stamp = fs::last_write_time(path, ec);
    if (SDL_Surface* s = IMG_Load(path.c_str())) {
      e.tex = make_tex(s);
      SDL_FreeSurface(s);
    }
    e.failed = !e.tex.ok();
    return e;
  }

  // The texture of a picture file (full path); a file that failed once is not tried again while drawing.
  TextureEntry& texture(const std::string& path) {
    const auto it = textures.find(path);
    if (it != textures.end()) return it->second;
    return load_texture(path, textures[path]);
  }

  // The premultiplied twin of a picture file's GPU texture.
  void make_premultiplied(const std::string& path, Tex& t) {
    if (t.gpu_premultiplied || !t.gpu) return;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, kPixelFormat, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!s) return;
    premultiply(s);
    t.gpu_premultiplied = SDL_CreateTextureFromSurface(sdl, s);
    if (t.gpu_premultiplied) SDL_SetTextureScaleMode(t.gpu_premultiplied, SDL_ScaleModeLinear);
    SDL_FreeSurface(s);
  }

  TTF_Font* font(const std::string& name, int pixel_size) {
    const std::string& wanted = name.empty() ? std::string(kSystemFont) : name;
    const auto key = std::make_pair(wanted, pixel_size);
    if (const auto it = fonts.find(key); it != fonts.end()) return it->second;
    TTF_Font* f = nullptr;
    // The name as given, or without its extension as the scripts often write it.
    for (const char* ext : {"", ".ttf", ".otf"}) {
      const auto path = files.path("fonts/" + wanted + ext, Dir::Resource);
      std::error_code ec;
      if (path && fs::is_regular_file(*path, ec)) {
        f = TTF_OpenFont(path->c_str(), pixel_size);
        if (f) break;
      }
    }
    fonts[key] = f;
    return f;
  }

  const BitmapFont& bitmap_font(const std::string& name) {
    if (const auto it = bitmap_fonts.find(name); it != bitmap_fonts.end()) return it->second;
    BitmapFont& bf = bitmap_fonts[name];
    const auto text = files.read("fonts/" + name + ".json", Dir::Resource);
    const auto doc = text ? json_decode(*text) : std::nullopt;
    if (!doc || !doc->isObject()) return bf;
    const auto number = [](const Value& v, double fallback) { return to_number(v).value_or(fallback); };
    bf.size = number((*doc)["size"], 0);
    bf.lineHeight = number((*doc)["lineHeight"], bf.size);
    const std::string page = (*doc)["page"].isString() ? (*doc)["page"].asString() : name + ".png";
    const auto page_path = files.path("fonts/" + page, Dir::Resource);
    const Value& chars = (*doc)["chars"];
    if (!(bf.size > 0) || !page_path || !chars.isObject()) return bf;
    bf.page = page_path->string();
    for (const auto& key : chars.getMemberNames()) {
      const auto cp = parse_number(key);
      const Value& c = chars[key];
      if (!cp || *cp < 0 || !c.isObject()) continue;
      const auto field = [&](const char* f) { return static_cast<int>(number(c[f], 0)); };
      bf.glyphs[static_cast<std::uint32_t>(*cp)] = {field("x"),       field("y"),       field("w"),       field("h"),
                                                    field("xoffset"), field("yoffset"), field("xadvance")};
    }
    bf.ok = !texture(bf.page).failed;
    return bf;
  }

  // The picture of a text at the current scale, made again whenever what it shows changed.
  TextEntry& text_entry(const Text& t) {
    TextEntry& e = texts[&t];
    const int px = std::max(1, static_cast<int>(std::lround(t.fontSize() * screen.scale)));
    const int wrap = t.wrapWidth() > 0 ? std::max(1, static_cast<int>(std::lround(t.wrapWidth() * screen.scale))) : 0;
    const bool same_owner = !e.owner.expired() && e.owner.lock().get() == &t;
    if (same_owner && e.pixel_size == px && e.wrap_px == wrap && e.align == t.align() && e.text == t.text() &&
        e.font == t.font())
      return e;
    e.tex.release();
    e = TextEntry{};
    e.owner = t.weak_from_this();
    e.text = t.text();
    e.font = t.font();
    e.pixel_size = px;
    e.wrap_px = wrap;
    e.align = t.align();
    TTF_Font* f = font(t.font(), px);
    e.has_font = f != nullptr;
    if (!f) return e;
    e.h = TTF_FontLineSkip(f);
    if (t.text().empty()) return e;
    TTF_SetFontWrappedAlign(f, t.align() == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                               : t.align() == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                             : TTF_WRAPPED_ALIGN_LEFT);
    // White glyphs, tinted by the fill colour when drawn. A wrap length of 0 breaks at new lines only.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, t.text().c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(wrap));
    if (!s) return e;
    e.tex = make_tex(s);
    e.w = s->w;
    e.h = s->h;
    SDL_FreeSurface(s);
    return e;
  }

  void evict_texts() {
    for (auto it = texts.begin(); it != texts.end();) {
      const auto owner = it->second.owner.lock();
      if (owner && owner.get() == it->first && owner->is_live()) {
        ++it;
        continue;
      }
      it->second.tex.release();
      it = texts.erase(it);
    }
  }

  // -------------------------------------------------------------------------------------------
  // Building the draw list

  Affine pixel_transform() const {
    const double s = screen.scale;
    return {s, 0, 0, s, -screen.realOriginX * s, -screen.realOriginY * s};
  }

  // How a piece in `mode` is drawn: the software rasteriser does every mode itself. The GPU does
  // "multiply" and "screen" exactly with premultiplied colours; without them (texts) "multiply" falls
  // back to "normal" and "screen" to "add", as it does where the GPU lacks custom blends.
  struct Way {
    BlendMode mode;
    bool premultiplied;
  };
  Way way(BlendMode mode, bool can_premultiply) const {
    if (cpu || mode == BlendMode::Normal || mode == BlendMode::Add) return {mode, false};
    if (mode == BlendMode::Multiply) return can_premultiply ? Way{mode, true} : Way{BlendMode::Normal, false};
    return can_premultiply && exact_screen ? Way{mode, true} : Way{BlendMode::Add, false};
  }

  Command& command(const Tex* tex, Way w, const Clip& clip) {
    auto& cmds = list->commands;
    if (!cmds.empty()) {
      Command& last = cmds.back();
      if (last.tex == tex && last.mode == w.mode && last.premultiplied == w.premultiplied && last.clip == clip)
        return last;
    }
    cmds.push_back({tex, w.mode, w.premultiplied, clip, static_cast<int>(list->vertices.size()), 0,
                    static_cast<int>(list->indices.size()), 0});
    return cmds.back();
  }

  int vertex(Command& c, const Affine& t, double lx, double ly, SDL_Color color, float u = 0, float v = 0) {
    const Point p = t.apply(lx, ly);
    list->vertices.push_back({{static_cast<float>(p.x), static_cast<float>(p.y)}, color, {u, v}});
    return c.vertex_count++;
  }

  void triangle(Command& c, int a, int b, int d) {
    list->indices.push_back(a);
    list->indices.push_back(b);
    list->indices.push_back(d);
    c.index_count += 3;
  }

  // Four corners in order around; uv only for textured commands.
  void quad4(Command& c, const Affine& t, const Point (&p)[4], SDL_Color color, const SDL_FPoint (&uv)[4]) {
    int k[4];
    for (int i = 0; i < 4; ++i) k[i] = vertex(c, t, p[i].x, p[i].y, color, uv[i].x, uv[i].y);
    triangle(c, k[0], k[1], k[2]);
    triangle(c, k[0], k[2], k[3]);
  }

  void quad(Command& c, const Affine& t, const Bounds& box, SDL_Color color, float u0 = 0, float v0 = 0,
            float u1 = 0, float v1 = 0) {
    const Point p[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    quad4(c, t, p, color, uv);
  }

  // A frame between two boxes (the stroke of a rectangle).
  void box_ring(Command& c, const Affine& t, const Bounds& outer, const Bounds& inner, SDL_Color color) {
    const double ox[4] = {outer.xMin, outer.xMax, outer.xMax, outer.xMin};
    const double oy[4] = {outer.yMin, outer.yMin, outer.yMax, outer.yMax};
    const double ix[4] = {inner.xMin, inner.xMax, inner.xMax, inner.xMin};
    const double iy[4] = {inner.yMin, inner.yMin, inner.yMax, inner.yMax};
    int o[4], in[4];
    for (int k = 0; k < 4; ++k) {
      o[k] = vertex(c, t, ox[k], oy[k], color);
      in[k] = vertex(c, t, ix[k], iy[k], color);
    }
    for (int k = 0; k < 4; ++k) {
      const int n = (k + 1) % 4;
      triangle(c, o[k], o[n], in[n]);
      triangle(c, o[k], in[n], in[k]);
    }
  }

  static int circle_segments(const Affine& t, double radius) {
    const double pixels = radius * std::sqrt(std::fabs(t.determinant()));
    const double segments = std::ceil(2 * M_PI * pixels / 6);  // clamped before the conversion to int
    return !(segments > 12) ? 12 : segments < 128 ? static_cast<int>(segments) : 128;
  }

  void disc(Command& c, const Affine& t, double cx, double cy, double r, int n, SDL_Color color) {
    const int centre = vertex(c, t, cx, cy, color);
    const int first = vertex(c, t, cx + r, cy, color);
    int prev = first;
    for (int k = 1; k < n; ++k) {
      const double a = 2 * M_PI * k / n;
      const int cur = vertex(c, t, cx + r * std::cos(a), cy + r * std::sin(a), color);
      triangle(c, centre, prev, cur);
      prev = cur;
    }
    triangle(c, centre, prev, first);
  }

  void ring(Command& c, const Affine& t, double r0, double r1, int n, SDL_Color color) {
    const int base_in = vertex(c, t, r0, 0, color), base_out = vertex(c, t, r1, 0, color);
    int pi = base_in, po = base_out;
    for (int k = 1; k <= n; ++k) {
      int ci = base_in, co = base_out;
      if (k < n) {
        const double a = 2 * M_PI * k / n, cs = std::cos(a), sn = std::sin(a);
        ci = vertex(c, t, r0 * cs, r0 * sn, color);
        co = vertex(c, t, r1 * cs, r1 * sn, color);
      }
      triangle(c, pi, po, co);
      triangle(c, pi, co, ci);
      pi = ci;
      po = co;
    }
  }

  // A picture file's texture with what its blend needs, or null when it cannot be drawn.
  const Tex* picture(const std::string& path, Way w) {
    TextureEntry& e = texture(path);
    if (!e.tex.ok()) return nullptr;
    if (w.premultiplied) {
      make_premultiplied(path, e.tex);
      if (!e.tex.gpu_premultiplied) return nullptr;
    }
    return &e.tex;
  }

  void draw_image(const ImageRect& img, const Affine& t, double alpha, const Clip& clip) {
    const Way w = way(img.blendMode, true);
    const Tex* tex = picture(img.file(), w);
    if (!tex) return;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (img.frame && tex->w > 0 && tex->h > 0) {
      const double k = img.pixel_ratio();
      u0 = static_cast<float>(img.frame->x * k / tex->w);
      v0 = static_cast<float>(img.frame->y * k / tex->h);
      u1 = static_cast<float>((img.frame->x + img.frame->w) * k / tex->w);
      v1 = static_cast<float>((img.frame->y + img.frame->h) * k / tex->h);
    }
    quad(command(tex, w, clip), t, img.local_box(), to_sdl(img.fill, alpha, w.premultiplied), u0, v0, u1, v1);
    ++list->items;
  }

  void draw_rect(const Rect& r, const Affine& t, double alpha, const Clip& clip) {
    const Bounds box = r.local_box();
    const Way w = way(r.blendMode, true);
    if (r.fill.a * alpha > 0) quad(command(nullptr, w, clip), t, box, to_sdl(r.fill, alpha, w.premultiplied));
    if (r.strokeWidth > 0 && r.stroke.a * alpha > 0) {
      const double h = r.strokeWidth / 2;
      const Bounds outer{box.xMin - h, box.yMin - h, box.xMax + h, box.yMax + h};
      const Bounds inner{box.xMin + h, box.yMin + h, box.xMax - h, box.yMax - h};
      Command& c = command(nullptr, w, clip);
      if (inner.xMin < inner.xMax && inner.yMin < inner.yMax)
        box_ring(c, t, outer, inner, to_sdl(r.stroke, alpha, w.premultiplied));
      else
        quad(c, t, outer, to_sdl(r.stroke, alpha, w.premultiplied));
    }
    ++list->items;
  }

  void draw_circle(const Circle& circle, const Affine& t, double alpha, const Clip& clip) {
    const Way w = way(circle.blendMode, true);
    const double r = circle.radius(), h = circle.strokeWidth / 2;
    const int n = circle_segments(t, r + h);
    if (circle.fill.a * alpha > 0 && r > 0)
      disc(command(nullptr, w, clip), t, 0, 0, r, n, to_sdl(circle.fill, alpha, w.premultiplied));
    if (h > 0 && circle.stroke.a * alpha > 0)
      ring(command(nullptr, w, clip), t, std::max(0.0, r - h), r + h, n, to_sdl(circle.stroke, alpha, w.premultiplied));
    ++list->items;
  }

  void draw_line(const Line& line, const Affine& t, double alpha, const Clip& clip) {
    const double h = line.strokeWidth / 2;
    if (!(h > 0) || line.stroke.a * alpha <= 0 || line.points.size() < 2) return;
    const Way w = way(line.blendMode, true);
    const SDL_Color color = to_sdl(line.stroke, alpha, w.premultiplied);
    Command& c = command(nullptr, w, clip);
    const auto& pts = line.points;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const double dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y, len = std::hypot(dx, dy);
      if (len == 0) continue;
      const double nx = -dy / len * h, ny = dx / len * h;
      const Point p[4] = {{pts[i].x + nx, pts[i].y + ny},
                          {pts[i + 1].x + nx, pts[i + 1].y + ny},
                          {pts[i + 1].x - nx, pts[i + 1].y - ny},
                          {pts[i].x - nx, pts[i].y - ny}};
      quad4(c, t, p, color, kNoUv);
    }
    // Round joints, so thick polylines (trails) have no notches at their bends.
    if (pts.size() > 2 && h * std::sqrt(std::fabs(t.determinant())) > 1) {
      const int n = std::min(16, circle_segments(t, h));
      for (std::size_t i = 1; i + 1 < pts.size(); ++i) disc(c, t, pts[i].x, pts[i].y, h, n, color);
    }
    ++list->items;
  }

  void draw_text(const Text& text, const Affine& t, double alpha, const Clip& clip) {
    const TextEntry& e = text_entry(text);
    if (!e.tex.ok()) return;
    const Bounds box = text.local_box();
    const double tw = e.w / screen.scale, th = e.h / screen.scale;
    const double k = text.align() == TextAlign::Center ? 0.5 : text.align() == TextAlign::Right ? 1 : 0;
    const double left = box.xMin + (box.width() - tw) * k;
    const Way w = way(text.blendMode, false);
    quad(command(&e.tex, w, clip), t, {left, box.yMin, left + tw, box.yMin + th}, to_sdl(text.fill, alpha, false), 0,
         0, 1, 1);
    ++list->items;
  }

  void draw_bitmap_text(const BitmapText& text, const Affine& t, double alpha, const Clip& clip) {
    const BitmapFont& bf = bitmap_font(text.font());
    if (!bf.ok) return;
    const Way w = way(text.blendMode, true);
    const Tex* page = picture(bf.page, w);
    if (!page || page->w <= 0 || page->h <= 0) return;
    const Bounds box = text.local_box();
    const double k = text.fontSize() / bf.size;
    const SDL_Color color = to_sdl(text.fill, alpha, w.premultiplied);
    Command& c = command(page, w, clip);
    const float pw_ = static_cast<float>(page->w), ph_ = static_cast<float>(page->h);
    double pen = 0, top = 0;
    for (std::size_t i = 0; i < text.text().size();) {
      const std::uint32_t cp = next_codepoint(text.text(), i);
      if (cp == '\n') {
        pen = 0;
        top += bf.lineHeight * k;
        continue;
      }
      const auto g = bf.glyphs.find(cp);
      if (g == bf.glyphs.end()) continue;
      const Glyph& gl = g->second;
      if (gl.w > 0 && gl.h > 0) {
        const double x0 = box.xMin + pen + gl.xoffset * k, y0 = box.yMin + top + gl.yoffset * k;
        quad(c, t, {x0, y0, x0 + gl.w * k, y0 + gl.h * k}, color, gl.x / pw_, gl.y / ph_, (gl.x + gl.w) / pw_,
             (gl.y + gl.h) / ph_);
      }
      pen += gl.xadvance * k;
    }
    ++list->items;
  }

  // Particles live in the emitter's parent frame: drawn with the parent's transform (`parent`), under
  // the emitter's alpha, each a picture centred on its position and tinted by its colour.
  void draw_emitter(const Emitter& emitter, const Affine& parent, double alpha, const Clip& clip) {
    for (std::size_t i = 0; i < emitter.batch_count(); ++i) {
      const ParticleBatch b = emitter.batch(i);
      const Bounds box{-b.width / 2, -b.height / 2, b.width / 2, b.height / 2};
      const Way w = way(b.blend, true);
      std::size_t cached = b.files.size();
      const Tex* tex = nullptr;
      for (const ParticleSprite& p : b.sprites) {
        if (!(p.alpha > 0) || p.scale == 0 || p.picture >= b.files.size()) continue;
        if (p.picture != cached) {  // particles of a batch mostly share a picture
          cached = p.picture;
          tex = b.files[cached].empty() ? nullptr : picture(b.files[cached], w);
        }
        if (!tex) continue;
        const Affine t = parent * Affine::translate(p.x, p.y) * Affine::rotate_degrees(p.rotation) *
                         Affine::scale(p.scale, p.scale);
        quad(command(tex, w, clip), t, box, to_sdl({p.r, p.g, p.b, 1}, alpha * p.alpha, w.premultiplied), 0, 0, 1,
             1);
      }
    }
    ++list->items;
  }

  // The clip of a container: its rectangle's pixel box, inside the clip it already is in.
  Clip clip_of(const Container& box, const Affine& t, const Clip& outer) const {
    const Bounds b = box.local_box();
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const Point& p : {t.apply(b.xMin, b.yMin), t.apply(b.xMax, b.yMin), t.apply(b.xMax, b.yMax),
                           t.apply(b.xMin, b.yMax)}) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    const SDL_Rect limit = outer.on ? outer.rect : SDL_Rect{0, 0, list->target_w, list->target_h};
    // Kept within the outer clip before the conversion to int, which far-off edges would overflow.
    const auto edge = [](double v, int lo, int hi) {
      return !(v > lo) ? lo : !(v < hi) ? hi : static_cast<int>(std::lround(v));
    };
    const int l = edge(x0, limit.x, limit.x + limit.w), r = edge(x1, limit.x, limit.x + limit.w);
    const int tp = edge(y0, limit.y, limit.y + limit.h), bt = edge(y1, limit.y, limit.y + limit.h);
    return {{l, tp, std::max(0, r - l), std::max(0, bt - tp)}, true};
  }

  void visit(const DisplayObject& o, const Affine& parent, double parent_alpha, const Clip& clip) {
    if (!o.isVisible || !o.is_live()) return;
    const double alpha = parent_alpha * std::min(1.0, o.alpha);
    if (!(alpha > 0)) return;
    const Affine t = parent * o.local_transform();
    if (const auto* group = dynamic_cast<const Group*>(&o)) {
      Clip inner = clip;
      if (const auto* container = dynamic_cast<const Container*>(group)) {
        inner = clip_of(*container, t, clip);
        if (inner.rect.w <= 0 || inner.rect.h <= 0) return;
      }
      for (const auto& child : group->children()) visit(*child, t, alpha, inner);
    } else if (const auto* img = dynamic_cast<const ImageRect*>(&o)) {
      draw_image(*img, t, alpha, clip);
    } else if (const auto* rect = dynamic_cast<const Rect*>(&o)) {
      draw_rect(*rect, t, alpha, clip);
    } else if (const auto* circle = dynamic_cast<const Circle*>(&o)) {
      draw_circle(*circle, t, alpha, clip);
    } else if (const auto* line = dynamic_cast<const Line*>(&o)) {
      draw_line(*line, t, alpha, clip);
    } else if (const auto* text = dynamic_cast<const Text*>(&o)) {
      draw_text(*text, t, alpha, clip);
    } else if (const auto* bitmap = dynamic_cast<const BitmapText*>(&o)) {
      draw_bitmap_text(*bitmap, t, alpha, clip);
    } else if (const auto* emitter = dynamic_cast<const Emitter*>(&o)) {
      draw_emitter(*emitter, parent, alpha, clip);
    }
  }

  void build(DrawList& into, const DisplayObject& root, const Affine& parent, int w, int h) {
    list = &into;
    into.clear();
    into.target_w = w;
    into.target_h = h;
    visit(root, parent, 1.0, Clip{});
    list = &main;
  }

  // -------------------------------------------------------------------------------------------
  // Rasterising

  // Software: into `picture`, cleared to `background` first. The picture is drawn in bands of rows
  // that stay in the processor's cache, each band running through the whole list in order; bands are
  // shared out to a few helper threads.
  static constexpr int kBandRows = 16;
  struct CpuJob {
    Impl* self;
    const DrawList* list;
    raster::Image image;
  };
  void run_cpu(const DrawList& l, SDL_Surface* picture, Uint32 background) {
    SDL_FillRect(picture, nullptr, background);
    CpuJob job{this, &l, image_of(picture)};
    const int bands = (job.image.h + kBandRows - 1) / kBandRows;
    if (!workers) {
      const int cores = static_cast<int>(std::thread::hardware_concurrency());
      workers = std::make_unique<raster::Workers>(std::clamp(cores - 1, 0, 3));
    }
    workers->run(
        bands,
        [](void* context, int band) {
          auto* j = static_cast<CpuJob*>(context);
          j->self->draw_band(*j->list, j->image, band * kBandRows);
        },
        &job);
  }

  void draw_band(const DrawList& l, raster::Image& img, int band) {
    const int band_end = std::min(img.h, band + kBandRows);
    for (const Command& c : l.commands) {
      raster::ClipRect clip{0, band, img.w, band_end};
      if (c.clip.on) {
        clip.x0 = c.clip.rect.x;
        clip.x1 = c.clip.rect.x + c.clip.rect.w;
        clip.y0 = std::max(band, c.clip.rect.y);
        clip.y1 = std::min(band_end, c.clip.rect.y + c.clip.rect.h);
        if (clip.y0 >= clip.y1) continue;
      }
      raster::SourceImage source;
      if (c.tex)
        source = {static_cast<const std::uint32_t*>(c.tex->cpu->pixels), c.tex->w, c.tex->h, c.tex->cpu->pitch / 4};
      raster::draw_triangles(img, clip, c.tex ? &source : nullptr, c.mode, l.vertices.data() + c.first_vertex,
                             l.indices.data() + c.first_index, c.index_count);
    }
  }

  SDL_BlendMode sdl_blend(BlendMode mode) const {
    switch (mode) {
      case BlendMode::Add: return SDL_BLENDMODE_ADD;
      case BlendMode::Multiply: return SDL_BLENDMODE_MUL;  // exact with premultiplied colours
      case BlendMode::Screen: return screen_blend;
      case BlendMode::Normal: break;
    }
    return SDL_BLENDMODE_BLEND;
  }

  // GPU: into the current render target.
  void run_gpu(const DrawList& l) {
    SDL_RenderSetClipRect(sdl, nullptr);
    Clip current;
    for (const Command& c : l.commands) {
      if (!(c.clip == current)) {
        SDL_RenderSetClipRect(sdl, c.clip.on ? &c.clip.rect : nullptr);
        current = c.clip;
      }
      SDL_Texture* tex = c.tex ? (c.premultiplied ? c.tex->gpu_premultiplied : c.tex->gpu) : nullptr;
      if (c.tex && !tex) continue;
      if (tex)
        SDL_SetTextureBlendMode(tex, sdl_blend(c.mode));
      else
        SDL_SetRenderDrawBlendMode(sdl, sdl_blend(c.mode));
      SDL_RenderGeometry(sdl, tex, l.vertices.data() + c.first_vertex, c.vertex_count,
                         l.indices.data() + c.first_index, c.index_count);
    }
    SDL_RenderSetClipRect(sdl, nullptr);
  }

  SDL_Surface* read_gpu_pixels(int w, int h) {
    SDL_Surface* s = new_picture(w, h);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(sdl, nullptr, kPixelFormat, s->pixels, s->pitch) != 0) {
      SDL_FreeSurface(s);
      return nullptr;
    }
    return s;
  }
};

// ---------------------------------------------------------------------------------------------

Renderer::Renderer(const RuntimeConfig& config, const Screen& screen, const Files& files)
    : impl_(std::make_unique<Impl>(config, screen, files)) {}

Renderer::~Renderer() = default;

bool Renderer::has_window() const { return impl_->window != nullptr; }
SDL_Window* Renderer::window() const { return impl_->window; }

void Renderer::build_draw_list(const DisplayObject& root) {
  impl_->build(impl_->main, root, impl_->pixel_transform(), impl_->pw, impl_->ph);
  impl_->evict_texts();
}

void Renderer::rasterize() {
  Impl& m = *impl_;
  if (m.cpu) {
    m.run_cpu(m.main, m.frame, 0xFF000000u);
    return;
  }
  SDL_SetRenderTarget(m.sdl, m.target);
  SDL_SetRenderDrawColor(m.sdl, 0, 0, 0, 255);
  SDL_RenderClear(m.sdl);
  m.run_gpu(m.main);
  SDL_RenderFlush(m.sdl);
}

void Renderer::present() {
  Impl& m = *impl_;
  if (!m.window) return;
  if (m.cpu) SDL_UpdateTexture(m.target, nullptr, m.frame->pixels, m.frame->pitch);
  SDL_SetRenderTarget(m.sdl, nullptr);
  SDL_SetRenderDrawColor(m.sdl, 0, 0, 0, 255);
  SDL_RenderClear(m.sdl);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(m.sdl, &ow, &oh);
  const double fit = std::min(static_cast<double>(ow) / m.pw, static_cast<double>(oh) / m.ph);
  const int w = static_cast<int>(m.pw * fit), h = static_cast<int>(m.ph * fit);
  const SDL_Rect dst{(ow - w) / 2, (oh - h) / 2, w, h};
  SDL_RenderCopy(m.sdl, m.target, nullptr, &dst);
  SDL_RenderPresent(m.sdl);
}

bool Renderer::save(const std::filesystem::path& file) {
  Impl& m = *impl_;
  if (m.cpu) return write_picture(m.frame, file);
  SDL_SetRenderTarget(m.sdl, m.target);
  SDL_Surface* s = m.read_gpu_pixels(m.pw, m.ph);
  if (!s) return false;
  const bool ok = write_picture(s, file);
  SDL_FreeSurface(s);
  return ok;
}

bool Renderer::capture(const DisplayObject& object, const std::filesystem::path& file) {
  Impl& m = *impl_;
  const Affine pixels = m.pixel_transform();
  const Bounds b = object.contentBounds();
  const Point p0 = pixels.apply(b.xMin, b.yMin), p1 = pixels.apply(b.xMax, b.yMax);
  // Only what lies on the screen: hidden pages and the wings of a wide background stay out.
  const auto on_screen = [](double v, int side) { return v > 0 ? static_cast<int>(std::min(v, double(side))) : 0; };
  const int x0 = on_screen(std::floor(p0.x), m.pw), y0 = on_screen(std::floor(p0.y), m.ph);
  const int w = std::max(on_screen(std::ceil(p1.x), m.pw) - x0, 1);
  const int h = std::max(on_screen(std::ceil(p1.y), m.ph) - y0, 1);
  // Placed as on the screen (its ancestors' transforms), shown as itself (their alpha and visibility aside).
  const Group* parent = object.parent();
  const Affine root = Affine::translate(-x0, -y0) * pixels * (parent ? parent->content_transform() : Affine{});
  m.build(m.shot, object, root, w, h);

  SDL_Surface* s = nullptr;
  if (m.cpu) {
    s = new_picture(w, h);
    if (s) m.run_cpu(m.shot, s, 0);  // transparent where nothing is drawn
  } else {
    SDL_Texture* canvas = SDL_CreateTexture(m.sdl, kPixelFormat, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!canvas) return false;
    SDL_Texture* previous = SDL_GetRenderTarget(m.sdl);
    if (SDL_SetRenderTarget(m.sdl, canvas) == 0) {
      SDL_SetRenderDrawColor(m.sdl, 0, 0, 0, 0);
      SDL_RenderClear(m.sdl);
      m.run_gpu(m.shot);
      s = m.read_gpu_pixels(w, h);
    }
    SDL_SetRenderTarget(m.sdl, previous);
    SDL_DestroyTexture(canvas);
  }
  const bool ok = s && write_picture(s, file);
  if (s) SDL_FreeSurface(s);
  return ok;
}

bool Renderer::image_size(const std::string& file, Dir dir, int& w, int& h) {
  const auto path = impl_->files.path(file, dir);
  if (!path) return false;
  const std::string key = path->string();
  TextureEntry& e = impl_->texture(key);
  // A file written since it was loaded (a fresh download), or one that failed before, is read again.
  std::error_code ec;
  const auto stamp = fs::last_write_time(*path, ec);
  if (e.failed || (!ec && stamp != e.stamp)) impl_->load_texture(key, e);
  if (!e.tex.ok()) return false;
  w = e.tex.w;
  h = e.tex.h;
  return true;
}

void Renderer::measure(Text& text) {
  const TextEntry& e = impl_->text_entry(text);
  const double s = impl_->screen.scale;
  if (!e.has_font) {
    text.width = text.wrapWidth() > 0 ? text.wrapWidth() : 0;
    text.height = text.fontSize();
    return;
  }
  text.width = text.wrapWidth() > 0 ? text.wrapWidth() : e.w / s;
  text.height = e.h / s;
}

void Renderer::measure(BitmapText& text) {
  const BitmapFont& bf = impl_->bitmap_font(text.font());
  if (!bf.ok) {
    text.width = 0;
    text.height = text.fontSize();
    return;
  }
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

std::size_t Renderer::draw_list_size() const { return impl_->main.items; }

}  // namespace engine
