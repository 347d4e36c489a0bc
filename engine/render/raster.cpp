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

// A position (16.16) modulo 2^32, for one 32-bit lane: the vector forms take spans whose positions fit
// 32 bits, so the low 32 bits are all of them.
inline int low32(std::int64_t t) { return static_cast<int>(static_cast<std::uint32_t>(t)); }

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

// A tint's four channels in 16-bit lanes, blue first: one pixel's worth of a vector form's lanes.
inline long long tint_lanes(std::uint32_t tint) {
  return static_cast<long long>((std::uint64_t{tint >> 24} << 48) | (std::uint64_t{(tint >> 16) & 0xFF} << 32) |
                                (std::uint64_t{(tint >> 8) & 0xFF} << 16) | (tint & 0xFF));
}

// Four samples at positions u, v (16.16, one per 32-bit lane), filtered as bilinear16() filters:
// 16-bit lanes, samples 0 and 1 in the low half, 2 and 3 in the high one. A sample past an edge of the
// picture takes the edge's texels as sample<true>() does: a texel and the next with all the weight on
// one of them gives that texel exactly (last_u and last_v: the last column and row that have a next one).
// False, and nothing in p, when all their texels are transparent.
__attribute__((target("avx2"))) inline bool sample4_avx2(const Picture& tex, __m128i last_u, __m128i last_v,
                                                        __m128i u, __m128i v, __m256i& p) {
  const __m256i zero = _mm256_setzero_si256();
  const __m128i low8 = _mm_set1_epi32(0xFF);
  const __m128i iu = _mm_srai_epi32(u, 16), iv = _mm_srai_epi32(v, 16);
  __m128i fu = _mm_and_si128(_mm_srli_epi32(u, 8), low8), fv = _mm_and_si128(_mm_srli_epi32(v, 8), low8);
  const __m128i cu = _mm_min_epi32(_mm_max_epi32(iu, _mm_setzero_si128()), last_u);
  const __m128i cv = _mm_min_epi32(_mm_max_epi32(iv, _mm_setzero_si128()), last_v);
  const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(cu, iu), _mm_cmpeq_epi32(cv, iv));
  if (_mm_movemask_ps(_mm_castsi128_ps(same)) != 0xF) {
    // Before the first texel all the weight goes to it, past the last one to that one.
    const __m128i all = _mm_set1_epi32(256);
    fu = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), iu), fu);
    fu = _mm_blendv_epi8(fu, all, _mm_cmpgt_epi32(iu, last_u));
    fv = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), iv), fv);
    fv = _mm_blendv_epi8(fv, all, _mm_cmpgt_epi32(iv, last_v));
  }
  const __m128i at = _mm_add_epi32(_mm_mullo_epi32(cv, _mm_set1_epi32(tex.w)), cu);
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
  const __m256i f = _mm256_broadcastsi128_si256(_mm_packus_epi32(fv, fu));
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
// form (and of sample() and blend()), so the pixels are the same. Every position along the span fits
// 32 bits, and the picture is at least 2 x 2.
template <BlendMode Mode, Tint T>
__attribute__((target("avx2"))) void span_avx2(std::uint32_t* out, int count, std::int64_t su, std::int64_t sv,
                                               std::int64_t du, std::int64_t dv, const Picture& tex,
                                               std::uint32_t tint) {
  const __m256i k = _mm256_set1_epi64x(tint_lanes(tint));
  const __m128i last_u = _mm_set1_epi32(tex.w - 2), last_v = _mm_set1_epi32(tex.h - 2);
  __m128i u = _mm_setr_epi32(low32(su), low32(su + du), low32(su + 2 * du), low32(su + 3 * du));
  __m128i v = _mm_setr_epi32(low32(sv), low32(sv + dv), low32(sv + 2 * dv), low32(sv + 3 * dv));
  const __m128i step_u = _mm_set1_epi32(low32(4 * du)), step_v = _mm_set1_epi32(low32(4 * dv));
  __m256i p;
  for (; count >= 4; count -= 4, out += 4, u = _mm_add_epi32(u, step_u), v = _mm_add_epi32(v, step_v)) {
    if (!sample4_avx2(tex, last_u, last_v, u, v, p)) continue;  // transparent texels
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
  if (!sample4_avx2(tex, last_u, last_v, u, v, p)) return;
  int* dst = reinterpret_cast<int*>(out);
  _mm_maskstore_epi32(dst, mask, tint_and_blend_avx2<Mode, T>(p, k, _mm_maskload_epi32(dst, mask)));
}

// The same in 512-bit vectors, eight pixels a step, where the processor has AVX-512 (BW and VL).
// GCC 12's own AVX-512 headers leave "undefined" vectors that it then warns of.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define SALON_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
bool has_avx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
}
bool avx512_in_use = has_avx512();

