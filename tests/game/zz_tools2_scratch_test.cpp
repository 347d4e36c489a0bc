/*
 * Drives shampoo, spray, shower, curl and dryer in turn over one game, each on what the steps
 * before it left, and saves screenshots for looking at; it asserts nothing itself.
 */
#include "tests/game/hair_tools_fixture.hpp"
#include <cstdio>
namespace salon_test {
class Scratch : public HairToolTest {
 protected:
  // The pointer stays down between rows and sends each point twice.
  void sweep(double x0, double x1, double y0, double y1, double step) {
    h->down(x0, y0);
    for (double y = y0; y <= y1; y += step)
      for (double x = x0; x <= x1; x += step) { h->move(x, y); h->move(x, y); }
    h->up(x1, y1);
  }
};
TEST_F(Scratch, Shots) {
  enter(1);
  select("shampoo");
  sweep(110, 210, 120, 260, 9);
  h->advance(300);
  h->screenshot("/tmp/tools2/foam.png");
  select("spray", 6);
  sweep(110, 160, 130, 300, 6);
  h->advance(400);
  h->screenshot("/tmp/tools2/colour.png");
  shower_everything();
  h->advance(2500);
  h->screenshot("/tmp/tools2/wet.png");
  select("curl");
  sweep(170, 230, 130, 330, 6);
  h->advance(300);
  h->screenshot("/tmp/tools2/curl.png");
  select("dryer");
  h->down(40, 200);
  for (int i = 0; i < 20; ++i) h->move(40 + i, 200);
  // Taken before up(), while the dryer is still held.
  h->screenshot("/tmp/tools2/dryer.png");
  h->up(60, 200);
}
}
