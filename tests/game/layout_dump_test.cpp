// The layout of each screen read back from the display tree of the real game, headless, against the
// numbers the screens are drawn to: where every item stands, its size, and the timings of what moves.
// The 768x1024 screen shows 20 more content units on each side (left -20, right 340, bottom 480), so
// a position taken from the wrong edge shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game/lib_character.hpp"
#include "game/menu.hpp"
#include "tests/game/menu_support.hpp"
#include "tests/game/salon_fixture.hpp"

namespace {

using testing_support::Harness;
using testing_support::HarnessOptions;

constexpr double kLeft = -20, kRight = 340, kBottom = 480, kCx = 160, kCy = 240;

HarnessOptions wide_screen() {
  HarnessOptions o;
  o.screenWidth = 768;
  o.screenHeight = 1024;
  return o;
}

// An item as it shows on the screen: the centre and size of its content bounds.
struct Placed {
  const char* name;
  double x, y, w, h;
};

void expect_placed(Harness& h, const std::vector<Placed>& table) {
  for (const Placed& p : table) {
    SCOPED_TRACE(p.name);
    const engine::ObjectPtr object = h.find(p.name);
    ASSERT_TRUE(object);
    const engine::Bounds b = object->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, p.x, 1e-6);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, p.y, 1e-6);
    EXPECT_NEAR(b.width(), p.w, 1e-6);
    EXPECT_NEAR(b.height(), p.h, 1e-6);
  }
}

// Steps frame by frame until `done` holds (at most `limit` ms); returns the time it took.
template <typename Done>
double time_until(Harness& h, Done done, double limit = 6000) {
  const double start = h.rt().now_ms();
  while (!done() && h.rt().now_ms() - start < limit) h.frames(1);
  return h.rt().now_ms() - start;
}

constexpr double kFrame = 1000.0 / 60;

TEST(LayoutDump, Menu) {
  Harness h(wide_screen());
  menu_test::settle(h, 100);
  ASSERT_EQ(h.scene(), "menu");
  expect_placed(h, {
                       {"background", kCx, kCy, 360, 570},
                       {"privacy", kCx, kBottom - 108 - 27.0 / 2, 93, 27},
                       {"crosspromo_bg", kCx, kBottom - 118.0 / 2, 360, 118},
                       {"button_start", kRight - 55, kBottom - 165, 91, 91},
                       {"button_start_logo", kCx - 76, kCy - 148, 165, 80},
                       {"button_music", kLeft + 30, kBottom - 140, 53, 53},
                   });
  const engine::Bounds version = h.find("version")->contentBounds();
  EXPECT_NEAR(version.xMin, kLeft + 2, 1e-6);
  EXPECT_NEAR(version.yMax, kBottom, 1e-6);

  // The idle bounce of Play: 2000 ms at rest, then five squash-and-stretch steps, again and again.
  const engine::ObjectPtr play = h.find("button_start");
  const auto at_rest = [&] { return play->xScale == 1 && play->yScale == 1; };
  time_until(h, at_rest);
  time_until(h, [&] { return !at_rest(); });  // the first squash begins
  const double rest = time_until(h, at_rest), cycle_start = h.rt().now_ms();
  EXPECT_NEAR(rest, 650, 2 * kFrame) << "the squash and stretch steps: 150 + 150 + 125 + 125 + 100 ms";
  EXPECT_NEAR(time_until(h, [&] { return !at_rest(); }), 2000, 2 * kFrame) << "the rest between bounces";
  struct Step {
    double end_ms, sx, sy;  // from the end of the rest
  };
  const Step steps[] = {{150, 1.2, 0.9}, {300, 0.9, 1.2}, {425, 1.1, 0.95}, {550, 0.95, 1.1}};
  struct Sample {
    double t, sx, sy;
  };
  std::vector<Sample> samples;
  const double squash = h.rt().now_ms();
  while (h.rt().now_ms() - squash < 700) {
    samples.push_back({h.rt().now_ms() - squash, play->xScale, play->yScale});
    h.frames(1);
  }
  for (const Step& s : steps) {
    SCOPED_TRACE(s.end_ms);
    // Frames fall where they fall: the scales pass within a frame's change of the step's end.
    bool passed = false;
    for (const Sample& m : samples) {
      passed |= std::abs(m.t - s.end_ms) <= 2 * kFrame && std::abs(m.sx - s.sx) <= 0.025 &&
                std::abs(m.sy - s.sy) <= 0.025;
    }
    EXPECT_TRUE(passed);
  }
  EXPECT_GT(squash - cycle_start, 1900);

  // A press disables the buttons; they come back 300 ms after its bounce ends, about 600 ms in all. A
  // button that is not Play leaves the menu in place, so the re-enabling shows.
  game::MenuRoot& root = *dynamic_cast<game::Menu*>(h.rt().scenes().find("menu"))->root;
  ASSERT_TRUE(root.button_press(root.item("button_music")));
  EXPECT_FALSE(root.buttons_enabled);
  EXPECT_NEAR(time_until(h, [&] { return root.buttons_enabled; }), 600, 3 * kFrame);
  EXPECT_EQ(h.scene(), "menu");
}

