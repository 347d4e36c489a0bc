#pragma once
// What the menu hands either cross-promotion strip when it starts it.
#include <functional>
#include <memory>
#include <optional>

#include "engine/display.hpp"
#include "engine/json.hpp"

namespace promo {

struct StripParams {
  // A tap on a game: the newer strip passes the store link, the older one the list position.
  std::function<void(const engine::Value&)> item_callback;
  std::shared_ptr<engine::Group> parent_group;
  std::optional<double> title_offset_y;  // newer strip: the title's shift (0)
  std::optional<double> size_x, size_y;  // older strip: the icon size (96 by 130)
  std::optional<double> start_x, start_y;  // older strip: the first icon's place
};

}  // namespace promo
