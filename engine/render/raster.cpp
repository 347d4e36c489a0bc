#include "engine/render/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SALON_RASTER_AVX2 1
#endif

namespace engine::render::raster {

namespace {

// a * b / 255, rounded.
inline std::uint32_t mul8(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// All four channels of p times k / 255, rounded, two channels per multiply.
inline std::uint32_t mul_px(std::uint32_t p, std::uint32_t k) {
  std::uint32_t rb = (p & 0x00FF00FFu) * k + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((p >> 8) & 0x00FF00FFu) * k + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// a + (b - a) * f / 256 in each channel, two channels per multiply (no channel can carry into the next).
inline std::uint32_t lerp_px(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  const std::uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

inline std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Blends a premultiplied source pixel s into d.
template <BlendMode Mode>
inline void blend(std::uint32_t& d, std::uint32_t s) {
  const std::uint32_t a = s >> 24;
  if constexpr (Mode == BlendMode::Normal) {
    if (a == 255) {
      d = s;
    } else if (s != 0) {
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
    d = pack(da, mul8(dr, sr + k), mul8(dg, sg + k), mul8(db, sb + k));
  } else {  // Screen: dst + src * (1 - dst)
    d = pack(a + mul8(da, 255 - a), dr + mul8(sr, 255 - dr), dg + mul8(sg, 255 - dg), db + mul8(sb, 255 - db));
  }
}

#if defined(__SSE2__)
// The vector forms: four channels of a pixel (or two) in 16-bit lanes, blue first.

// Two texels side by side in each of two rows, filtered: the pixel in lanes 0 to 3.
inline __m128i bilinear16(const std::uint32_t* top_row, const std::uint32_t* bottom_row, std::uint32_t fu,
                          std::uint32_t fv) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top_row)), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom_row)), zero);
  const __m128i up = _mm_set1_epi16(static_cast<short>(256 - fv)), down = _mm_set1_epi16(static_cast<short>(fv));
  const __m128i columns =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, up), _mm_mullo_epi16(bottom, down)), 8);
  const short l = static_cast<short>(256 - fu), r = static_cast<short>(fu);
  const __m128i h = _mm_mullo_epi16(columns, _mm_set_epi16(r, r, r, r, l, l, l, l));
  return _mm_srli_epi16(_mm_add_epi16(h, _mm_srli_si128(h, 8)), 8);
}

// x * k / 255 in each lane, rounded as mul8 rounds.
inline __m128i mul8_16(__m128i x, __m128i k) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, k), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

enum class Tint { None, Alpha, Color };

// A texel times the tint; both premultiplied.
template <Tint T>
inline std::uint32_t tinted(std::uint32_t p, std::uint32_t tint) {
  if constexpr (T == Tint::Alpha) {
    return mul_px(p, tint >> 24);
  } else if constexpr (T == Tint::Color) {
    return pack(mul8(p >> 24, tint >> 24), mul8((p >> 16) & 0xFF, (tint >> 16) & 0xFF),
                mul8((p >> 8) & 0xFF, (tint >> 8) & 0xFF), mul8(p & 0xFF, tint & 0xFF));
  } else {
    return p;
  }
}

// The texels around one sample point, 16.16 fixed point (texel centres at +0.5 already taken off).
template <bool Clamp>
inline std::uint32_t sample(const Picture& tex, std::int64_t su, std::int64_t sv) {
  std::int64_t iu = su >> 16, iv = sv >> 16;
  const auto fu = static_cast<std::uint32_t>((su >> 8) & 0xFF), fv = static_cast<std::uint32_t>((sv >> 8) & 0xFF);
  std::int64_t iu1 = iu + 1, iv1 = iv + 1;
  if constexpr (Clamp) {
    const std::int64_t wmax = tex.w - 1, hmax = tex.h - 1;
    iu = std::clamp<std::int64_t>(iu, 0, wmax);
    iu1 = std::clamp<std::int64_t>(iu1, 0, wmax);
    iv = std::clamp<std::int64_t>(iv, 0, hmax);
    iv1 = std::clamp<std::int64_t>(iv1, 0, hmax);
  }
  const std::uint32_t* r0 = tex.pixels.data() + iv * tex.w;
  const std::uint32_t* r1 = tex.pixels.data() + iv1 * tex.w;
#if defined(__SSE2__)
  if constexpr (!Clamp) {
    const __m128i p = bilinear16(r0 + iu, r1 + iu, fu, fv);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(p, _mm_setzero_si128())));
  }
#endif
  const std::uint32_t t00 = r0[iu], t01 = r0[iu1], t10 = r1[iu], t11 = r1[iu1];
  if ((t00 | t01 | t10 | t11) == 0) return 0;  // the transparent parts of a picture cost little
  // Down each column, then across: the order the vector form takes, so both give the same pixels.
  return lerp_px(lerp_px(t00, t10, fv), lerp_px(t01, t11, fv), fu);
}