SALON_AVX512 inline __m512i mul8_avx512(__m512i x, __m512i k) {
  const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(x, k), _mm512_set1_epi16(128));
  return _mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8);
}

template <BlendMode Mode>
SALON_AVX512 inline __m512i blend_avx512(__m512i d, __m512i p) {
  const __m512i c255 = _mm512_set1_epi16(255);
  const __m512i alpha = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(p, 0xFF), 0xFF);
  constexpr __mmask32 kAlphaLanes = 0x88888888u;  // the destination keeps its alpha
  if constexpr (Mode == BlendMode::Normal) {
    return _mm512_add_epi16(p, mul8_avx512(d, _mm512_sub_epi16(c255, alpha)));
  } else if constexpr (Mode == BlendMode::Add) {
    return _mm512_mask_blend_epi16(kAlphaLanes, _mm512_min_epi16(_mm512_add_epi16(d, p), c255), d);
  } else if constexpr (Mode == BlendMode::Multiply) {
    return _mm512_mask_blend_epi16(kAlphaLanes, mul8_avx512(d, _mm512_add_epi16(p, _mm512_sub_epi16(c255, alpha))),
                                   d);
  } else {
    return _mm512_add_epi16(d, mul8_avx512(p, _mm512_sub_epi16(c255, d)));
  }
}

// Where each weight of the eight samples comes from in the words [fv 0-3, fu 0-3, fv 4-7, fu 4-7,
// then 256 minus each]: for the samples in the even (or odd) places, one sample a 128-bit lane, the
// rows' weights down and up, and across: 256 - fu for the left texel's four lanes, fu for the right's.
struct Weights8 {
  alignas(64) std::uint16_t index[6][32];
};
constexpr Weights8 make_weights8() {
  Weights8 t{};
  const auto fv = [](int s) { return s + (s >= 4 ? 4 : 0); };
  const auto fu = [](int s) { return 4 + s + (s >= 4 ? 4 : 0); };
  for (int odd = 0; odd < 2; ++odd)
    for (int lane = 0; lane < 4; ++lane)
      for (int k = 0; k < 8; ++k) {
        const int s = 2 * lane + odd, word = 8 * lane + k;
        t.index[3 * odd][word] = static_cast<std::uint16_t>(fv(s));
        t.index[3 * odd + 1][word] = static_cast<std::uint16_t>(16 + fv(s));
        t.index[3 * odd + 2][word] = static_cast<std::uint16_t>(k < 4 ? 16 + fu(s) : fu(s));
      }
  return t;
}
constexpr Weights8 kWeights8 = make_weights8();

// Texel pairs of the upper row `t` and the lower `b` (16-bit lanes, one sample a 128-bit lane) filtered
// down each column, then weighted across, with the weights from table `first` on.
SALON_AVX512 inline __m512i filter_avx512(__m512i t, __m512i b, __m512i f, int first) {
  const __m512i down = _mm512_permutexvar_epi16(_mm512_load_si512(kWeights8.index[first]), f);
  const __m512i up = _mm512_permutexvar_epi16(_mm512_load_si512(kWeights8.index[first + 1]), f);
  const __m512i across = _mm512_permutexvar_epi16(_mm512_load_si512(kWeights8.index[first + 2]), f);
  const __m512i column = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(t, up), _mm512_mullo_epi16(b, down)), 8);
  return _mm512_mullo_epi16(column, across);
}

