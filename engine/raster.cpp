/*
 * Fills triangles in software, and runs numbered jobs on a set of helper threads. A triangle list
 * is clipped to the target, each triangle is cut into one span per pixel row, and each span goes
 * to a loop specialised at compile time for its blend mode and tint. Pixels are 32-bit with alpha
 * in the top byte; texels must be premultiplied, while vertex colours are not and get multiplied
 * on the way. The thread half shares no state with the drawing half: run() publishes a round of
 * jobs, takes part in it and returns when every helper has finished.
 */
#include "engine/raster.hpp"

#include <algorithm>
#include <cmath>

namespace engine::raster {

namespace {

// a * b / 255, rounded.
inline std::uint32_t mul8(std::uint32_t a, std::uint32_t b) {
  // The added shift stands in for a division by 255 and is exact at the ends: 255 * 255 gives
  // 65153, then 65407 >> 8 = 255.
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// All four channels of p times k / 255, rounded, two channels per multiply.
inline std::uint32_t mul_px(std::uint32_t p, std::uint32_t k) {
  // Each channel sits in a 16-bit lane; its largest value, 65025 + 128 + 254 = 65407, still fits,
  // so nothing carries into the neighbour.
  std::uint32_t rb = (p & 0x00FF00FFu) * k + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((p >> 8) & 0x00FF00FFu) * k + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Each argument must be at most 255, or it spills into the channel above.
inline std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Blends a premultiplied source pixel s into d.
template <BlendMode Mode>
inline void blend(std::uint32_t& d, std::uint32_t s) {
  // Half-opaque red 0x80800000 over white in Normal mode: white is scaled by 127 to 0x7F7F7F7F,
  // and the sum is 0xFFFF7F7F.
  const std::uint32_t a = s >> 24;
  if constexpr (Mode == BlendMode::Normal) {
    if (a == 255) {
      d = s;
    } else if (a != 0) {
      d = s + mul_px(d, 255 - a);  // premultiplied: no channel overflows
    }
    return;
  }
  const std::uint32_t da = d >> 24, dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
  const std::uint32_t sr = (s >> 16) & 0xFF, sg = (s >> 8) & 0xFF, sb = s & 0xFF;
  if constexpr (Mode == BlendMode::Add) {
    d = pack(da, std::min<std::uint32_t>(255, dr + sr), std::min<std::uint32_t>(255, dg + sg),
             std::min<std::uint32_t>(255, db + sb));
  } else if constexpr (Mode == BlendMode::Multiply) {
    // dst * (src + 1 - a): a transparent pixel leaves the destination as it was.
    const std::uint32_t k = 255 - a;
    // sr + k stays within 255 because a premultiplied channel never exceeds its alpha. The
    // destination's alpha is kept, as in Add.
    d = pack(da, mul8(dr, sr + k), mul8(dg, sg + k), mul8(db, sb + k));
  } else {  // Screen: dst + src * (1 - dst)
    d = pack(a + mul8(da, 255 - a), dr + mul8(sr, 255 - dr), dg + mul8(sg, 255 - dg), db + mul8(sb, 255 - db));
  }
}

struct Span {
  std::uint32_t* row;
  int x0, x1;
  double u, v, dudx, dvdx;  // texel coordinates at x0 and their steps
};

enum class Tint { None, Alpha, Color };

// Texels are premultiplied; the tint is not.
template <BlendMode Mode, Tint T>
void textured_span(const Span& s, const SourceImage& tex, std::uint32_t tint) {
  const std::uint32_t ta = tint >> 24;
  // Texels already carry their own alpha, so the colour channels need the tint's colour times its
  // alpha, while the texel's alpha needs only the tint's alpha. The product is premultiplied
  // again, as blend() requires.
  const std::uint32_t kr = mul8((tint >> 16) & 0xFF, ta), kg = mul8((tint >> 8) & 0xFF, ta), kb = mul8(tint & 0xFF, ta);
  // 16.16 fixed point steps along the row.
  constexpr double kOne = 65536.0;
  std::int64_t u = static_cast<std::int64_t>(s.u * kOne), v = static_cast<std::int64_t>(s.v * kOne);
  const std::int64_t du = static_cast<std::int64_t>(s.dudx * kOne), dv = static_cast<std::int64_t>(s.dvdx * kOne);
  const std::int64_t wmax = tex.w - 1, hmax = tex.h - 1;
  const auto pixel = [&](int x, std::int64_t iu, std::int64_t iv) {
    std::uint32_t p = tex.pixels[iv * tex.pitch + iu];
    if constexpr (T == Tint::Alpha) {
      p = mul_px(p, ta);
    } else if constexpr (T == Tint::Color) {
      p = pack(mul8(p >> 24, ta), mul8((p >> 16) & 0xFF, kr), mul8((p >> 8) & 0xFF, kg), mul8(p & 0xFF, kb));
    }
    blend<Mode>(s.row[x], p);
  };
  // Texel coordinates run straight along the span: when both ends are inside the picture, all are.
  const int n = s.x1 - s.x0;
  // Computed with the same integer steps as the loops below, so this is exactly the last texel
  // they reach; the fast loop can then skip the per-pixel clamp. Callers pass spans of at least
  // one pixel.
  const std::int64_t u_end = u + du * (n - 1), v_end = v + dv * (n - 1);
  const auto inside = [&](std::int64_t fu, std::int64_t fv) {
    return fu >= 0 && fv >= 0 && (fu >> 16) <= wmax && (fv >> 16) <= hmax;
  };
  if (inside(u, v) && inside(u_end, v_end)) {
    for (int x = s.x0; x < s.x1; ++x, u += du, v += dv) pixel(x, u >> 16, v >> 16);
    return;
  }
  // Coordinates outside the picture repeat its border texels; they do not wrap round. Without the
  // clamp, a span that rounds just past an edge would read outside the pixels.
  for (int x = s.x0; x < s.x1; ++x, u += du, v += dv)
    pixel(x, std::clamp<std::int64_t>(u >> 16, 0, wmax), std::clamp<std::int64_t>(v >> 16, 0, hmax));
}

template <BlendMode Mode>
void solid_span(const Span& s, std::uint32_t color) {
  const std::uint32_t a = color >> 24;
  // The colour arrives unmultiplied, but blend() takes premultiplied pixels. One conversion serves
  // the whole span.
  const std::uint32_t p = pack(a, mul8((color >> 16) & 0xFF, a), mul8((color >> 8) & 0xFF, a), mul8(color & 0xFF, a));
  if (Mode == BlendMode::Normal && a == 255) {
    std::fill(s.row + s.x0, s.row + s.x1, p);
    return;
  }
  for (int x = s.x0; x < s.x1; ++x) blend<Mode>(s.row[x], p);
}

template <BlendMode Mode>
void draw_span(const Span& s, const SourceImage* tex, std::uint32_t color) {
  // Chooses the cheapest loop that gives the right result: opaque white leaves texels alone, white
  // with alpha needs one mul_px per pixel, and other colours scale each channel separately.
  if (!tex)
    solid_span<Mode>(s, color);
  else if (color == 0xFFFFFFFFu)
    textured_span<Mode, Tint::None>(s, *tex, color);
  else if ((color & 0x00FFFFFFu) == 0x00FFFFFFu)
    textured_span<Mode, Tint::Alpha>(s, *tex, color);
  else
    textured_span<Mode, Tint::Color>(s, *tex, color);
}

// Turns the run-time mode into a template argument once per span, so the pixel loops carry no mode
// test.
void draw_span(BlendMode mode, const Span& s, const SourceImage* tex, std::uint32_t color) {
  switch (mode) {
    case BlendMode::Normal: draw_span<BlendMode::Normal>(s, tex, color); break;
    case BlendMode::Add: draw_span<BlendMode::Add>(s, tex, color); break;
    case BlendMode::Multiply: draw_span<BlendMode::Multiply>(s, tex, color); break;
    case BlendMode::Screen: draw_span<BlendMode::Screen>(s, tex, color); break;
  }
}

// The first pixel whose centre lies at or past `v`, kept within [lo, hi] before the conversion to int,
// which a coordinate far off the screen (or not a number) would overflow.
int pixel_from(double v, int lo, int hi) {
  // Pixel p has its centre at p + 0.5: v = 2.5 gives pixel 2, v = 2.6 gives 3. The negated
  // comparisons below also catch a NaN, which yields lo.
  const double p = std::ceil(v - 0.5);
  if (!(p > lo)) return lo;
  if (!(p < hi)) return hi;
  return static_cast<int>(p);
}

void draw_triangle(Image& target, const ClipRect& clip, const SourceImage* tex, BlendMode mode, const SDL_Vertex& A,
                   const SDL_Vertex& B, const SDL_Vertex& C) {
  const double x[3] = {A.position.x, B.position.x, C.position.x};
  const double y[3] = {A.position.y, B.position.y, C.position.y};
  const double top = std::min({y[0], y[1], y[2]}), bottom = std::max({y[0], y[1], y[2]});
  // Rows whose pixel centre lies in [top, bottom).
  const int row0 = pixel_from(top, clip.y0, clip.y1);
  // One past the last row: top 1.2 and bottom 3.5 give rows 1 and 2, since row 3 has its centre
  // exactly on the bottom.
  const int row1 = pixel_from(bottom, clip.y0, clip.y1);
  if (row0 >= row1) return;
  // Twice the signed area. Its sign follows the winding and cancels out in the gradients below, so
  // triangles of either winding are drawn.
  const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (!(std::fabs(area) > 1e-9)) return;  // degenerate (or not a number)

  // Texel coordinates as affine functions of the pixel position.
  double dudx = 0, dudy = 0, dvdx = 0, dvdy = 0, u0 = 0, v0 = 0;
  if (tex) {
    const double u[3] = {A.tex_coord.x * tex->w, B.tex_coord.x * tex->w, C.tex_coord.x * tex->w};
    const double v[3] = {A.tex_coord.y * tex->h, B.tex_coord.y * tex->h, C.tex_coord.y * tex->h};
    // Solves for the gradient from the two edges leaving A. With corners (0,0), (10,0), (0,10) and
    // u of 0, 20, 0, dudx = 20 * 10 / 100 = 2 texels per pixel.
    dudx = ((u[1] - u[0]) * (y[2] - y[0]) - (u[2] - u[0]) * (y[1] - y[0])) / area;
    dudy = ((u[2] - u[0]) * (x[1] - x[0]) - (u[1] - u[0]) * (x[2] - x[0])) / area;
    dvdx = ((v[1] - v[0]) * (y[2] - y[0]) - (v[2] - v[0]) * (y[1] - y[0])) / area;
    dvdy = ((v[2] - v[0]) * (x[1] - x[0]) - (v[1] - v[0]) * (x[2] - x[0])) / area;
    u0 = u[0];
    v0 = v[0];
  }
  // A's colour serves the whole triangle; those of B and C are not read.
  const SDL_Color& c = A.color;
  const std::uint32_t color = (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  if (!tex && c.a == 0) return;

  for (int row = row0; row < row1; ++row) {
    const double yc = row + 0.5;
    double xs[2];
    int n = 0;
    // Each edge counts over [its upper end, its lower end): a row through a corner meets exactly two.
    for (int e = 0; e < 3 && n < 2; ++e) {
      const int f = (e + 1) % 3;
      const double ya = y[e], yb = y[f];
      // A horizontal edge fails both tests, so the division never sees yb equal to ya.
      if ((ya <= yc && yc < yb) || (yb <= yc && yc < ya)) xs[n++] = x[e] + (yc - ya) * (x[f] - x[e]) / (yb - ya);
    }
    if (n < 2) continue;
    const double left = std::min(xs[0], xs[1]), right = std::max(xs[0], xs[1]);
    // Pixels whose centre lies in [left, right): shared edges are drawn once.
    const int col0 = pixel_from(left, clip.x0, clip.x1);
    const int col1 = pixel_from(right, clip.x0, clip.x1);
    if (col0 >= col1) continue;
    // Texture coordinates are taken at the pixel's centre, relative to A. With dudx = 2, u0 = 0
    // and A at the origin, column 3 starts at u = 2 * 3.5 = 7.
    const double px = col0 + 0.5 - x[0], py = yc - y[0];
    const Span span{target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch, col0, col1,
                    u0 + dudx * px + dudy * py, v0 + dvdx * px + dvdy * py, dudx, dvdx};
    draw_span(mode, span, tex, color);
  }
}

}  // namespace

// Works in place and must run once per image: 0x80FF0000 becomes 0x80800000, and a second pass
// would darken it to 0x80400000. The pitch counts pixels, not bytes.
void premultiply(Image& image) {
  for (int y = 0; y < image.h; ++y) {
    std::uint32_t* row = image.pixels + static_cast<std::ptrdiff_t>(y) * image.pitch;
    for (int x = 0; x < image.w; ++x) {
      const std::uint32_t p = row[x], a = p >> 24;
      row[x] = pack(a, mul8((p >> 16) & 0xFF, a), mul8((p >> 8) & 0xFF, a), mul8(p & 0xFF, a));
    }
  }
}

void draw_triangles(Image& target, const ClipRect& clip, const SourceImage* texture, BlendMode mode,
                    const SDL_Vertex* vertices, const int* indices, int index_count) {
  // The spans write without bounds checks, so this intersection is what keeps them inside the
  // target.
  const ClipRect c{std::max(0, clip.x0), std::max(0, clip.y0), std::min(target.w, clip.x1),
                   std::min(target.h, clip.y1)};
  if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
  if (texture && (texture->w <= 0 || texture->h <= 0 || !texture->pixels)) return;
  // Leftover indices that do not fill a triangle are ignored: 8 indices draw two. The indices
  // themselves are not checked against the vertices.
  for (int i = 0; i + 2 < index_count; i += 3)
    draw_triangle(target, c, texture, mode, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]);
}

// ---------------------------------------------------------------------------------------------

Workers::Workers(int helpers) {
  // With no helpers, run() does the jobs on the calling thread.
  for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
}

Workers::~Workers() {
  {
    // Setting the flag under the lock keeps a helper from missing the wake-up between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void Workers::take_jobs() {
  // The atomic increment hands each index to exactly one thread. Every thread overshoots count_
  // once before it leaves, so run() must reset next_ for each round.
  for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) job_(context_, i);
}

void Workers::work() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Comparing rounds lets a helper that was not yet asleep at the notification still join, and
      // stops it from joining the same round twice.
      wake_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
    }
    take_jobs();
    {
      std::lock_guard lock(mutex_);
      // Counted down even when the helper found no job left, because run() waits for all helpers,
      // not for all indices.
      --busy_;
    }
    finished_.notify_one();
  }
}

void Workers::run(int count, void (*job)(void*, int), void* context) {
  if (threads_.empty()) {
    for (int i = 0; i < count; ++i) job(context, i);
    return;
  }
  {
    // One run() at a time: with helpers, a second call from another thread or from inside a job
    // would overwrite the round in progress.
    std::lock_guard lock(mutex_);
    job_ = job;
    context_ = context;
    count_ = count;
    next_ = 0;
    busy_ = static_cast<int>(threads_.size());
    ++round_;
  }
  wake_.notify_all();
  take_jobs();
  std::unique_lock lock(mutex_);
  // Running out of indices is not enough: a helper may still be inside a job or about to read
  // count_. Waiting for all of them keeps context valid for its users and lets the next round
  // replace these fields.
  finished_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace engine::raster