#if defined(SALON_RASTER_AVX2)
bool avx2_in_use = __builtin_cpu_supports("avx2");

// x * k / 255 in each 16-bit lane, rounded as mul8 rounds.
__attribute__((target("avx2"))) inline __m256i mul8_avx2(__m256i x, __m256i k) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, k), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// A shuffle that repeats 16-bit lane `lo` of a vector's low half through that half, and lane `hi`
// of its high half through that one.
__attribute__((target("avx2"))) inline __m256i spread_avx2(int lo, int hi) {
  const auto b0 = static_cast<char>(2 * lo), b1 = static_cast<char>(2 * lo + 1);
  const auto c0 = static_cast<char>(2 * hi), c1 = static_cast<char>(2 * hi + 1);
  return _mm256_setr_epi8(b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, b0, b1, c0, c1, c0, c1, c0, c1, c0,
                          c1, c0, c1, c0, c1, c0, c1, c0, c1);
}

// The texels at p and p + 1 (and so on for q, r, s), side by side: [p q | r s].
__attribute__((target("avx2"))) inline __m256i texel_pairs_avx2(const std::uint32_t* p, const std::uint32_t* q,
                                                                const std::uint32_t* r, const std::uint32_t* s) {
  const auto two = [](const std::uint32_t* a, const std::uint32_t* b) {
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                                         reinterpret_cast<const double*>(b)));
  };
  return _mm256_inserti128_si256(_mm256_castsi128_si256(two(p, q)), two(r, s), 1);
}

// Two samples in each half (texel pairs of the upper row `t` and the lower `b`, 16-bit lanes) filtered
// down each column, then weighted across, as bilinear16() does: adding each half's two quarters and
// shifting by 8 finishes them. `f` holds the fractions, `rows` and `cols` pick each half's.
__attribute__((target("avx2"))) inline __m256i filter_avx2(__m256i t, __m256i b, __m256i f, __m256i rows,
                                                           __m256i cols) {
  const __m256i c256 = _mm256_set1_epi16(256);
  const __m256i down = _mm256_shuffle_epi8(f, rows), right = _mm256_shuffle_epi8(f, cols);
  const __m256i column = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(t, _mm256_sub_epi16(c256, down)), _mm256_mullo_epi16(b, down)), 8);
  // The left texel's lanes (the low four of each half) take 256 - fu, the right one's fu.
  return _mm256_mullo_epi16(column, _mm256_blend_epi32(_mm256_sub_epi16(c256, right), right, 0xCC));
}

// Blends source pixels p into destination pixels d (16-bit lanes) as blend() does, to the same values.
template <BlendMode Mode>
__attribute__((target("avx2"))) inline __m256i blend_avx2(__m256i d, __m256i p) {
  const __m256i c255 = _mm256_set1_epi16(255);
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, 0xFF), 0xFF);
  constexpr int kAlphaLanes = 0x88;  // lanes 3 and 7 of each half: the destination keeps its alpha
  if constexpr (Mode == BlendMode::Normal) {
    return _mm256_add_epi16(p, mul8_avx2(d, _mm256_sub_epi16(c255, alpha)));
  } else if constexpr (Mode == BlendMode::Add) {
    return _mm256_blend_epi16(_mm256_min_epi16(_mm256_add_epi16(d, p), c255), d, kAlphaLanes);
  } else if constexpr (Mode == BlendMode::Multiply) {
    return _mm256_blend_epi16(mul8_avx2(d, _mm256_add_epi16(p, _mm256_sub_epi16(c255, alpha))), d, kAlphaLanes);
  } else {
    // Screen: d + p * (1 - d) in every channel. Alpha is a + da * (1 - a) in blend(); the two agree,
    // since x * y / 255 never ends in a half and rounds the same taken off either side.
    return _mm256_add_epi16(d, mul8_avx2(p, _mm256_sub_epi16(c255, d)));
  }
}