TEST(LayoutDump, CharacterChoice) {
  Harness h(wide_screen());
  menu_test::settle(h);
  menu_test::tap(h, "button_start");
  menu_test::settle(h, 700);
  ASSERT_EQ(h.scene(), "choose_menu");
  const double mid = (45 + kBottom) / 2;  // halfway between the Next button and the bottom
  std::vector<Placed> table = {
      {"background", kCx, kCy, 360, 570},
      {"overlay", kCx, kCy, 360, 570},
      {"next_button", kRight - 35, 45, 47, 42},
      {"home_button", kLeft + 35, 45, 49, 49},
  };
  const struct {
    double x, dy;
  } slots[] = {{kCx - 72, -85}, {kCx + 72, -85}, {kCx - 72, 100}, {kCx + 72, 100}};
  std::vector<std::string> names;  // the table keeps pointers into these
  names.reserve(16);
  for (int i = 1; i <= 4; ++i) {
    const double x = slots[i - 1].x, y = mid + slots[i - 1].dy;
    const auto name = [&](const char* stem) { return names.emplace_back(stem + std::to_string(i)).c_str(); };
    table.push_back({name("character_"), x, y, 145 * 0.9, 178 * 0.9});
    for (const char* lamp : {"lamp_shadow_", "lamp_light_", "lamp_"}) table.push_back({name(lamp), x, y - 10, 121 * 0.9, 189 * 0.9});
  }
  expect_placed(h, table);

  // The overlay fades to 0.12 over 300 ms at the first choice.
  menu_test::tap(h, "character_3");
  const engine::ObjectPtr overlay = h.find("overlay");
  EXPECT_NEAR(time_until(h, [&] { return overlay->alpha >= 0.12 - 1e-9; }), 300, 2 * kFrame);
}

class LayoutDumpSalon : public salon_test::SalonTest {};

