#pragma once
// Display properties set by name, for server data and generic parameter tables. Apart from the display
// header so that only the users of dynamic values pull in the JSON library.
#include <string_view>

#include "engine/display.hpp"
#include "engine/json.hpp"

namespace engine {

// Sets one property of `object` by name. Known names: x, y, xScale, yScale, rotation, alpha, isVisible,
// isHitTestable, anchorX, anchorY, width, height, strokeWidth, name, id, blendMode, and "color"/"fill"
// ([r, g, b, a] in 0..1). Returns false for anything else or a value of the wrong type.
bool set_property(DisplayObject& object, std::string_view key, const Value& value);

}  // namespace engine