// Four samples at positions u, v (16.16, one per 32-bit lane; each with its texels and the next ones
// inside the picture), filtered as bilinear16() filters: 16-bit lanes, samples 0 and 1 in the low half,
// 2 and 3 in the high one. False, and nothing in p, when all their texels are transparent.
__attribute__((target("avx2"))) inline bool sample4_avx2(const Picture& tex, __m128i u, __m128i v, __m256i& p) {
  const __m256i zero = _mm256_setzero_si256();
  const __m128i at =
      _mm_add_epi32(_mm_mullo_epi32(_mm_srli_epi32(v, 16), _mm_set1_epi32(tex.w)), _mm_srli_epi32(u, 16));
  const std::uint32_t* texels = tex.pixels.data();
  const std::uint32_t* a0 = texels + static_cast<std::uint32_t>(_mm_cvtsi128_si32(at));
  const std::uint32_t* a1 = texels + static_cast<std::uint32_t>(_mm_extract_epi32(at, 1));
  const std::uint32_t* a2 = texels + static_cast<std::uint32_t>(_mm_extract_epi32(at, 2));
  const std::uint32_t* a3 = texels + static_cast<std::uint32_t>(_mm_extract_epi32(at, 3));
  const auto w = static_cast<std::ptrdiff_t>(tex.w);
  const __m256i top = texel_pairs_avx2(a0, a1, a2, a3);
  const __m256i bottom = texel_pairs_avx2(a0 + w, a1 + w, a2 + w, a3 + w);
  const __m256i any = _mm256_or_si256(top, bottom);
  if (_mm256_testz_si256(any, any)) return false;
  // Lanes 0 to 3 of the weights are the rows' fractions of samples 0 to 3, lanes 4 to 7 the columns'.
  // Each 128-bit half of a working vector holds samples 0 and 2 ("even") or 1 and 3 ("odd").
  const __m128i low8 = _mm_set1_epi32(0xFF);
  const __m256i f = _mm256_broadcastsi128_si256(
      _mm_packus_epi32(_mm_and_si128(_mm_srli_epi32(v, 8), low8), _mm_and_si128(_mm_srli_epi32(u, 8), low8)));
  const __m256i even = filter_avx2(_mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero), f,
                                   spread_avx2(0, 2), spread_avx2(4, 6));
  const __m256i odd = filter_avx2(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero), f,
                                  spread_avx2(1, 3), spread_avx2(5, 7));
  p = _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(even, odd), _mm256_unpackhi_epi64(even, odd)), 8);
  return true;
}

// Four filtered samples tinted and blended into four destination pixels d.
template <BlendMode Mode, Tint T>
__attribute__((target("avx2"))) inline __m128i tint_and_blend_avx2(__m256i p, __m256i tint, __m128i d) {
  if constexpr (T != Tint::None) p = mul8_avx2(p, tint);
  const __m256i b = blend_avx2<Mode>(_mm256_cvtepu8_epi16(d), p);
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(b, b), 0x08));
}

// The blend of `count` textured pixels from `out` on, four a step, with the arithmetic of the two-pixel
// form (and of sample() and blend()), so the pixels are the same. Every sample's texels and the next
// ones lie inside the picture, so its positions fit 32 bits.
template <BlendMode Mode, Tint T>
__attribute__((target("avx2"))) void span_avx2(std::uint32_t* out, int count, std::int64_t su, std::int64_t sv,
                                               std::int64_t du, std::int64_t dv, const Picture& tex,
                                               std::uint32_t tint) {
  const __m256i k = _mm256_set1_epi64x(static_cast<long long>(
      (std::uint64_t{tint >> 24} << 48) | (std::uint64_t{(tint >> 16) & 0xFF} << 32) |
      (std::uint64_t{(tint >> 8) & 0xFF} << 16) | (tint & 0xFF)));
  // Positions modulo 2^32: the true ones are inside the picture, so the low 32 bits are all of them.
  const auto low32 = [](std::int64_t t) { return static_cast<int>(static_cast<std::uint32_t>(t)); };
  __m128i u = _mm_setr_epi32(low32(su), low32(su + du), low32(su + 2 * du), low32(su + 3 * du));
  __m128i v = _mm_setr_epi32(low32(sv), low32(sv + dv), low32(sv + 2 * dv), low32(sv + 3 * dv));
  const __m128i step_u = _mm_set1_epi32(low32(4 * du)), step_v = _mm_set1_epi32(low32(4 * dv));
  __m256i p;
  for (; count >= 4; count -= 4, out += 4, u = _mm_add_epi32(u, step_u), v = _mm_add_epi32(v, step_v)) {
    if (!sample4_avx2(tex, u, v, p)) continue;  // transparent texels
    __m128i* dst = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(dst, tint_and_blend_avx2<Mode, T>(p, k, _mm_loadu_si128(dst)));
  }
  if (count == 0) return;
  // The last one to three: the lanes past the end repeat the last sample and are neither read nor written.
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i mask = _mm_cmpgt_epi32(_mm_set1_epi32(count), lane);
  const __m128i pick = _mm_min_epi32(lane, _mm_set1_epi32(count - 1));
  u = _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(u), pick));
  v = _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(v), pick));
  if (!sample4_avx2(tex, u, v, p)) return;
  int* dst = reinterpret_cast<int*>(out);
  _mm_maskstore_epi32(dst, mask, tint_and_blend_avx2<Mode, T>(p, k, _mm_maskload_epi32(dst, mask)));
}
#endif