TEST_F(LayoutDumpSalon, StylingView) {
  enter(1, wide_screen());
  const game::Salon& s = salon();
  const double sy = kBottom - 160;
  expect_placed(*h, {
                        {"chair", kCx, kBottom - 114, 252, 185},
                        {"table", kCx, kBottom - 69.0 / 2, 360, 69},
                        {"dot_1", kCx - 34, kBottom - 6, 8, 8},
                        {"dot_2", kCx - 17, kBottom - 6, 8, 8},
                        {"dot_3", kCx, kBottom - 6, 8, 8},
                        {"dot_4", kCx + 17, kBottom - 6, 8, 8},
                        {"dot_5", kCx + 34, kBottom - 6, 8, 8},
                        {"bg_light", kCx, kCy, 335, 563},
                        {"back_overlay", kCx, kCy, 360, 570},
                    });
  EXPECT_EQ(s.navigator->main_dot->localToContent(0, 0).x, kCx - 34);
  EXPECT_EQ(s.navigator->main_dot->localToContent(0, 0).y, kBottom - 6);
  EXPECT_DOUBLE_EQ(s.shelf_line, kBottom - 70);
  struct Button {
    const std::shared_ptr<engine::PushButton>& button;
    double x, y, w, h;
  };
  const Button buttons[] = {{s.next_button, kRight - 35, 45, 47, 42},
                            {s.back_button, kLeft + 35, kBottom - 35, 47, 42},
                            {s.home_button, kLeft + 35, 45, 49, 49},
                            {s.photo_button, kRight - 35, kBottom - 35, 49, 49}};
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.button->name);
    const engine::Point at = b.button->localToContent(0, 0);
    EXPECT_DOUBLE_EQ(at.x, b.x);
    EXPECT_DOUBLE_EQ(at.y, b.y);
    EXPECT_DOUBLE_EQ(b.button->contentWidth(), b.w);
    EXPECT_DOUBLE_EQ(b.button->contentHeight(), b.h);
  }
  EXPECT_DOUBLE_EQ(s.character_group->x, kCx);
  EXPECT_DOUBLE_EQ(s.character_group->y, sy);
}

// Each character's figure as it sits in the chair: its pictures' sizes and places in character
// coordinates, its hair, and the salon's face rectangle, layering point and glasses point for it.
TEST_F(LayoutDumpSalon, Characters) {
  struct Picture {
    const char* item;
    double w, h, x, y;
  };
  struct Case {
    int id;
    Picture head, body, eyes, blink;
    engine::Point eye_left, eye_right;
    double pupil;
    std::size_t strands;
    const char* strand_image;  // the style and colour every strand starts with
    double face_x, face_y1;    // face_rect: Cx -/+ face_x, Cy + face_y1 .. Cy - 65
    engine::Point sort, glasses;
  };
  const Case cases[] = {
      {1, {"head_normal", 112, 143, 0, -48}, {"body", 264, 248, 0, 35}, {"eyes_bg", 67, 18, 0, -125},
       {"eyes_blink", 112, 143, 0, -120}, {-22.5, -125}, {22.5, -125}, 14, 164, "images/hair/hair_loose3.png", 38,
       -130, {-30, -230}, {0.5, -121}},
      {2, {"head_normal", 107, 145, 0, -50}, {"body", 262, 243, 0, 35}, {"eyes_bg", 67, 19, 0, -126},
       {"eyes_blink", 107, 145, 0, -122}, {-21, -127}, {21, -127}, 14, 155, "images/hair/hair_straight5.png", 36,
       -140, {0, -200}, {0, -124}},
      {3, {"head_normal", 109, 139, 0, -53}, {"body", 263, 254, 0, 35}, {"eyes_bg", 64, 19, 0, -123},
       {"eyes_blink", 109, 139, 0, -123}, {-21, -125}, {21, -125}, 14, 164, "images/hair/hair_curly8.png", 38,
       -140, {-10, -200}, {0, -124}},
      {4, {"head_normal", 115, 151, 0, -48}, {"body", 313, 239, 0, 35}, {"eyes_bg", 65, 19, 0, -132},
       {"eyes_blink", 115, 151, 0, -123}, {-21, -132.5}, {21, -132.5}, 13, 165, "images/hair/hair_straight5.png",
       38, -135, {-50, -250}, {0, -128}},
  };
  const double cx = kCx, cy = kBottom - 160;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    enter(c.id, wide_screen());
    game::Character& ch = character();
    for (const Picture& p : {c.head, c.body, c.eyes, c.blink}) {
      SCOPED_TRACE(p.item);
      const engine::ObjectPtr o = ch.item_object(p.item);
      ASSERT_TRUE(o);
      EXPECT_DOUBLE_EQ(o->width, p.w);
      EXPECT_DOUBLE_EQ(o->height, p.h);
      EXPECT_DOUBLE_EQ(o->x, p.x);
      EXPECT_DOUBLE_EQ(o->y, p.y);
    }
    EXPECT_DOUBLE_EQ(ch.item_object("head_normal")->anchorY, 1) << "heads hang from their lower edge";
    for (const auto& [name, at] : {std::pair{"eye_left", c.eye_left}, std::pair{"eye_right", c.eye_right}}) {
      SCOPED_TRACE(name);
      const auto* eye = dynamic_cast<const game::CharacterEye*>(ch.item(name));
      ASSERT_TRUE(eye && eye->pupil && eye->pupil->black);
      EXPECT_DOUBLE_EQ(eye->group->x, at.x);
      EXPECT_DOUBLE_EQ(eye->group->y, at.y);
      EXPECT_DOUBLE_EQ(eye->pupil->black->width, c.pupil);
      EXPECT_DOUBLE_EQ(eye->pupil->black->height, c.pupil);
    }
    ASSERT_EQ(ch.hair_array.size(), c.strands);
    for (const auto& strand : ch.hair_array) EXPECT_EQ(strand->image(), c.strand_image);

    const game::Salon& s = salon();
    ASSERT_TRUE(s.face_rect);
    EXPECT_DOUBLE_EQ(s.face_rect->x1, cx - c.face_x);
    EXPECT_DOUBLE_EQ(s.face_rect->x2, cx + c.face_x);
    EXPECT_DOUBLE_EQ(s.face_rect->y1, cy + c.face_y1);
    EXPECT_DOUBLE_EQ(s.face_rect->y2, cy - 65);
    EXPECT_DOUBLE_EQ(s.sort_point.x, cx + c.sort.x);
    EXPECT_DOUBLE_EQ(s.sort_point.y, cy + c.sort.y);
    EXPECT_DOUBLE_EQ(s.glasses_point.x, c.glasses.x);
    EXPECT_DOUBLE_EQ(s.glasses_point.y, c.glasses.y);
  }
}

