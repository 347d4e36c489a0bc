/*
 * Decodes a PNG file into a premultiplied 32-bit ARGB picture through libpng. read_png opens the
 * file, checks the signature and owns the libpng structs and buffers; read_rows then reads the
 * header, sets the conversions and packs one row at a time. libpng's errors pass through on_error
 * into the shared reason string and come back as Failed. The caller's picture is assigned only
 * when the result is Done.
 */
#include "engine/render/png_reader.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace engine::render {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Where libpng's errors land: the message is kept, then libpng's jump returns to read_rows.
void on_error(png_structp png, png_const_charp message) {
  // The pointer is the reason string that read_png gave to png_create_read_struct.
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  if (reason && reason->empty()) *reason = message ? message : "cannot be decoded";
  // libpng requires that an error handler never return to it.
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

// Each channel times alpha / 255, rounded (as make_picture does).
inline std::uint32_t mul(std::uint32_t v, std::uint32_t a) {
  // For v = 200 and a = 128, t is 25728 and the result (25728 + 100) >> 8 = 100, with no division.
  const std::uint32_t t = v * a + 128;
  return (t + (t >> 8)) >> 8;
}

// The decoding itself, between libpng's set-up and clean-up. Everything with a destructor lives in the
// caller: libpng leaves this function by a long jump on a corrupt file.
PngRead read_rows(png_structp png, png_infop info, std::FILE* file, int max_side, std::vector<unsigned char>& row,
                  std::vector<std::uint32_t>& pixels, int& w, int& h, bool& opaque, std::string& reason) {
  // Returns 0 when first called; an error in any libpng call below lands here again with a nonzero
  // value.
  if (setjmp(png_jmpbuf(png))) return PngRead::Failed;
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (width == 0 || height == 0) {
    reason = "an empty picture";
    return PngRead::Failed;
  }
  if (width > static_cast<png_uint_32>(max_side) || height > static_cast<png_uint_32>(max_side)) {
    reason = "larger than " + std::to_string(max_side) + " x " + std::to_string(max_side);
    return PngRead::Failed;
  }
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) return PngRead::NotHere;
  // Every colour type to 8-bit RGB or RGBA.
  const int type = png_get_color_type(png, info);
  // Palettes become RGB, low-depth grey becomes 8-bit, and a transparency colour becomes an alpha
  // channel.
  png_set_expand(png);
  png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Must follow the png_set calls: the channels, depth and row size read below then describe the
  // converted rows.
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  if (png_get_bit_depth(png, info) != 8 || (channels != 3 && channels != 4)) return PngRead::NotHere;
  w = static_cast<int>(width);
  h = static_cast<int>(height);
  // Judged by the channel count alone: an RGBA file whose alphas are all 255 still counts as not
  // opaque.
  opaque = channels == 3;
  row.resize(png_get_rowbytes(png, info));
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    const unsigned char* in = row.data();
    std::uint32_t* out = pixels.data() + static_cast<std::ptrdiff_t>(y) * w;
    if (opaque) {
      for (int x = 0; x < w; ++x, in += 3) out[x] = 0xFF000000u | (in[0] << 16) | (in[1] << 8) | in[2];
    } else {
      for (int x = 0; x < w; ++x, in += 4) {
        const std::uint32_t a = in[3];
        // For example, RGBA (200, 100, 0, 128) is stored as 0x80643200.
        out[x] = a == 255 ? 0xFF000000u | (in[0] << 16) | (in[1] << 8) | in[2]
                 : a == 0 ? 0
                          : (a << 24) | (mul(in[0], a) << 16) | (mul(in[1], a) << 8) | mul(in[2], a);
      }
    }
  }
  // An error found after the last row still makes the result Failed.
  png_read_end(png, nullptr);
  return PngRead::Done;
}

}  // namespace

PngRead read_png(const std::string& path, int max_side, Picture& out, std::string& reason) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return PngRead::NotHere;
  unsigned char signature[8];
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
    return PngRead::NotHere;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    reason = "out of memory";
    return PngRead::Failed;
  }
  // The signature check has already consumed these eight bytes, so libpng must not expect them.
  png_set_sig_bytes(png, 8);
  std::vector<unsigned char> row;
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  bool opaque = false;
  const PngRead result = read_rows(png, info, file.get(), max_side, row, pixels, w, h, opaque, reason);
  // Reached on every result, since a libpng error jumps only as far as read_rows.
  png_destroy_read_struct(&png, &info, nullptr);
  if (result == PngRead::Done) out = make_premultiplied_picture(std::move(pixels), w, h, opaque);
  if (result == PngRead::Failed && reason.empty()) reason = "cannot be decoded";
  return result;
}

}  // namespace engine::render