// Narrows [first, last) to the samples k whose position s + k * d lies in [lo, hi): a run, as positions
// are linear along a span. Steps are at most 2^40 (see kMaxStep) and spans far shorter than 2^20, so
// nothing overflows.
void run_of(std::int64_t s, std::int64_t d, std::int64_t lo, std::int64_t hi, int& first, int& last) {
  const auto in = [&](int k) {
    const std::int64_t p = s + d * k;
    return p >= lo && p < hi;
  };
  if (first >= last || (in(first) && in(last - 1))) return;  // all of it
  if (d == 0) {
    last = first;
    return;
  }
  // Where the position crosses lo and hi (one division for both), then exactly, a step or two from there.
  const double per_step = 1.0 / static_cast<double>(d);
  const double t0 = (static_cast<double>(lo) - static_cast<double>(s)) * per_step;
  const double t1 = (static_cast<double>(hi) - static_cast<double>(s)) * per_step;
  const double t_lo = std::min(t0, t1), t_hi = std::max(t0, t1);
  int a = t_lo <= first ? first : t_lo >= last ? last : static_cast<int>(t_lo);
  int b = t_hi >= last ? last : t_hi <= first ? first : static_cast<int>(t_hi) + 1;
  if (a > b) a = b;
  while (a < b && !in(a)) ++a;
  while (a > first && in(a - 1)) --a;
  if (a == b)
    while (b < last && in(b)) ++b;
  while (b > a && !in(b - 1)) --b;
  while (b < last && in(b)) ++b;
  first = a;
  last = b;
}

// Steps (16.16) beyond this many texels a pixel take the plain way, one sample at a time.
constexpr std::int64_t kMaxStep = std::int64_t{1} << 40;
constexpr std::int64_t kNoBound = std::int64_t{1} << 62;

// Narrows [first, last) to the samples of a span (16.16, stepping du, dv) that can meet visible texels,
// from the bands of rows the span passes. Thin pictures (strands of hair) mostly hold transparent texels.
void visible_run(const Picture& tex, std::int64_t su, std::int64_t sv, std::int64_t du, std::int64_t dv, int& first,
                 int& last) {
  const std::int64_t va = sv + dv * first, vb = sv + dv * (last - 1);
  const int r0 = static_cast<int>(std::clamp<std::int64_t>(std::min(va, vb) >> 16, 0, tex.h - 1));
  const int r1 = static_cast<int>(std::clamp<std::int64_t>((std::max(va, vb) >> 16) + 1, 0, tex.h - 1));
  const int b0 = r0 / Picture::kBandRows, b1 = r1 / Picture::kBandRows;
  if (b1 - b0 > 16) return;  // steep across the picture: not worth finding out
  int lo = tex.w, hi = 0;
  for (int b = b0; b <= b1; ++b) {
    const auto bs = static_cast<std::size_t>(b);
    if (tex.band_x0[bs] >= tex.band_x1[bs]) continue;  // an empty band
    lo = std::min<int>(lo, tex.band_x0[bs]);
    hi = std::max<int>(hi, tex.band_x1[bs]);
  }
  if (lo >= hi) {
    last = first;
    return;
  }
  // A sample uses the texels at floor(u) and the next: it may meet visible ones for lo - 1 <= u < hi
  // (samples beyond an edge are clamped to it).
  if (lo == 0 && hi == tex.w) return;
  run_of(su, du, lo == 0 ? -kNoBound : std::int64_t{lo - 1} << 16, hi == tex.w ? kNoBound : std::int64_t{hi} << 16,
         first, last);
}

constexpr double kOne = 65536.0, kFar = 1e12;

// What a shape's textured spans share, worked out once for all its rows: the texel steps along a row
// (16.16) and the bounds of positions whose texels need no clamping.
struct SpanSetup {
  SpanSetup(const Picture& t, double dudx, double dvdx)
      : tex(t),
        du(static_cast<std::int64_t>(std::clamp(dudx * kOne, -kFar, kFar))),
        dv(static_cast<std::int64_t>(std::clamp(dvdx * kOne, -kFar, kFar))),
        moderate(std::abs(du) <= kMaxStep && std::abs(dv) <= kMaxStep),
        ulim(static_cast<std::uint64_t>(std::max(0, t.w - 1)) << 16),
        vlim(static_cast<std::uint64_t>(std::max(0, t.h - 1)) << 16) {}
  const Picture& tex;
  std::int64_t du, dv;
  bool moderate;
  std::uint64_t ulim, vlim;
};