TEST_F(LayoutDumpSalon, Showcase) {
  enter(2, wide_screen());
  const game::Salon& s = salon();
  const engine::Point next = s.next_button->localToContent(0, 0);
  h->tap(next.x, next.y);
  const engine::ObjectPtr black = h->find("transition_rect");
  ASSERT_TRUE(black);
  EXPECT_NEAR(black->contentWidth(), 360, 1e-6);
  EXPECT_NEAR(black->contentHeight(), 570, 1e-6);
  // 500 ms to black, the swap behind it, 500 ms back.
  EXPECT_NEAR(time_until(*h, [&] { return black->alpha >= 1; }), 500, 2 * kFrame);
  EXPECT_DOUBLE_EQ(s.character_group->xScale, 1);
  EXPECT_DOUBLE_EQ(s.character_group->y, kBottom - 130);
  EXPECT_NEAR(time_until(*h, [&] { return !black->is_live(); }), 500, 2 * kFrame);
  EXPECT_FALSE(h->find("transition_rect"));

  struct Shown {
    const char* name;
    bool visible;
  };
  const Shown shown[] = {{"home_button", true}, {"back_button", true}, {"photo_button", false},
                         {"next_button", false}, {"chair", false},     {"bg_light", false},
                         {"back_overlay", false}, {"background", true}};
  for (const Shown& v : shown) {
    SCOPED_TRACE(v.name);
    ASSERT_TRUE(h->find(v.name));
    EXPECT_EQ(h->find(v.name)->isVisible, v.visible);
  }
  EXPECT_FALSE(s.navigator_group->isVisible);
  EXPECT_DOUBLE_EQ(s.character_group->x, kCx);
  EXPECT_DOUBLE_EQ(s.character_group->yScale, 1);
}

}  // namespace
