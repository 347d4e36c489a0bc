#pragma once
// Glasses: the player drags a pair out of the shelf's last page and lets go over the character, where
// it snaps onto the eyes and rides with the head, or over the shelf or high at the top, where it flies
// off the screen and its slot comes back. Worn glasses can be picked up again. Only one pair is out at a
// time; while it is dragged the character's eyes follow it.
#include <memory>
#include <optional>
#include <string>

#include "app/lib_object.hpp"
#include "engine/display.hpp"

namespace game {

struct Salon;
class Slot;

// The pair that is out: the worn picture of its catalogue record. Its "transition" field holds the
// running snap or flight.
class Glasses : public app::Item {
 public:
  using app::Item::Item;
  std::shared_ptr<engine::ImageRect> image() const { return std::static_pointer_cast<engine::ImageRect>(display); }

  int index = 0;                     // the count of its slot (20 to 23)
  std::optional<std::string> group;  // "head" while worn, "" once picked up again; none before
  bool isFocus = false;              // being dragged
  double xStart = 0, yStart = 0;     // the finger's offset from the glasses at the start of the drag
  engine::ListenerId listener;  // drag_glasses while the glasses can be touched; empty: none
};

using GlassesPtr = std::shared_ptr<Glasses>;

// The pair that is out (the item "decor_glasses" of salon_root), or null.
GlassesPtr decor_glasses(const Salon& salon);

// A drag up out of a glasses slot: the pair that is out goes back to its slot, this slot's glasses come
// out under the finger, and the same touch goes on as a drag of them.
void drag_out_glasses(Salon& salon, Slot& slot, engine::TouchEvent& event);

// The glasses' touch handler; it never claims the touch.
bool drag_glasses(Salon& salon, Glasses& glasses, engine::TouchEvent& event);

// Gives the pair that is out its touch handler back (true) or takes it off (false); the showcase view
// shows the glasses untouchable.
void set_glasses_touchable(Salon& salon, bool touchable);

}  // namespace game
