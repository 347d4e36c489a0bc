#pragma once
// Hair strands: one tall, narrow picture per strand that hangs from a root on the scalp, with the
// fields the salon's tools keep on it, its wet overlay, the three hair styles and the wet strengths by
// colour, and the two layerings that re-order the strands on screen.
//
// A strand's own frame (the one root and pivot points are given in) has its origin at the picture's
// centre, x to the right, y down, in unscaled picture units. The picture hangs from its anchor, which
// lies at the strand's (x, y) in its group.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/display.hpp"
#include "engine/timers.hpp"

namespace app {
struct App;
}

namespace game {

class Character;

// One hair style: its strand picture size (screen units), its anchor in quarter pixels of the picture,
// its type (also the name of the tool that restyles to it) and its file infix.
struct hair_style {
  int number;
  std::string_view type;
  std::string_view infix;
  double width, height;
  int anchor_x, anchor_y;

  double anchor_fraction_x() const { return anchor_x * 0.25 / width; }
  double anchor_fraction_y() const { return anchor_y * 0.25 / height; }
  // "images/hair/hair" + infix + colour + ".png" and "images/hair/hair" + infix + "_wet.png".
  std::string strand_image(int color) const;
  std::string wet_image() const;
};

inline constexpr std::array<hair_style, 3> hair_styles{{
    {1, "curl", "_curly", 13, 192, 25, 18},
    {2, "loose", "_loose", 15, 190, 22, 21},
    {3, "iron", "_straight", 17, 205, 23, 27},
}};

// The style of a number (1 to 3) or of a type ("curl", "loose", "iron"); null for anything else.
const hair_style* style_by_number(int number);
const hair_style* style_by_type(std::string_view type);

// The greatest opacity of a wet overlay, by colour 1 to 8.
inline constexpr std::array<double, 8> wet_alpha_max{0.07, 0.1, 0.1, 0.13, 0.2, 0.2, 0.25, 0.4};
// wet_alpha_max of a colour; 0 outside 1 to 8.
double wet_alpha_max_of(int color);

// The wet overlay of a strand: the style's wet picture over it, transparent when dry.
class wet_overlay : public engine::ImageRect {
 public:
  double max_alpha = 0;

 protected:
  wet_overlay() = default;
  friend std::shared_ptr<wet_overlay> new_wet_overlay(app::App& app, const hair_style& style, int color);
};

class hair_strand : public engine::ImageRect {
 public:
  int index = 0;  // its place in hair_array, counted from 1
  std::string type;
  int colorIndex = 1;
  std::vector<int> bubbleTable;  // indices of the shampoo bubble groups sitting on it
  double distance = 500;         // sort key of the layerings
  bool back = false;             // crown-edge strand
  std::optional<bool> behind;    // hangs behind the body
  double wet_alpha = 0;          // 0 dry .. 1 soaked
  std::shared_ptr<wet_overlay> wet_image;  // null on "windows"

  // Set and cleared by the tools. The style a style tool will give is DisplayObject::name.
  engine::ListenerId listener;  // the tool's touch handler on the strand; empty: none
  std::optional<int> changeColorNum;
  bool change_hair = false;  // grabbed by comb or towel
  bool change = false;       // combed since the tool was selected
  std::optional<double> original_scale;
  std::optional<double> startAngle;
  double sqCenterX = 0, sqCenterY = 0;
  engine::TweenId transition{};      // empty: none running
  engine::TweenId wet_transition{};  // empty: none running

 protected:
  hair_strand() = default;
  friend std::shared_ptr<hair_strand> new_hair_strand(app::App& app, const hair_style& style, int color);
};

using StrandPtr = std::shared_ptr<hair_strand>;

// A strand picture of a style and colour, in no group, at (0, 0): size, anchors, type and colour set,
// dry, distance 500, index 0. The layouts and the tools that replace strands build them with this.
std::shared_ptr<hair_strand> new_hair_strand(app::App& app, const hair_style& style, int color);
// A wet overlay for such a strand: same size and anchors, opacity 0, max_alpha of the colour.
std::shared_ptr<wet_overlay> new_wet_overlay(app::App& app, const hair_style& style, int color);

// Makes one strand of the character's current style and colour at (x, y) (character coordinates),
// appends it to hair_array and puts it, above its wet overlay, into hair_back_group when `behind` is
// true, else into hair_group. Its rotation and scales come from the hair definition entry of its
// number (defaults 0, 1, 1).
void add_strand(Character& character, double x, double y, bool back, std::optional<bool> behind);

// A point of the strand's own frame in content (screen) coordinates, through every group above it.
engine::Point frame_to_content(const hair_strand& strand, double fx, double fy);
// The root point (0, -height/2) and the pivot point (0, -height/2 * anchorY), on screen.
engine::Point root_point(const hair_strand& strand);
engine::Point pivot_point(const hair_strand& strand);

// The working lists of the layerings, per group of strands. The character keeps one, cleared and
// never freed between calls, so that a warm layering allocates nothing.
struct strand_layering {
  std::vector<std::pair<engine::Group*, std::vector<engine::DisplayObject*>>> fronts;  // to bring forward
  std::vector<std::pair<const engine::Group*, engine::Affine>> placements;            // groups on screen
};

// Sorts the character's hair_array by distance, nearest first, and draws the nearest frontmost, each
// wet overlay right above its strand; with `recompute` every distance is first set to the length from
// `point` (screen coordinates) to the strand's pivot point. Renumbers every index.
void layer_by_nearness(Character& character, engine::Point point, bool recompute);
// Sorts the character's hair_array by distance, farthest first, and brings the combed strands (change
// true) and their overlays to the front, the farthest frontmost; the others keep their draw order.
// Renumbers every index. The finger point takes no part.
void layer_combed(Character& character, engine::Point point);

}  // namespace game
