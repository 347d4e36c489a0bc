#include "engine/render/filters.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::render {

namespace {

// Rec. 709 luma weights.
constexpr double kLuma[3] = {0.2126, 0.7152, 0.0722};

// The colour step on premultiplied channels `c` under alpha `a` (same scale): each filter is linear in
// the premultiplied channels, so no division by alpha is needed. Results stay within 0..a.
void filter_channels(double (&c)[3], double a, const FillFilter& f) {
  const double luma = kLuma[0] * c[0] + kLuma[1] * c[1] + kLuma[2] * c[2];
  for (double& v : c) {
    switch (f.kind) {
      case FilterKind::Greyscale: v = luma; break;
      case FilterKind::Brightness: v += f.amount * a; break;
      case FilterKind::Contrast: v = (v - a / 2) * f.amount + a / 2; break;
      case FilterKind::Saturation: v = luma + (v - luma) * f.amount; break;
      case FilterKind::Invert: v = a - v; break;
      case FilterKind::Blur:
      case FilterKind::None: break;
    }
    v = std::clamp(v, 0.0, a);
  }
}

std::vector<std::uint32_t> filter_texels(const Picture& source, const FillFilter& f) {
  std::vector<std::uint32_t> out(source.pixels.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint32_t p = source.pixels[i], a = p >> 24;
    if (a == 0) continue;
    double c[3] = {static_cast<double>((p >> 16) & 0xFF), static_cast<double>((p >> 8) & 0xFF),
                   static_cast<double>(p & 0xFF)};
    filter_channels(c, a, f);
    const auto u8 = [](double v) { return static_cast<std::uint32_t>(v + 0.5); };
    out[i] = (a << 24) | (u8(c[0]) << 16) | (u8(c[1]) << 8) | u8(c[2]);
  }
  return out;
}

// Widths of three box blurs whose sum approximates a Gaussian of `sigma` (each odd).
std::array<int, 3> box_widths(double sigma) {
  constexpr int n = 3;
  const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = (12 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
  const int lower_count = static_cast<int>(std::lround(m));
  std::array<int, 3> widths{};
  for (int i = 0; i < n; ++i) widths[static_cast<std::size_t>(i)] = i < lower_count ? lower : upper;
  return widths;
}

// One box blur of radius r along a line of n texels `stride` apart; texels beyond the ends repeat the
// end texels.
void box_line(const std::uint32_t* in, std::uint32_t* out, int n, std::ptrdiff_t stride, int r) {
  const auto at = [&](int i) { return in[std::clamp(i, 0, n - 1) * stride]; };
  std::uint32_t sum[4] = {0, 0, 0, 0};
  const auto add = [&sum](std::uint32_t p, bool plus) {
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t v = (p >> (8 * k)) & 0xFF;
      sum[k] = plus ? sum[k] + v : sum[k] - v;
    }
  };
  for (int i = -r; i <= r; ++i) add(at(i), true);
  const std::uint32_t width = static_cast<std::uint32_t>(2 * r + 1);
  for (int i = 0; i < n; ++i) {
    std::uint32_t p = 0;
    for (int k = 0; k < 4; ++k) p |= ((sum[k] + width / 2) / width) << (8 * k);
    out[i * stride] = p;
    add(at(i - r), false);
    add(at(i + r + 1), true);
  }
}

// Three box passes along one axis, which together spread each texel like a Gaussian of `sigma` texels.
void blur_axis(std::vector<std::uint32_t>& texels, int w, int h, double sigma, bool horizontal) {
  if (!(sigma >= 0.5) || w <= 0 || h <= 0) return;
  std::vector<std::uint32_t> scratch(texels.size());
  const int lines = horizontal ? h : w, n = horizontal ? w : h;
  const std::ptrdiff_t step = horizontal ? 1 : w, next_line = horizontal ? w : 1;
  for (const int width : box_widths(sigma)) {
    const int r = std::min((width - 1) / 2, 4 * std::max(w, h));  // no wider than needed to flatten all
    for (int line = 0; line < lines; ++line)
      box_line(texels.data() + line * next_line, scratch.data() + line * next_line, n, step, r);
    texels.swap(scratch);
  }
}

double sigma_of(double size, double sigma) { return sigma > 0 ? sigma : size / 6; }

}  // namespace

Picture filter_picture(const Picture& source, const FillFilter& f, double pixel_ratio) {
  if (f.kind != FilterKind::Blur) return make_premultiplied_picture(filter_texels(source, f), source.w, source.h);
  std::vector<std::uint32_t> texels = source.pixels;
  const double k = pixel_ratio > 0 ? pixel_ratio : 1;
  blur_axis(texels, source.w, source.h, sigma_of(f.blur_x, f.sigma_x) * k, true);
  blur_axis(texels, source.w, source.h, sigma_of(f.blur_y, f.sigma_y) * k, false);
  return make_premultiplied_picture(std::move(texels), source.w, source.h);
}

Color filter_color(const Color& colour, const FillFilter& f) {
  double c[3] = {colour.r, colour.g, colour.b};
  filter_channels(c, 1.0, f);
  return {c[0], c[1], c[2], colour.a};
}

const Picture* FilteredPictures::get(const Picture& source, const FillFilter& filter, double pixel_ratio) {
  for (Entry& e : entries_) {
    if (e.source == source.id && e.filter == filter && e.pixel_ratio == pixel_ratio) {
      e.used = frame_;
      return e.picture.get();
    }
  }
  entries_.push_back(
      {source.id, filter, pixel_ratio, std::make_unique<const Picture>(filter_picture(source, filter, pixel_ratio)),
       frame_});
  return entries_.back().picture.get();
}

void FilteredPictures::let_go_of_unused(std::uint64_t frames) {
  ++frame_;
  std::erase_if(entries_, [&](const Entry& e) { return frame_ - e.used > frames; });
}

}  // namespace engine::render
