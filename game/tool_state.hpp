#pragma once
// What the tools keep between touches for one salon: the handler on `eyes_rect` and the scissors
// trail. It is an item of `salon_root`, so it goes with the scene, and a new salon starts afresh.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/lib_object.hpp"
#include "engine/display.hpp"

namespace game {

struct Salon;

class ToolState : public app::Item {
 public:
  // The touch handler the selected tool put on eyes_rect (`eyes_rect.listener`).
  std::optional<engine::ListenerId> eyes_listener;
  // The scissors trail on screen, and the last point it was drawn to; (0, 0) is no point.
  std::vector<engine::ObjectPtr> trail_pieces;
  engine::Point last_trail_point;
  std::uint64_t trail_serial = 0;  // names the trail's removal timers
};

// The salon's tool state, made on first use; null while the salon has no root.
ToolState* tool_state(Salon& salon);

}  // namespace game