// Eight samples as sample4_avx2() takes four, their texel pairs gathered: 16-bit lanes, samples 2j and
// 2j + 1 in 128-bit lane j.
SALON_AVX512 inline bool sample8_avx512(const Picture& tex, __m256i last_u, __m256i last_v, __m256i u, __m256i v,
                                        __m512i& p) {
  const __m256i low8 = _mm256_set1_epi32(0xFF), none = _mm256_setzero_si256();
  const __m256i iu = _mm256_srai_epi32(u, 16), iv = _mm256_srai_epi32(v, 16);
  __m256i fu = _mm256_and_si256(_mm256_srli_epi32(u, 8), low8), fv = _mm256_and_si256(_mm256_srli_epi32(v, 8), low8);
  const __m256i cu = _mm256_min_epi32(_mm256_max_epi32(iu, none), last_u);
  const __m256i cv = _mm256_min_epi32(_mm256_max_epi32(iv, none), last_v);
  if ((_mm256_cmpneq_epi32_mask(cu, iu) | _mm256_cmpneq_epi32_mask(cv, iv)) != 0) {
    const __m256i all = _mm256_set1_epi32(256);
    fu = _mm256_mask_mov_epi32(_mm256_mask_mov_epi32(fu, _mm256_cmplt_epi32_mask(iu, none), none),
                               _mm256_cmpgt_epi32_mask(iu, last_u), all);
    fv = _mm256_mask_mov_epi32(_mm256_mask_mov_epi32(fv, _mm256_cmplt_epi32_mask(iv, none), none),
                               _mm256_cmpgt_epi32_mask(iv, last_v), all);
  }
  const __m256i w = _mm256_set1_epi32(tex.w);
  const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(cv, w), cu);
  const void* texels = tex.pixels.data();
  const __m512i top = _mm512_i32gather_epi64(at, texels, 4);
  const __m512i bottom = _mm512_i32gather_epi64(_mm256_add_epi32(at, w), texels, 4);
  const __m512i any = _mm512_or_si512(top, bottom);
  if (_mm512_test_epi64_mask(any, any) == 0) return false;
  const __m256i fw = _mm256_packus_epi32(fv, fu);
  const __m512i f = _mm512_inserti64x4(_mm512_castsi256_si512(fw), _mm256_sub_epi16(_mm256_set1_epi16(256), fw), 1);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i even = filter_avx512(_mm512_unpacklo_epi8(top, zero), _mm512_unpacklo_epi8(bottom, zero), f, 0);
  const __m512i odd = filter_avx512(_mm512_unpackhi_epi8(top, zero), _mm512_unpackhi_epi8(bottom, zero), f, 3);
  p = _mm512_srli_epi16(_mm512_add_epi16(_mm512_unpacklo_epi64(even, odd), _mm512_unpackhi_epi64(even, odd)), 8);
  return true;
}

template <BlendMode Mode, Tint T>
SALON_AVX512 inline __m256i tint_and_blend_avx512(__m512i p, __m512i tint, __m256i d) {
  if constexpr (T != Tint::None) p = mul8_avx512(p, tint);
  return _mm512_cvtusepi16_epi8(blend_avx512<Mode>(_mm512_cvtepu8_epi16(d), p));
}