template <BlendMode Mode, Tint T>
void textured_span(std::uint32_t* row, int x0, int x1, double u, double v, const SpanSetup& setup,
                   std::uint32_t tint) {
  const auto fixed = [](double t) { return static_cast<std::int64_t>(std::clamp((t - 0.5) * kOne, -kFar, kFar)); };
  std::int64_t su = fixed(u), sv = fixed(v);
  const Picture& tex = setup.tex;
  const std::int64_t du = setup.du, dv = setup.dv;
  const bool moderate = setup.moderate;
  if (moderate) {
    int first = 0, last = x1 - x0;
    visible_run(tex, su, sv, du, dv, first, last);
    if (first >= last) return;
    x1 = x0 + last;
    x0 += first;
    su += du * first;
    sv += dv * first;
  }
  // Samples away from the picture's edges need no clamping: the common case takes the short way.
  const std::uint64_t ulim = setup.ulim, vlim = setup.vlim;
  const auto inside = [&](std::int64_t fu, std::int64_t fv) {
    return static_cast<std::uint64_t>(fu) < ulim && static_cast<std::uint64_t>(fv) < vlim;
  };
  int x = x0;
#if defined(SALON_RASTER_AVX2)
  {
    // Groups of four over the samples inside the picture; the few near its edges one at a time.
    if (avx2_in_use && moderate) {
      int first = 0, last = x1 - x0;
      run_of(su, du, 0, static_cast<std::int64_t>(ulim), first, last);
      run_of(sv, dv, 0, static_cast<std::int64_t>(vlim), first, last);
      if (last > first) {
        for (; x < x0 + first; ++x, su += du, sv += dv) {
          const std::uint32_t p = sample<true>(tex, su, sv);
          if (p != 0) blend<Mode>(row[x], tinted<T>(p, tint));
        }
        const int count = last - first;
        span_avx2<Mode, T>(row + x, count, su, sv, du, dv, tex, tint);
        x += count;
        su += count * du;
        sv += count * dv;
      }
    }
  }
#endif
#if defined(__SSE2__)
  if constexpr (Mode == BlendMode::Normal) {
    // Two pixels at a time, filtered, tinted and blended in one vector each step; the same arithmetic
    // as one at a time (a transparent source or an opaque one needs no case of its own).
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_set_epi16(static_cast<short>(tint >> 24), static_cast<short>((tint >> 16) & 0xFF),
                                    static_cast<short>((tint >> 8) & 0xFF), static_cast<short>(tint & 0xFF),
                                    static_cast<short>(tint >> 24), static_cast<short>((tint >> 16) & 0xFF),
                                    static_cast<short>((tint >> 8) & 0xFF), static_cast<short>(tint & 0xFF));
    for (; x < x1; x += 2, su += 2 * du, sv += 2 * dv) {
      const std::int64_t su1 = su + du, sv1 = sv + dv;
      if (x + 1 == x1 || !inside(su, sv) || !inside(su1, sv1)) {  // near an edge of the picture
        for (int i = 0; i < 2 && x + i < x1; ++i) {
          const std::int64_t fu = su + du * i, fv = sv + dv * i;
          const std::uint32_t q = inside(fu, fv) ? sample<false>(tex, fu, fv) : sample<true>(tex, fu, fv);
          if (q != 0) blend<Mode>(row[x + i], tinted<T>(q, tint));
        }
        continue;
      }
      const std::uint32_t* a = tex.pixels.data() + (sv >> 16) * tex.w + (su >> 16);
      const std::uint32_t* b = tex.pixels.data() + (sv1 >> 16) * tex.w + (su1 >> 16);
      const auto word = [](const std::uint32_t* q) {
        std::uint64_t w;
        std::memcpy(&w, q, sizeof w);
        return w;
      };
      if ((word(a) | word(a + tex.w) | word(b) | word(b + tex.w)) == 0) continue;  // transparent texels
      __m128i p = _mm_unpacklo_epi64(
          bilinear16(a, a + tex.w, static_cast<std::uint32_t>((su >> 8) & 0xFF), static_cast<std::uint32_t>((sv >> 8) & 0xFF)),
          bilinear16(b, b + tex.w, static_cast<std::uint32_t>((su1 >> 8) & 0xFF),
                     static_cast<std::uint32_t>((sv1 >> 8) & 0xFF)));
      if constexpr (T != Tint::None) p = mul8_16(p, k);
      const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFF), 0xFF);
      __m128i* out = reinterpret_cast<__m128i*>(row + x);
      const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(out), zero);
      const __m128i blended = _mm_add_epi16(p, mul8_16(d, _mm_sub_epi16(_mm_set1_epi16(255), alpha)));
      _mm_storel_epi64(out, _mm_packus_epi16(blended, zero));
    }
  }
#endif
  for (; x < x1; ++x, su += du, sv += dv) {
    const std::uint32_t p = inside(su, sv) ? sample<false>(tex, su, sv) : sample<true>(tex, su, sv);
    if (p != 0) blend<Mode>(row[x], tinted<T>(p, tint));
  }
}

template <BlendMode Mode>
void solid_span(std::uint32_t* row, int x0, int x1, std::uint32_t color) {
  if (Mode == BlendMode::Normal && (color >> 24) == 255) {
    std::fill(row + x0, row + x1, color);
    return;
  }
  for (int x = x0; x < x1; ++x) blend<Mode>(row[x], color);
}

// The first pixel whose centre lies at or past `v`, kept within [lo, hi] before the conversion to int,
// which a coordinate far off the screen (or not a number) would overflow.
int pixel_from(double v, int lo, int hi) {
  const double p = v - 0.5;
  if (!(p > lo)) return lo;
  if (!(p < hi)) return hi;
  const int t = static_cast<int>(p);  // p's ceiling, without a library call
  return t < p ? t + 1 : t;
}

