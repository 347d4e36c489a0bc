#pragma once
// The salon with the moves that glasses need: turning the shelf to its last page, dragging a pair out
// of its slot and carrying it somewhere. The screen is 640x960, so the visible area is the 320x480
// content: bottom 480, the shelf line at 410, the glasses slots at x 40, 120, 200, 280 and y 437.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "game/glasses.hpp"
#include "tests/game/salon_fixture.hpp"

namespace salon_test {

class GlassesSalonTest : public SalonTest {
 protected:
  static constexpr int kFirstGlasses = 20;

  // A drag through evenly spaced points, finger kept down at the end.
  void carry(engine::Point from, engine::Point to, int steps = 6) {
    for (int i = 1; i <= steps; ++i)
      h->move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
  }
  void swipe(double from_x, double to_x) {
    h->drag({{from_x, 478}, {(from_x + to_x) / 2, 478}, {to_x, 478}});
    h->advance(350);
  }
  void to_page(int page) {  // 0 to 4
    while (nav().shelf_page < page) swipe(250, 150);
    while (nav().shelf_page > page) swipe(150, 250);
  }

  game::GlassesPtr glasses() { return game::decor_glasses(salon()); }

  // Puts the finger on a glasses slot and lifts the pair out of the shelf; the finger stays down at
  // (slot x, 417), where the pair now is.
  void lift_out(int count) {
    to_page(4);
    const engine::Point p = on_screen(slot(count));
    h->down(p.x, p.y);
    h->move(p.x, p.y - 10);
    h->move(p.x, p.y - 20);
  }
  // Lifts a pair out, carries it to `to` and lets go there.
  void drop_at(int count, engine::Point to) {
    lift_out(count);
    const engine::Point p = on_screen(slot(count));
    carry({p.x, p.y - 20}, to);
    h->up(to.x, to.y);
  }
  // A pair dropped in the middle of the screen, once it has settled on the eyes.
  void wear(int count) {
    drop_at(count, {100, 300});
    h->advance(350);
  }

  // Where the glasses are on the screen (their centre).
  engine::Point where(const game::Glasses& g) { return g.display->localToContent(0, 0); }
  // Where worn glasses sit: the salon's glasses point of the character, on screen.
  engine::Point glasses_point() {
    const engine::Point p = salon().glasses_point;
    return character().hair_group->localToContent(p.x, p.y);
  }
  // The left pupil's offset from the centre of its eye.
  engine::Point pupil() {
    const auto& black = character().eye_left->pupil->black;
    return {black->x, black->y};
  }

  // Sounds started from the file `name` (without its extension, which differs between the builds).
  int plays(const std::string& name) {
    int n = 0;
    for (const engine::AudioCall& c : h->rt().audio().calls())
      if (c.op == engine::AudioOp::Play && c.file.stem() == name) ++n;
    return n;
  }
};

}  // namespace salon_test
