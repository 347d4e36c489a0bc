/*
 * Keeps a layout template and a creative as JSON text and paints the creative's pictures from
 * formulas, so no image files are needed beside the tests. The three parts are tied by name: an
 * item's "asset" in the template is a key in the creative's "assets", and the last part of that
 * entry's URL is the file name written to the cache folder. Renaming one of them means changing
 * the others too.
 */
#pragma once
// A rich portrait house-ad creative for the view's tests, screenshots and benchmark: its layout template
// (three bands, every placement rule, layers, a group, a rating with a user count, a blurred background,
// a filter, close, action and block areas) and its images, written into "xpcache/" at both densities.
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/json.hpp"
#include "tests/support/pictures.hpp"

namespace testing_support {

// Blocks are numbered from 1, and each item has its own z. The widths and heights of the picture
// items equal the plain sizes drawn below, so a size changed here should change there as well. The
// icon, name and stars share the group "info", which "info_place" positions as one in block 3.
inline const char* kRichTemplate = R"({
  "version": 3,
  "layout": {
    "type": "portrait",
    "blocks": [{"h": 64}, {"h": 250}, {"h": 0}],
    "items": {
      "blocker": {"type": "rect", "z": 0, "layer": "back", "color": [0, 0, 0, 0], "touch_id": "block"},
      "background": {"asset": "bg", "z": 1, "layer": "back", "blur": 16},
      "shade": {"type": "rect", "z": 2, "layer": "back", "color": [0.1, 0.05, 0.2, 0.35]},
      "top_bar": {"type": "rect", "z": 3, "h": 64, "position": "relative", "block": 1, "top": true,
                  "color": [1, 1, 1, 0.85]},
      "title": {"asset": "title", "z": 4, "w": 190, "h": 38, "position": "relative", "block": 1,
                "block_align": true, "align_x": 0.5, "align_y": 0.5},
      "close": {"asset": "close", "z": 20, "w": 34, "h": 34, "layer": "front", "position": "relative",
                "block": 1, "right": true, "top": true, "offset_x": -10, "offset_y": 15, "touch_id": "close"},
      "screen": {"asset": "screen", "z": 5, "w": 250, "h": 230, "position": "relative", "block": 2,
                 "block_align": true, "align_mode": "space", "align_x": 0.5, "align_y": 0.5,
                 "custom_params": {"rotation": -3}},
      "icon": {"asset": "icon", "z": 6, "w": 64, "h": 64, "group": "info", "x": -70, "y": 0},
      "name": {"asset": "name", "z": 7, "w": 120, "h": 26, "group": "info", "x": 30, "y": -14},
      "stars": {"type": "rating", "z": 8, "group": "info", "x": 52, "y": 22, "item_width": 205},
      "info_place": {"type": "control", "z": 9, "object": "groups", "object_id": "info",
                     "position": "relative", "block": 3, "align_x": 0.5, "align_y": 0.15},
      "button": {"asset": "button", "z": 10, "w": 230, "h": 58, "position": "relative", "block": 3,
                 "bottom": true, "offset_y": -34, "touch_id": "action",
                 "effect": {"name": "saturation", "params": {"amount": 1.3}}},
      "badge": {"asset": "badge", "z": 11, "w": 60, "h": 60, "layer": "front", "x": 170, "y": -10,
                "fix_coords": true}
    }
  }
})";

// "tpl_version" matches the template's "version". The two show flags are written differently, one
// as true and one as 1.
inline const char* kRichCreative = R"({
  "id": 11, "tpl_version": 3, "url": "market://details?id=com.pimvel.bakery",
  "rating_value": 4.26, "rating_show": true, "users_value": 1234567, "users_show": 1,
  "assets": {
    "bg": "http://127.0.0.1/xp/bakery_bg.png", "title": "http://127.0.0.1/xp/bakery_title.png",
    "close": "http://127.0.0.1/xp/close.png", "screen": "http://127.0.0.1/xp/bakery_screen.png",
    "icon": "http://127.0.0.1/xp/bakery_icon.png", "name": "http://127.0.0.1/xp/bakery_name.png",
    "button": "http://127.0.0.1/xp/install.png", "badge": "http://127.0.0.1/xp/free.png"
  }
})";

// Text that does not parse becomes a default Value instead of an error, so a typo in the JSON
// above shows only in what the caller makes of it.
inline engine::Value decoded(const char* text) { return engine::json_decode(text).value_or(engine::Value()); }