// Calls span(row, col0, col1, px, py) for each row of the shape inside `c`, px and py being the
// offsets of the first pixel's centre from pixel (0, 0).
template <class Span>
void for_each_span(const Shape& s, const ClipRect& c, Span&& span) {
  for (int row = c.y0; row < c.y1; ++row) {
    const double yc = row + 0.5;
    double xs[2];
    int n = 0;
    // Each edge counts over [its upper end, its lower end): a row through a corner meets exactly two.
    for (int e = 0; e < s.corners && n < 2; ++e) {
      const int f = e + 1 == s.corners ? 0 : e + 1;
      const double ya = s.y[e], yb = s.y[f];
      if ((ya <= yc && yc < yb) || (yb <= yc && yc < ya)) xs[n++] = s.x[e] + (yc - ya) * s.slope[e];
    }
    if (n < 2) continue;
    const double left = std::min(xs[0], xs[1]), right = std::max(xs[0], xs[1]);
    // Pixels whose centre lies in [left, right): shared edges are drawn once.
    const int col0 = pixel_from(left, c.x0, c.x1), col1 = pixel_from(right, c.x0, c.x1);
    if (col0 < col1) span(row, col0, col1, col0 + 0.5, yc);
  }
}

template <BlendMode Mode, Tint T>
void draw_textured(Image& target, const Shape& s, const ClipRect& c) {
  const SpanSetup setup(*s.texture, s.dudx, s.dvdx);
  for_each_span(s, c, [&](int row, int col0, int col1, double px, double py) {
    textured_span<Mode, T>(target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch, col0, col1,
                           s.u0 + s.dudx * px + s.dudy * py, s.v0 + s.dvdx * px + s.dvdy * py, setup, s.color);
  });
}

