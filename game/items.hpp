#pragma once
// The salon's tools and glasses (the catalogue) and the shelf they sit on: five pages side by side
// along the bottom of the screen that the player swipes through. The shelf tells taps, swipes and
// drags apart: a tap on a slot or a drag up out of the shelf hands the slot to the tool selection, a
// swipe turns the page, anything else snaps the page back.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/lib_object.hpp"
#include "engine/display.hpp"

namespace game {

struct Salon;

// One record of the catalogue. `tool_set` is the shelf page (1 to 3 tools, 5 glasses; the sprays of
// page 4 are made by the shelf itself); `image_name` is a picture path without its extension.
struct ToolRecord {
  int index;
  int tool_set;
  const char* name;
  const char* image_name;
  double image_width, image_height;
  double offset_x, offset_y;
  // Glasses only: the worn picture (path without extension) and its size.
  const char* out_name = nullptr;
  double out_width = 0, out_height = 0;
};

namespace items {

// The catalogue in shelf order.
inline constexpr std::array<ToolRecord, 15> catalogue{{
    {1, 1, "shampoo", "images/tools/shampoo", 54, 89, -13, -25},
    {2, 1, "shower", "images/tools/shower", 89, 76, -28, -8},
    {3, 1, "towel", "images/tools/towel", 105, 70, -20, -6},
    {4, 1, "dryer", "images/tools/dryer", 96, 88, -5, -5},
    {1, 2, "comb", "images/tools/comb", 84, 49, 0, -3},
    {2, 2, "scissors", "images/tools/scissors", 108, 59, 5, 0},
    {3, 2, "shaver", "images/tools/shaver", 82, 62, 10, -3},
    {4, 2, "magic", "images/tools/magic", 44, 105, 5, -32},
    {1, 3, "iron", "images/tools/iron", 87, 50, 0, -3},
    {2, 3, "curl", "images/tools/curly", 83, 59, 0, -5},
    {3, 3, "loose", "images/tools/loose", 115, 55, 0, -3},
    {1, 5, "glasses", "images/tools/menu_glasses1", 81, 38, 0, 0, "images/tools/glasses1", 100, 35},
    {2, 5, "glasses", "images/tools/menu_glasses2", 81, 38, 0, 0, "images/tools/glasses2", 101, 45},
    {3, 5, "glasses", "images/tools/menu_glasses3", 81, 38, 0, 0, "images/tools/glasses3", 100, 45},
    {4, 5, "glasses", "images/tools/menu_glasses4", 81, 38, 0, 0, "images/tools/glasses4", 104, 33},
}};

// Slots per page, pages 1 to 5.
inline constexpr std::array<int, 5> slots_per_page{4, 4, 3, 8, 4};
// Counts 1 to 11 are tools, 12 to 19 sprays, 20 and above glasses.
inline constexpr int first_glasses_count = 20;

}  // namespace items

// One slot of the shelf: a group holding the tool picture (and, for tools and sprays, the hidden glow
// under it), with its resting place and its tap area. Its "transition" and "timer" fields hold what
// runs on it.
class Slot : public app::Item {
 public:
  using app::Item::Item;
  std::shared_ptr<engine::Group> group() const { return std::static_pointer_cast<engine::Group>(display); }

  int count = 0;     // running number over the whole shelf, from 1
  int index = 0;     // catalogue place (tools, glasses) or colour 1 to 8 (sprays)
  std::string type;  // the record's name, or "spray"
  std::array<engine::Point, 4> polygon{};  // tap area in screen coordinates while its page is shown
  double original_y = 0;
  double width = 0, height = 0;  // the size of its pictures
  const ToolRecord* record = nullptr;  // none for sprays

  std::shared_ptr<engine::ImageRect> shadow, glow;  // null on glasses
  std::shared_ptr<engine::ImageRect> image;
};

using SlotPtr = std::shared_ptr<Slot>;

// The shelf object of the salon.
class Navigator : public app::SceneObject {
 public:
  explicit Navigator(Salon& salon);

  // The four corners of a slot's tap area, clockwise from the top left, in screen coordinates as they
  // are while `page` (1 to 5) is in view.
  std::array<engine::Point, 4> define_tool_poly(const Slot& slot, int page) const;
  // Every slot sinks back to rest: glow off, upright at its resting y, shadow back when it arrives.
  void reset_tools();
  // A hidden slot rises back into view from below the screen; a visible one is left alone.
  void reshow_slot(Slot& slot);

  // The shelf image's touch listener and the end of a shelf gesture.
  bool touch(engine::TouchEvent& event);
  void touch_end_transitions(const engine::TouchEvent& event);

  // The slot of a count (1 based), or null.
  Slot* slot(int count) const;
  bool has_focus() const;

  std::shared_ptr<engine::ImageRect> table;        // the shelf image, which takes the shelf's touches
  std::shared_ptr<engine::Group> navigator_layer;  // every slot, the five pages side by side
  std::shared_ptr<engine::ImageRect> main_dot;
  std::vector<SlotPtr> slots;  // by count

  // A slot's touch listener on "began": the touch of `began` begins on `slot`.
  void press(const SlotPtr& slot, const engine::TouchEvent& began);

  int shelf_page = 0;  // the page in view, 0 to 4
  SlotPtr pressed_slot;  // the slot on which the current touch began, or null
  double oldX = 0;    // the layer's x when the gesture began
  double xStart = 0;  // the finger's offset from the layer

 private:
  friend std::shared_ptr<Navigator> build_shelf(Salon& salon);
  void turn_to(double x, int direction);
  Salon& salon_;
  // The "began" that set pressed_slot. A touch that begins on a tool's part above the shelf image and
  // ends elsewhere never reaches the end of a shelf gesture, so the shelf's own "began" drops a
  // pressed_slot that an earlier touch left.
  struct PressStamp {
    double time_ms = 0, x = 0, y = 0;
  } pressed_by_;
  app::ItemPtr layer_item_;  // navigator_layer's record: its "transition" is the page move
  double page_width_ = 320;
  double bottom_ = 480;
};

using NavigatorPtr = std::shared_ptr<Navigator>;

// Builds the shelf into the salon's `navigator_group`, replacing one that exists, and sets the salon's
// `shelf_line`.
NavigatorPtr build_shelf(Salon& salon);

}  // namespace game
