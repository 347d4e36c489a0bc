// Decodes arbitrary bytes as a PNG file, as a downloaded picture is decoded: the reader must refuse what
// it cannot decode, and a picture it gives must be whole, with its boxes inside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/render/png_reader.hpp"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = "/tmp/png_reader_fuzz." + std::to_string(getpid()) + ".png";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  engine::render::Picture picture;
  std::string reason;
  const auto result = engine::render::read_png(file, 1024, picture, reason);
  std::remove(file.c_str());
  if (result == engine::render::PngRead::Done) {
    check(picture.w > 0 && picture.h > 0 && picture.w <= 1024 && picture.h <= 1024);
    check(picture.pixels.size() == static_cast<std::size_t>(picture.w) * static_cast<std::size_t>(picture.h));
    check(picture.x0 <= picture.x1 && picture.x1 <= picture.w && picture.y0 <= picture.y1 && picture.y1 <= picture.h);
    for (const std::uint32_t p : picture.pixels) {
      const std::uint32_t a = p >> 24;  // premultiplied: no channel above alpha
      check(((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a);
    }
  } else if (result == engine::render::PngRead::Failed) {
    check(!reason.empty());
  }
  return 0;
}