// span_avx2() eight pixels a step, to the same pixels.
template <BlendMode Mode, Tint T>
SALON_AVX512 void span_avx512(std::uint32_t* out, int count, std::int64_t su, std::int64_t sv, std::int64_t du,
                              std::int64_t dv, const Picture& tex, std::uint32_t tint) {
  const __m512i k = _mm512_set1_epi64(tint_lanes(tint));
  const __m256i last_u = _mm256_set1_epi32(tex.w - 2), last_v = _mm256_set1_epi32(tex.h - 2);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(low32(su)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(low32(du))));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(low32(sv)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(low32(dv))));
  const __m256i step_u = _mm256_set1_epi32(low32(8 * du)), step_v = _mm256_set1_epi32(low32(8 * dv));
  __m512i p;
  for (; count >= 8; count -= 8, out += 8, u = _mm256_add_epi32(u, step_u), v = _mm256_add_epi32(v, step_v)) {
    if (!sample8_avx512(tex, last_u, last_v, u, v, p)) continue;  // transparent texels
    __m256i* dst = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(dst, tint_and_blend_avx512<Mode, T>(p, k, _mm256_loadu_si256(dst)));
  }
  if (count == 0) return;
  // The last one to seven: the lanes past the end repeat the last sample and are neither read nor written.
  const auto mask = static_cast<__mmask8>((1u << count) - 1);
  const __m256i pick = _mm256_min_epi32(lane, _mm256_set1_epi32(count - 1));
  u = _mm256_permutevar8x32_epi32(u, pick);
  v = _mm256_permutevar8x32_epi32(v, pick);
  if (!sample8_avx512(tex, last_u, last_v, u, v, p)) return;
  _mm256_mask_storeu_epi32(out, mask, tint_and_blend_avx512<Mode, T>(p, k, _mm256_maskz_loadu_epi32(mask, out)));
}
#undef SALON_AVX512
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Narrows [first, last) to a run that holds every sample k whose position s + k * d lies in [lo, hi)
// (a run, as positions are linear along a span), and a sample or two more at either end: the callers'
// samples beyond the bounds meet only clear texels, so a few more cost little and change nothing.
// `per_step` is 1 / d.
void run_around(std::int64_t s, std::int64_t d, double per_step, std::int64_t lo, std::int64_t hi, int& first,
                int& last) {
  if (first >= last) return;
  if (d == 0) {
    if (s < lo || s >= hi) last = first;
    return;
  }
  // Where the position crosses lo and hi; a step more each way covers the rounding.
  const double t0 = (static_cast<double>(lo) - static_cast<double>(s)) * per_step;
  const double t1 = (static_cast<double>(hi) - static_cast<double>(s)) * per_step;
  const double t_lo = std::min(t0, t1) - 1, t_hi = std::max(t0, t1) + 2;
  if (t_lo > first) first = t_lo >= last ? last : static_cast<int>(t_lo);
  if (t_hi < last) last = t_hi <= first ? first : static_cast<int>(t_hi);
}

// Steps (16.16) beyond this many texels a pixel take the plain way, one sample at a time.
constexpr std::int64_t kMaxStep = std::int64_t{1} << 40;
constexpr std::int64_t kNoBound = std::int64_t{1} << 62;

constexpr double kOne = 65536.0, kFar = 1e12;

// What a shape's textured spans share, worked out once for all its rows: the texel steps along a row
// (16.16) and the bounds of positions whose texels need no clamping.
struct SpanSetup {
  SpanSetup(const Picture& t, double dudx, double dvdx)
      : tex(t),
        du(static_cast<std::int64_t>(std::clamp(dudx * kOne, -kFar, kFar))),
        dv(static_cast<std::int64_t>(std::clamp(dvdx * kOne, -kFar, kFar))),
        per_du(du != 0 ? 1.0 / static_cast<double>(du) : 0),
        moderate(std::abs(du) <= kMaxStep && std::abs(dv) <= kMaxStep),
        ulim(static_cast<std::uint64_t>(std::max(0, t.w - 1)) << 16),
        vlim(static_cast<std::uint64_t>(std::max(0, t.h - 1)) << 16) {}
  const Picture& tex;
  std::int64_t du, dv;
  double per_du;
  bool moderate;
  std::uint64_t ulim, vlim;
};

