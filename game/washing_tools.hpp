#pragma once
// What the washing, colouring and style tools share beyond their touch handlers (tool_handlers.hpp):
// the wet drops that fall from wet strands, the bubble groups the shampoo makes and the other tools
// send away, and the replacement of a strand by one of another style or colour.
#include <memory>
#include <string>

#include "app/lib_object.hpp"
#include "engine/display.hpp"
#include "game/hair_strand.hpp"

namespace game {

struct Salon;

// A shampoo bubble group: a group in `bubble_group` holding a few bubble pictures, kept in
// `bubble_list` under its own index. Its "transition" field holds the tween that takes it away.
class BubbleGroup : public app::Item {
 public:
  using app::Item::Item;
  int index = 0;
};

// The drop that falls, now and then, from a wet strand hanging in front. The salon keeps it as its
// item "wet_drop<index>", under the strand's index when it was made.
class WetDrop : public app::SceneObject {
 public:
  explicit WetDrop(Salon& salon);

  // The drop picture, in the salon's effects layer.
  std::shared_ptr<engine::ImageRect> drop;

  // From now on the drop falls from `strand`.
  void set_parent(const StrandPtr& strand);
  // Waits a moment, then lets one drop fall from the strand, and again while the strand stays wet,
  // visible and on screen. Nothing while a wait or a fall is under way.
  void start_animation();

  StrandPtr strand() const { return strand_.lock(); }

 private:
  void fall();
  Salon& salon_;
  std::weak_ptr<hair_strand> strand_;
};

using WetDropPtr = std::shared_ptr<WetDrop>;

// A drop for `strand`, unseen at a third of its height; not stored anywhere yet.
WetDropPtr new_wet_drop(Salon& salon, const StrandPtr& strand);
// "wet_drop" + index, and the salon's drop of that name (null when it has none).
std::string wet_drop_name(int index);
WetDrop* wet_drop_of(Salon& salon, int index);

// Puts a new dry strand of `style` and `color` in the place of `old`: same position, index, turn,
// scales, distance, bubbles, flags and listener field, with a fresh wet overlay of `max_alpha` (none
// on "windows"), on top of its group; hidden but touchable when `old` was hidden. `old` leaves the
// display, the new strand takes its place in hair_array and its wet drop follows it. The new strand
// has no touch handler, no style to take and none of the comb's fields. Returns it, or null when
// `old` is not in the character's hair.
StrandPtr replace_strand(Salon& salon, hair_strand& old, const hair_style& style, int color, double max_alpha);

}  // namespace game
