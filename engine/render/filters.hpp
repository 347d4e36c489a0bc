#pragma once
// Fill filters (see FillFilter in display.hpp). An image's filtered picture is made once, on the CPU, and
// kept while it is drawn, so the software and the GPU backend draw the very same texels; a shape's fill
// colour goes through the same colour step.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/display.hpp"
#include "engine/render/picture.hpp"

namespace engine::render {

// `source` with `filter` applied, as a new picture. Blur sizes are in pixels of the plain picture:
// `pixel_ratio` texels each (2 for "-hd" files).
Picture filter_picture(const Picture& source, const FillFilter& filter, double pixel_ratio);

// A plain (not premultiplied) colour through the filter's colour step; a blur leaves it as it is.
Color filter_color(const Color& colour, const FillFilter& filter);

// The filtered pictures of one renderer, by source picture, filter and pixel ratio.
class FilteredPictures {
 public:
  // The filtered picture, made on first use; valid until let_go_of_unused drops it.
  const Picture* get(const Picture& source, const FillFilter& filter, double pixel_ratio);
  // Ends a frame: pictures not asked for during the last `frames` frames are dropped.
  void let_go_of_unused(std::uint64_t frames);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint64_t source = 0;  // the source picture's id
    FillFilter filter;
    double pixel_ratio = 1;
    std::unique_ptr<const Picture> picture;  // stays in place while the list grows
    std::uint64_t used = 0;
  };
  std::vector<Entry> entries_;  // a handful at a time: searched in order
  std::uint64_t frame_ = 0;
};

}  // namespace engine::render