template <BlendMode Mode>
void draw_mode(Image& target, const Shape& s, const ClipRect& c) {
  if (!s.texture) {
    for_each_span(s, c, [&](int row, int col0, int col1, double, double) {
      solid_span<Mode>(target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch, col0, col1, s.color);
    });
    return;
  }
  const std::uint32_t a = s.color >> 24, r = (s.color >> 16) & 0xFF, g = (s.color >> 8) & 0xFF, b = s.color & 0xFF;
  if (s.color == 0xFFFFFFFFu)
    draw_textured<Mode, Tint::None>(target, s, c);
  else if (r == a && g == a && b == a)
    draw_textured<Mode, Tint::Alpha>(target, s, c);
  else
    draw_textured<Mode, Tint::Color>(target, s, c);
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h = (h ^ v) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Sets up one shape from corners p (3 or 4, in order around); false when it covers nothing.
bool make_shape(Shape& s, const ClipRect& clip, const Picture* tex, BlendMode mode, const Vertex* const* p,
                int corners) {
  s.corners = corners;
  double top = 1e300, bottom = -1e300, left = 1e300, right = -1e300;
  for (int i = 0; i < corners; ++i) {
    s.x[i] = p[i]->x;
    s.y[i] = p[i]->y;
    top = std::min(top, s.y[i]);
    bottom = std::max(bottom, s.y[i]);
    left = std::min(left, s.x[i]);
    right = std::max(right, s.x[i]);
  }
  if (!(top == top) || !(left == left) || !(bottom == bottom) || !(right == right)) return false;  // NaN
  s.box = {pixel_from(left, clip.x0, clip.x1), pixel_from(top, clip.y0, clip.y1), pixel_from(right, clip.x0, clip.x1),
           pixel_from(bottom, clip.y0, clip.y1)};
  if (s.box.y0 >= s.box.y1 || s.box.x0 >= s.box.x1) return false;
  for (int e = 0; e < corners; ++e) {
    const int f = e + 1 == corners ? 0 : e + 1;
    const double dy = s.y[f] - s.y[e];
    s.slope[e] = dy != 0 ? (s.x[f] - s.x[e]) / dy : 0;
  }
  const double x0 = s.x[0], y0 = s.y[0];
  const double area = (s.x[1] - x0) * (s.y[2] - y0) - (s.x[2] - x0) * (s.y[1] - y0);
  s.texture = tex;
  s.mode = mode;
  s.color = (std::uint32_t{p[0]->a} << 24) | (std::uint32_t{p[0]->r} << 16) | (std::uint32_t{p[0]->g} << 8) | p[0]->b;
  s.u0 = s.v0 = s.dudx = s.dudy = s.dvdx = s.dvdy = 0;
  if (tex) {
    const double u[3] = {p[0]->u * tex->w, p[1]->u * tex->w, p[2]->u * tex->w};
    const double v[3] = {p[0]->v * tex->h, p[1]->v * tex->h, p[2]->v * tex->h};
    s.dudx = ((u[1] - u[0]) * (s.y[2] - y0) - (u[2] - u[0]) * (s.y[1] - y0)) / area;
    s.dudy = ((u[2] - u[0]) * (s.x[1] - x0) - (u[1] - u[0]) * (s.x[2] - x0)) / area;
    s.dvdx = ((v[1] - v[0]) * (s.y[2] - y0) - (v[2] - v[0]) * (s.y[1] - y0)) / area;
    s.dvdy = ((v[2] - v[0]) * (s.x[1] - x0) - (v[1] - v[0]) * (s.x[2] - x0)) / area;
    s.u0 = u[0] - s.dudx * x0 - s.dudy * y0;
    s.v0 = v[0] - s.dvdx * x0 - s.dvdy * y0;
  } else if (s.color == 0) {
    return false;  // a transparent solid changes nothing in any blend
  }
  std::uint64_t h = mix(mix(tex ? tex->id : 0, static_cast<std::uint64_t>(mode)), s.color);
  for (int i = 0; i < corners; ++i) h = mix(mix(h, bits(s.x[i])), bits(s.y[i]));
  for (const double t : {s.u0, s.v0, s.dudx, s.dudy, s.dvdx, s.dvdy}) h = mix(h, bits(t));
  h = mix(mix(h, (std::uint64_t(std::uint32_t(clip.x0)) << 32) | std::uint32_t(clip.x1)),
          (std::uint64_t(std::uint32_t(clip.y0)) << 32) | std::uint32_t(clip.y1));
  s.hash = h;
  return true;
}

double signed_area(const Vertex& a, const Vertex& b, const Vertex& c) {
  return cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

// Do the triangles (a, b, c) and (a, c, d) make one convex quad with one texture mapping?
bool is_convex_quad(const Vertex* const* q, bool textured) {
  double sign = 0;
  for (int i = 0; i < 4; ++i) {
    const Vertex &a = *q[i], &b = *q[(i + 1) % 4], &c = *q[(i + 2) % 4];
    const double turn = cross(b.x - a.x, b.y - a.y, c.x - b.x, c.y - b.y);
    if (!(std::fabs(turn) > 1e-9)) return false;
    if (sign != 0 && (turn > 0) != (sign > 0)) return false;
    sign = turn;
  }
  if (!textured) return true;
  // The fourth corner's texel coordinates are where the first three's mapping puts it.
  const double area = signed_area(*q[0], *q[1], *q[2]);
  const double l1 = signed_area(*q[0], *q[3], *q[2]) / area, l2 = signed_area(*q[0], *q[1], *q[3]) / area;
  const double u = q[0]->u + l1 * (q[1]->u - q[0]->u) + l2 * (q[2]->u - q[0]->u);
  const double v = q[0]->v + l1 * (q[1]->v - q[0]->v) + l2 * (q[2]->v - q[0]->v);
  return std::fabs(u - q[3]->u) < 1e-4 && std::fabs(v - q[3]->v) < 1e-4;
}

}  // namespace

void add_shapes(std::vector<Shape>& out, const ClipRect& clip, const Picture* texture, BlendMode mode,
                const Vertex* vertices, const int* indices, int index_count) {
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
  if (texture && (texture->w <= 0 || texture->h <= 0 || texture->pixels.empty())) return;
  for (int i = 0; i + 2 < index_count; i += 3) {
    const Vertex* q[4] = {&vertices[indices[i]], &vertices[indices[i + 1]], &vertices[indices[i + 2]], nullptr};
    if (!(std::fabs(signed_area(*q[0], *q[1], *q[2])) > 1e-9)) continue;  // degenerate (or not a number)
    int corners = 3;
    if (i + 5 < index_count && indices[i + 3] == indices[i] && indices[i + 4] == indices[i + 2]) {
      q[3] = &vertices[indices[i + 5]];
      if (is_convex_quad(q, texture != nullptr)) {
        corners = 4;
        i += 3;
      }
    }
    out.emplace_back();
    if (!make_shape(out.back(), clip, texture, mode, q, corners)) out.pop_back();
  }
}

bool hides_below(const Shape& s, const ClipRect& area) {
  if (s.mode != BlendMode::Normal || (s.color >> 24) != 255) return false;
  if (area.x0 < s.box.x0 || area.y0 < s.box.y0 || area.x1 > s.box.x1 || area.y1 > s.box.y1) return false;
  // The area's outermost pixel centres inside the shape, a little away from every edge: so are all of
  // its pixels (the shape is convex).
  const double px[4] = {area.x0 + 0.5, area.x1 - 0.5, area.x1 - 0.5, area.x0 + 0.5};
  const double py[4] = {area.y0 + 0.5, area.y0 + 0.5, area.y1 - 0.5, area.y1 - 0.5};
  double turn = 0;  // the shape's orientation
  for (int e = 0; e < s.corners; ++e) {
    const int f = e + 1 == s.corners ? 0 : e + 1;
    turn += cross(s.x[e], s.y[e], s.x[f], s.y[f]);
  }
  turn = turn > 0 ? 1 : -1;
  for (int e = 0; e < s.corners; ++e) {
    const int f = e + 1 == s.corners ? 0 : e + 1;
    const double ex = s.x[f] - s.x[e], ey = s.y[f] - s.y[e];
    const double margin = 1e-3 * std::sqrt(ex * ex + ey * ey);
    for (int i = 0; i < 4; ++i)
      if (!(cross(ex, ey, px[i] - s.x[e], py[i] - s.y[e]) * turn > margin)) return false;
  }
  if (!s.texture) return true;
  // Every texel the samples there use (and one more on each side, against the fixed-point steps'
  // rounding) is opaque, so each sample is.
  const Picture& tex = *s.texture;
  double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
  for (int i = 0; i < 4; ++i) {
    const double u = s.u0 + s.dudx * px[i] + s.dudy * py[i], v = s.v0 + s.dvdx * px[i] + s.dvdy * py[i];
    u0 = std::min(u0, u);
    u1 = std::max(u1, u);
    v0 = std::min(v0, v);
    v1 = std::max(v1, v);
  }
  const double c0 = std::floor(u0 - 0.5) - 1, c1 = std::floor(u1 - 0.5) + 2;
  const double r0 = std::floor(v0 - 0.5) - 1, r1 = std::floor(v1 - 0.5) + 2;
  if (!(c0 >= 0 && r0 >= 0 && c1 < tex.w && r1 < tex.h)) return false;
  for (int b = static_cast<int>(r0) / Picture::kBandRows; b <= static_cast<int>(r1) / Picture::kBandRows; ++b) {
    const auto bs = static_cast<std::size_t>(b);
    if (!(tex.band_opaque_x0[bs] <= c0 && c1 < tex.band_opaque_x1[bs])) return false;
  }
  return true;
}

void draw_shape(Image& target, const Shape& s, const ClipRect& area) {
  const ClipRect c{std::max(s.box.x0, area.x0), std::max(s.box.y0, area.y0), std::min(s.box.x1, area.x1),
                   std::min(s.box.y1, area.y1)};
  if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
  switch (s.mode) {
    case BlendMode::Normal: draw_mode<BlendMode::Normal>(target, s, c); break;
    case BlendMode::Add: draw_mode<BlendMode::Add>(target, s, c); break;
    case BlendMode::Multiply: draw_mode<BlendMode::Multiply>(target, s, c); break;
    case BlendMode::Screen: draw_mode<BlendMode::Screen>(target, s, c); break;
  }
}

bool use_avx2(bool on) {
#if defined(SALON_RASTER_AVX2)
  avx2_in_use = on && __builtin_cpu_supports("avx2");
  return avx2_in_use;
#else
  return on && false;
#endif
}

void draw_triangles(Image& target, const ClipRect& clip, const Picture* texture, BlendMode mode,
                    const Vertex* vertices, const int* indices, int index_count) {
  const ClipRect c{std::max(0, clip.x0), std::max(0, clip.y0), std::min(target.w, clip.x1),
                   std::min(target.h, clip.y1)};
  std::vector<Shape> shapes;
  add_shapes(shapes, c, texture, mode, vertices, indices, index_count);
  for (const Shape& s : shapes) draw_shape(target, s, c);
}

// ---------------------------------------------------------------------------------------------

Workers::Workers(int helpers) {
  for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
}

Workers::~Workers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void Workers::take_jobs(const Round& round) {
  const std::uint64_t tag = std::uint64_t{round.number} << 32;
  std::uint64_t cur = next_.load();
  for (;;) {
    if ((cur & ~0xFFFFFFFFull) != tag) return;  // a later round
    const auto i = static_cast<int>(cur & 0xFFFFFFFFull);
    if (i >= round.count) return;
    if (!next_.compare_exchange_weak(cur, cur + 1)) continue;
    round.job(round.context, i);
    if (done_.fetch_add(1) + 1 == round.count) {
      std::lock_guard lock(mutex_);
      finished_.notify_all();
    }
    cur = next_.load();
  }
}

void Workers::work() {
  std::uint32_t seen = 0;
  for (;;) {
    Round round;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || round_.number != seen; });
      if (stop_) return;
      round = round_;
      seen = round.number;
    }
    take_jobs(round);
  }
}

void Workers::run(int count, void (*job)(void*, int), void* context) {
  if (threads_.empty() || count <= 1) {
    for (int i = 0; i < count; ++i) job(context, i);
    return;
  }
  Round round;
  {
    std::lock_guard lock(mutex_);
    round_ = {round_.number + 1, job, context, count};
    round = round_;
    done_ = 0;
    next_ = std::uint64_t{round.number} << 32;
  }
  wake_.notify_all();
  take_jobs(round);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return done_.load() == count; });
}

}  // namespace engine::render::raster