// The creative's images in `documents`/xpcache, plain and "-hd".
inline void write_rich_creative_images(const std::filesystem::path& documents) {
  const auto dir = documents / "xpcache";
  // Paints one picture at both densities. The colour function sees only fractions of the width and
  // height, so the "-hd" file has the same design with twice the pixels each way.
  const auto both = [&](const std::string& name, int w, int h, const std::function<Rgba(double, double)>& colour) {
    for (const int k : {1, 2}) {
      const std::string file = k == 1 ? name + ".png" : name + "-hd.png";
      // The half samples the middle of a pixel, which keeps the picture symmetric: 34 pixels run
      // from about 0.015 to 0.985 and never touch 0 or 1.
      write_png(dir / file, w * k, h * k, [&](int x, int y) { return colour((x + 0.5) / (w * k), (y + 0.5) / (h * k)); });
    }
  };
  // dx and dy are zero except within r of an edge, so only the corners are cut. With r = 0.25, the
  // point (0.05, 0.05) gives 0.08 > 0.0625 and is transparent, while (0.05, 0.5) gives 0.04 and is
  // filled. As r is a fraction of each side, corners are stretched on wide pictures.
  const auto round_box = [](double u, double v, double r, Rgba fill) {
    const double dx = std::max({r - u, u - (1 - r), 0.0}), dy = std::max({r - v, v - (1 - r), 0.0});
    return dx * dx + dy * dy <= r * r ? fill : Rgba{0, 0, 0, 0};
  };
  both("bakery_bg", 180, 285, [](double u, double v) {
    // Diagonal bands, since u + v is constant along each: a sum of 0.53 falls in band 5, which is
    // odd and gets the darker green value.
    const bool stripe = static_cast<int>((u + v) * 10) % 2 == 0;
    return Rgba{static_cast<int>(250 - 60 * v), stripe ? 170 : 140, static_cast<int>(120 + 100 * u), 255};
  });
  both("bakery_title", 190, 38, [&](double u, double v) {
    // Stands in for lettering: of 24 columns every third is a gap, so u = 0.05 (column 1) is white
    // and u = 0.13 (column 3) is not.
    const bool letters = v > 0.3 && v < 0.7 && static_cast<int>(u * 24) % 3 != 0;
    return round_box(u, v, 0.2, letters ? Rgba{255, 255, 255, 255} : Rgba{230, 90, 40, 255});
  });
  both("close", 34, 34, [](double u, double v) {
    const double du = u - 0.5, dv = v - 0.5;
    if (du * du + dv * dv > 0.25) return Rgba{0, 0, 0, 0};
    // Near-equal distances from the centre mark both diagonals at once, and 0.28 ends the arms
    // inside the disc.
    const bool cross = std::fabs(std::fabs(du) - std::fabs(dv)) < 0.07 && std::fabs(du) < 0.28;
    return cross ? Rgba{255, 255, 255, 255} : Rgba{50, 50, 50, 255};
  });
  both("bakery_screen", 250, 230, [](double u, double v) {
    const double cx = u - 0.5, cy = v - 0.55;
    // The white frame is tested first, so it stays whole whatever is painted inside it.
    if (u < 0.03 || u > 0.97 || v < 0.03 || v > 0.97) return Rgba{255, 255, 255, 255};
    if (cx * cx + cy * cy < 0.06) return Rgba{200, 120, 60, 255};  // a cake
    return Rgba{255, static_cast<int>(220 - 80 * v), 200, 255};
  });
  both("bakery_icon", 64, 64, [&](double u, double v) {
    return round_box(u, v, 0.25, Rgba{static_cast<int>(240 - 80 * v), 110, static_cast<int>(80 + 120 * u), 255});
  });
  both("bakery_name", 120, 26, [](double u, double v) {
    const bool ink = v > 0.2 && v < 0.8 && static_cast<int>(u * 30) % 4 != 0;
    return ink ? Rgba{40, 40, 60, 255} : Rgba{0, 0, 0, 0};
  });
  both("install", 230, 58, [&](double u, double v) {
    // The letters keep to the middle half of the button: u = 0.36 is column 14 and white, u = 0.31
    // is column 12 and a gap.
    const bool letters = v > 0.35 && v < 0.65 && u > 0.25 && u < 0.75 && static_cast<int>(u * 40) % 3 != 0;
    return round_box(u, v, 0.3, letters ? Rgba{255, 255, 255, 255} : Rgba{60, static_cast<int>(200 - 60 * v), 80, 255});
  });
  both("free", 60, 60, [](double u, double v) {
    const double du = u - 0.5, dv = v - 0.5;
    return du * du + dv * dv <= 0.25 ? Rgba{250, 210, 40, 255} : Rgba{0, 0, 0, 0};
  });
}

}  // namespace testing_support
