#pragma once
// The edges of the visible area that the scenes lay their items out against. They follow the published
// screen origin, which the design area has already clamped, so on screens wider or taller than the
// design area the items stay on it.
#include "engine/runtime.hpp"

namespace game {

struct ScreenEdges {
  double left = 0, right = 320, bottom = 480;
  double centerX = 160, centerY = 240;
};

inline ScreenEdges screen_edges(const engine::Screen& s) {
  return {s.screenOriginX, s.contentWidth - s.screenOriginX, s.contentHeight - s.screenOriginY, s.contentWidth / 2,
          s.contentHeight / 2};
}

}  // namespace game