// Narrows [first, last) to the samples of a span (16.16, from su, sv) that can meet visible texels,
// from the bands of rows the span passes. Thin pictures (strands of hair) mostly hold transparent texels.
void visible_run(const SpanSetup& setup, std::int64_t su, std::int64_t sv, int& first, int& last) {
  const Picture& tex = setup.tex;
  const std::int64_t dv = setup.dv;
  const std::int64_t va = sv + dv * first, vb = sv + dv * (last - 1);
  const int r0 = static_cast<int>(std::clamp<std::int64_t>(std::min(va, vb) >> 16, 0, tex.h - 1));
  const int r1 = static_cast<int>(std::clamp<std::int64_t>((std::max(va, vb) >> 16) + 1, 0, tex.h - 1));
  int lo = 0, hi = 0;
  tex.visible_in_bands(r0 / Picture::kBandRows, r1 / Picture::kBandRows, lo, hi);
  if (lo >= hi) {
    last = first;
    return;
  }
  // A sample uses the texels at floor(u) and the next: it may meet visible ones for lo - 1 <= u < hi
  // (samples beyond an edge are clamped to it).
  if (lo == 0 && hi == tex.w) return;
  run_around(su, setup.du, setup.per_du, lo == 0 ? -kNoBound : std::int64_t{lo - 1} << 16,
             hi == tex.w ? kNoBound : std::int64_t{hi} << 16, first, last);
}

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
    visible_run(setup, su, sv, first, last);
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
#if defined(SALON_RASTER_AVX2)
  // Groups of eight or four, the picture's edges clamped in the vector forms too, where the positions fit 32 bits.
  if (avx2_in_use && moderate && tex.w >= 2 && tex.h >= 2) {
    const auto fits = [](std::int64_t p) { return p >= INT32_MIN && p <= INT32_MAX; };
    const std::int64_t n = x1 - x0 - 1;
    if (fits(su) && fits(sv) && fits(su + du * n) && fits(sv + dv * n)) {
      if (avx512_in_use)
        span_avx512<Mode, T>(row + x0, x1 - x0, su, sv, du, dv, tex, tint);
      else
        span_avx2<Mode, T>(row + x0, x1 - x0, su, sv, du, dv, tex, tint);
      return;
    }
  }
#endif
  int x = x0;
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

// The first row in [lo, hi] whose centre lies at or past y (hi if none does).
int first_row_past(double y, int lo, int hi) {
  int r = pixel_from(y, lo, hi);
  while (r < hi && r + 0.5 < y) ++r;
  while (r > lo && r - 0.5 >= y) --r;
  return r;
}

// Calls span(row, col0, col1, px, py) for each row of the shape inside `c`, px and py being the
// offsets of the first pixel's centre from pixel (0, 0).
template <class Span>
void for_each_span(const Shape& s, const ClipRect& c, Span&& span) {
  // Each edge counts over the rows whose centres lie in [its upper end, its lower end): a row through a
  // corner meets exactly two. Between the rows where an edge starts or ends the two stay the same.
  int from[4], to[4];
  for (int e = 0; e < s.corners; ++e) {
    const int f = e + 1 == s.corners ? 0 : e + 1;
    from[e] = first_row_past(std::min(s.y[e], s.y[f]), c.y0, c.y1);
    to[e] = s.y[e] == s.y[f] ? from[e] : first_row_past(std::max(s.y[e], s.y[f]), c.y0, c.y1);
  }
  for (int row = c.y0; row < c.y1;) {
    int edge[2], n = 0, next = c.y1;
    for (int e = 0; e < s.corners; ++e) {
      if (from[e] > row) {
        next = std::min(next, from[e]);
      } else if (row < to[e]) {
        if (n < 2) edge[n++] = e;
        next = std::min(next, to[e]);
      }
    }
    if (n < 2) {
      row = next;
      continue;
    }
    const double xa = s.x[edge[0]], ya = s.y[edge[0]], ka = s.slope[edge[0]];
    const double xb = s.x[edge[1]], yb = s.y[edge[1]], kb = s.slope[edge[1]];
    for (; row < next; ++row) {
      const double yc = row + 0.5;
      const double x0 = xa + (yc - ya) * ka, x1 = xb + (yc - yb) * kb;
      const double left = std::min(x0, x1), right = std::max(x0, x1);
      // Pixels whose centre lies in [left, right): shared edges are drawn once.
      const int col0 = pixel_from(left, c.x0, c.x1), col1 = pixel_from(right, c.x0, c.x1);
      if (col0 < col1) span(row, col0, col1, col0 + 0.5, yc);
    }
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

Vectors use_vectors(Vectors widest) {
#if defined(SALON_RASTER_AVX2)
  avx2_in_use = widest != Vectors::Sse2 && __builtin_cpu_supports("avx2");
  avx512_in_use = avx2_in_use && widest == Vectors::Avx512 && has_avx512();
  return avx512_in_use ? Vectors::Avx512 : avx2_in_use ? Vectors::Avx2 : Vectors::Sse2;
#else
  (void)widest;
  return Vectors::Sse2;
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
