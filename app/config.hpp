#pragma once
// The engine's content configuration: a 320x480 portrait content area, letterboxed, 60 frames per
// second, "-hd" pictures from a display scale of 1.75; the first menu's pictures decoded from the start.
#include "engine/runtime.hpp"
#include "game/scenes.hpp"

namespace app::config {

inline constexpr int content_width = 320;
inline constexpr int content_height = 480;
inline constexpr const char* scale = "letterbox";
inline constexpr int fps = 60;
inline constexpr const char* image_suffix = "-hd";
inline constexpr double image_suffix_scale = 1.75;

// Applies the content configuration to an engine configuration.
inline void apply(engine::RuntimeConfig& c) {
  c.contentWidth = content_width;
  c.contentHeight = content_height;
  c.fps = fps;
  c.hdSuffix = image_suffix;
  c.hdScale = image_suffix_scale;
  c.startPictures = game::first_scene_pictures();  // decoding while the runtime and the game start
}

}  // namespace app::config
