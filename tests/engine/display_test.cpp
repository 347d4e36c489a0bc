/*
 * Checks the display tree from its geometry up to its derived sizes. The transform tests compose
 * translation, rotation and scale through nested groups and back again, and the bounds tests build
 * on the same maths. The tree tests cover insertion, reordering, removal and listeners that change
 * the tree during a dispatch; a removed object stays inert even while a shared pointer still holds
 * it. The last tests set properties by name and check that sizes follow a changed text or radius.
 * Expected values are worked out by hand, mostly from small whole numbers.
 */
#include "engine/display.hpp"
#include "engine/properties.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Affine;
using engine::Group;
using engine::Point;
using engine::Rect;

constexpr double kEps = 1e-9;
// Both the sine and the cosine of 45 degrees.
const double kHalfRoot2 = std::sqrt(0.5);

void expect_point(const Point& p, double x, double y) {
  EXPECT_NEAR(p.x, x, kEps);
  EXPECT_NEAR(p.y, y, kEps);
}

// The anchors keep their defaults, which put x and y at the centre of the rectangle, not at a
// corner.
std::shared_ptr<Rect> rect_at(double x, double y, double w, double h) {
  auto r = Rect::make(w, h);
  r->x = x;
  r->y = y;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Transforms

TEST(DisplayTransform, PlacesLocalPointsByTranslateRotateScale) {
  // The point (lx, ly) is local to the object and (cx, cy) is where it must land in content units.
  // Scale applies first, then rotation, then translation: for "scaled then rotated", (1, 1)
  // becomes (2, 3), turns to (-3, 2) and lands at (7, 22).
  struct Case {
    const char* what;
    double rotation, xScale, yScale;
    double lx, ly;
    double cx, cy;
  };
  // Object at (10, 20); rotation is clockwise on a y-down screen, so +x turns towards +y.
  const Case cases[] = {
      {"plain", 0, 1, 1, 5, 3, 15, 23},
      {"rotated 90", 90, 1, 1, 5, 0, 10, 25},
      {"rotated -90", -90, 1, 1, 5, 0, 10, 15},
      {"rotated 180", 180, 1, 1, 5, 3, 5, 17},
      {"mirrored", 0, -1, 1, 5, 3, 5, 23},
      {"flipped", 0, 1, -1, 5, 3, 15, 17},
      {"scaled then rotated", 90, 2, 3, 1, 1, 10 - 3, 20 + 2},
      {"mirrored and rotated 90", 90, -1, 1, 5, 0, 10, 15},
  };
  // One object through every case: what it kept of the turn before must not leak into the next.
  auto r = rect_at(10, 20, 4, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    r->rotation = c.rotation;
    r->xScale = c.xScale;
    r->yScale = c.yScale;
    expect_point(r->localToContent(c.lx, c.ly), c.cx, c.cy);
  }
}

// The transform is the one worked out afresh, bit for bit, as the rotation changes back and forth
// (minus zero and not-a-number included).
TEST(DisplayTransform, FollowsEveryChangeOfRotationExactly) {
  auto r = rect_at(10, 20, 4, 4);
  r->xScale = -1.5;
  // The order is chosen to upset anything remembered from the turn before: a repeated angle, a
  // return to zero, zeros of both signs, which compare equal, and a not-a-number, which differs
  // even from itself.
  for (const double turn : {0.0, -0.0, 33.3, 33.3, 0.0, -90.0, std::nan(""), 12.0, -0.0}) {
    SCOPED_TRACE(turn);
    r->rotation = turn;
    const Affine got = r->local_transform();
    const Affine want = Affine::translate(10, 20) * Affine::rotate_degrees(turn) * Affine::scale(-1.5, 1);
    // The bits are compared because == would accept 0.0 for -0.0 and would reject two identical
    // not-a-numbers.
    for (const auto& [g, w] : {std::pair{got.a, want.a}, {got.b, want.b}, {got.c, want.c}, {got.d, want.d},
                               {got.tx, want.tx}, {got.ty, want.ty}})
      EXPECT_EQ(std::bit_cast<std::uint64_t>(g), std::bit_cast<std::uint64_t>(w)) << g << " " << w;
  }
}

// The parent stretches x after the child has turned, so the result cannot be written as one
// rotation and one scale. The dot product of the two columns shows it: (1.414 * -1.414) + (0.707 *
// 0.707) = -2 + 0.5 = -1.5, where perpendicular axes would give 0.
TEST(DisplayTransform, RotatedChildUnderNonUniformScaleIsSheared) {
  auto outer = Group::make();
  outer->x = 100;
  outer->y = 100;
  outer->xScale = 2;
  auto child = rect_at(10, 0, 4, 4);
  child->rotation = 45;
  outer->insert(child);

  const engine::Affine t = child->content_transform();
  // Columns: the local axes in content units, (cos, sin) and (-sin, cos) stretched by (2, 1).
  EXPECT_NEAR(t.a, 2 * kHalfRoot2, kEps);
  EXPECT_NEAR(t.b, kHalfRoot2, kEps);
  EXPECT_NEAR(t.c, -2 * kHalfRoot2, kEps);
  EXPECT_NEAR(t.d, kHalfRoot2, kEps);
  // The child's own offset is stretched by its parent too: 100 + 2 * 10 = 120.
  EXPECT_NEAR(t.tx, 120, kEps);
  EXPECT_NEAR(t.ty, 100, kEps);
  // The axes are no longer perpendicular: a rotation followed by a plain scale would keep them so.
  EXPECT_NEAR(t.a * t.c + t.b * t.d, -1.5, kEps);
  // Local (0, 1) adds just the second column to the translation.
  expect_point(child->localToContent(0, 1), 120 - 2 * kHalfRoot2, 100 + kHalfRoot2);
}

TEST(DisplayTransform, ThreeLevelsWithMirrorAndRotation) {
  // character group (0.85) > mirrored head group > rotated strand.
  auto character = Group::make();
  character->x = 160;
  character->y = 240;
  character->xScale = character->yScale = 0.5;
  auto head = Group::make();
  head->x = 20;
  head->xScale = -1;
  character->insert(head);
  auto strand = rect_at(10, 4, 2, 40);
  // The strand's quarter turn is applied before the head mirrors x, so the order of the levels
  // shows in the result: mirroring first would send the point elsewhere.
  strand->rotation = 90;
  head->insert(strand);
  // strand local (0, 10) -> rotate 90: (-10, 0) -> + (10, 4): (0, 4) -> mirror: (0, 4) -> + (20, 0): (20, 4)
  // -> scale 0.5: (10, 2) -> + (160, 240).
  expect_point(strand->localToContent(0, 10), 170, 242);
  // local (3, 0) -> (0, 3) -> (10, 7) -> (-10, 7) -> (10, 7) -> (5, 3.5) -> (165, 243.5)
  expect_point(strand->localToContent(3, 0), 165, 243.5);
}

// Three nested levels with uneven scales, mirrors and turns give a sheared matrix, so the way back
// needs a true inverse and cannot simply undo one angle and one scale.
TEST(DisplayTransform, ContentToLocalUndoesLocalToContent) {
  auto a = Group::make();
  a->x = 13;
  a->y = -7;
  a->rotation = 33;
  a->xScale = 1.7;
  a->yScale = -0.6;
  auto b = Group::make();
  b->x = -4;
  b->y = 9;
  b->rotation = -71;
  b->xScale = -2.5;
  a->insert(b);
  auto c = rect_at(3, 5, 10, 10);
  c->rotation = 12;
  c->yScale = 0.3;
  b->insert(c);
  // The origin and the two unit points pin the matrix down; the far points would show an error
  // that grows with distance.
  const Point samples[] = {{0, 0}, {1, 0}, {0, 1}, {-17.5, 42.25}, {1000, -3}};
  for (const Point& p : samples) {
    const Point q = c->localToContent(p.x, p.y);
    const Point back = c->contentToLocal(q.x, q.y);
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
  }
  // A zero scale maps nothing back rather than dividing by zero.
  c->xScale = 0;
  // Only finiteness is asked for here, since no single local point belongs to a content point once
  // x has collapsed.
  const Point none = c->contentToLocal(50, 50);
  EXPECT_TRUE(std::isfinite(none.x) && std::isfinite(none.y));
}

// ---------------------------------------------------------------------------------------------
// Bounds

TEST(DisplayBounds, OwnShapeFollowsAnchorsAndRotation) {
  // Centred on (50, 50), a 20 by 10 rectangle reaches 10 to each side and 5 up and down.
  auto r = rect_at(50, 50, 20, 10);
  auto b = r->contentBounds();
  EXPECT_NEAR(b.xMin, 40, kEps);
  EXPECT_NEAR(b.yMin, 45, kEps);
  EXPECT_NEAR(b.xMax, 60, kEps);
  EXPECT_NEAR(b.yMax, 55, kEps);

  // A quarter turn swaps the extents: now 5 to each side and 10 up and down.
  r->rotation = 90;
  b = r->contentBounds();
  EXPECT_NEAR(b.xMin, 45, kEps);
  EXPECT_NEAR(b.yMin, 40, kEps);
  EXPECT_NEAR(b.xMax, 55, kEps);
  EXPECT_NEAR(b.yMax, 60, kEps);

  r->rotation = 0;
  // Anchor 0 puts the left edge on x, so the box starts at 50. Anchor 1 puts the bottom edge on y,
  // so it spans 40 to 50. The size itself does not depend on the anchors.
  r->anchorX = 0;
  r->anchorY = 1;
  b = r->contentBounds();
  EXPECT_NEAR(b.xMin, 50, kEps);
  EXPECT_NEAR(b.yMin, 40, kEps);
  EXPECT_NEAR(r->contentWidth(), 20, kEps);
  EXPECT_NEAR(r->contentHeight(), 10, kEps);

  auto circle = engine::Circle::make(5);
  circle->x = 10;
  circle->anchorX = 0;  // circles are centred whatever the anchors
  b = circle->contentBounds();
  EXPECT_NEAR(b.xMin, 5, kEps);
  EXPECT_NEAR(b.xMax, 15, kEps);
}

TEST(DisplayBounds, GroupsSpanTheirTransformedChildren) {
  // The root's (10, 10) and the group's (90, -10) put the group's origin at (100, 0), the base of
  // the sums below.
  auto root = Group::make();
  root->x = 10;
  root->y = 10;
  auto g = Group::make();
  g->x = 90;
  g->y = -10;
  g->xScale = g->yScale = 2;
  root->insert(g);
  auto square = rect_at(0, 0, 10, 10);
  square->anchorX = square->anchorY = 0;
  g->insert(square);
  auto circle = engine::Circle::make(5);
  circle->x = 30;
  g->insert(circle);
  // Only anchorX is changed, so the rectangle stays centred on y = 40 and its local box reaches
  // down to 41.
  auto hidden = rect_at(0, 40, 2, 2);
  hidden->anchorX = 0;
  hidden->isVisible = false;  // hidden children still count
  g->insert(hidden);

  const auto b = g->contentBounds();
  EXPECT_NEAR(b.xMin, 100, kEps);  // square [0,10] * 2 + 100
  EXPECT_NEAR(b.xMax, 170, kEps);  // circle 35 * 2 + 100
  EXPECT_NEAR(b.yMin, -10, kEps);  // circle -5 * 2 + 0
  EXPECT_NEAR(b.yMax, 82, kEps);   // hidden rect 41 * 2 + 0

  // A rotated square's bounds are those of its transformed corners.
  square->rotation = 45;
  // The square must be the only child left, or the wider circle would hide what its rotation does
  // to the bounds.
  hidden->removeSelf();
  circle->removeSelf();
  const auto r = g->contentBounds();
  // Corners (0,0), (10,0), (10,10), (0,10) turn to (0,0), (7.07,7.07), (0,14.14), (-7.07,7.07), then x2.
  EXPECT_NEAR(r.xMin, 100 - 20 * kHalfRoot2, 1e-9);
  EXPECT_NEAR(r.xMax, 100 + 20 * kHalfRoot2, 1e-9);
  EXPECT_NEAR(r.yMin, 0, 1e-9);
  EXPECT_NEAR(r.yMax, 40 * kHalfRoot2, 1e-9);
}

TEST(DisplayBounds, EmptyGroupsAndContainers) {
  // An empty group has no extent, yet its bounds still say where it is: its own origin in content
  // units, 10 + 7 and 10 + 8, not zeros.
  auto root = Group::make();
  root->x = 10;
  root->y = 10;
  auto empty = Group::make();
  empty->x = 7;
  empty->y = 8;
  root->insert(empty);
  auto b = empty->contentBounds();
  EXPECT_NEAR(b.xMin, 17, kEps);
  EXPECT_NEAR(b.yMin, 18, kEps);
  EXPECT_EQ(b.width(), 0);
  EXPECT_EQ(b.height(), 0);

  // A container spans its clipping rectangle, whatever its children spill.
  auto box = engine::Container::make(40, 20);
  box->x = 100;
  box->y = 100;
  // If this child counted, the bounds would run from -150 to 350 on both axes.
  box->insert(rect_at(0, 0, 500, 500));
  b = box->contentBounds();
  EXPECT_NEAR(b.xMin, 80, kEps);
  EXPECT_NEAR(b.xMax, 120, kEps);
  EXPECT_NEAR(b.yMin, 90, kEps);
  EXPECT_NEAR(b.yMax, 110, kEps);
}

// ---------------------------------------------------------------------------------------------
// Tree edits

std::vector<std::string> names(const Group& g) {
  // Lists the names from back to front, the order in which children are kept and drawn.
  std::vector<std::string> out;
  for (const auto& c : g.children()) out.push_back(c->name);
  return out;
}

std::shared_ptr<Rect> named(const std::string& name) {
  auto r = Rect::make(1, 1);
  r->name = name;
  return r;
}

// Positions count from 1 and are clamped to the list, so a bad position still inserts. Moving an
// existing child does not duplicate it: d goes from the fourth place to the second and the group
// still has four children.
TEST(DisplayTree, InsertCountsFromOneAtTheBack) {
  auto g = Group::make();
  auto a = named("a"), b = named("b"), c = named("c"), d = named("d");
  g->insert(a);
  g->insert(b);
  g->insert(1, c);    // to the back
  g->insert(99, d);   // past the end: on top
  EXPECT_EQ(names(*g), (std::vector<std::string>{"c", "a", "b", "d"}));
  g->insert(2, d);  // an existing child moves
  EXPECT_EQ(names(*g), (std::vector<std::string>{"c", "d", "a", "b"}));
  g->insert(0, b);  // below 1 is the back
  EXPECT_EQ(names(*g), (std::vector<std::string>{"b", "c", "d", "a"}));
  EXPECT_EQ(g->index_of(d.get()), 3);
  EXPECT_EQ(g->child(1), b);
  // Lookup does not clamp as insertion does: a position outside 1 to 4 gives null.
  EXPECT_EQ(g->child(0), nullptr);
  EXPECT_EQ(g->child(5), nullptr);
  EXPECT_EQ(d->parent(), g.get());
}

TEST(DisplayTree, InsertReparentsAndRefusesCycles) {
  auto root = Group::make(), left = Group::make(), right = Group::make();
  root->insert(left);
  root->insert(right);
  auto item = named("item");
  left->insert(item);
  // One insert does both halves of the move: the item leaves its old parent, so it is not counted
  // in two groups at once.
  right->insert(item);
  EXPECT_EQ(left->numChildren(), 0);
  EXPECT_EQ(right->numChildren(), 1);
  EXPECT_EQ(item->parent(), right.get());

  // Either of these inserts would make a group its own ancestor, and a walk up the parents would
  // then not end. They are refused without touching the tree, so left keeps its parent.
  left->insert(root);  // root is an ancestor of left
  left->insert(left);
  EXPECT_EQ(left->numChildren(), 0);
  EXPECT_EQ(left->parent(), root.get());
}

TEST(DisplayTree, ToFrontAndToBack) {
  auto g = Group::make();
  auto a = named("a"), b = named("b"), c = named("c");
  g->insert(a);
  g->insert(b);
  g->insert(c);
  // The front is the end of the list, because later children are drawn over earlier ones.
  a->toFront();
  EXPECT_EQ(names(*g), (std::vector<std::string>{"b", "c", "a"}));
  a->toBack();
  EXPECT_EQ(names(*g), (std::vector<std::string>{"a", "b", "c"}));
  c->toBack();
  EXPECT_EQ(names(*g), (std::vector<std::string>{"c", "a", "b"}));
  auto loose = named("loose");
  loose->toFront();  // no parent: nothing happens
  EXPECT_EQ(loose->parent(), nullptr);
}

TEST(DisplayTree, RemovedSubtreeIsInert) {
  auto root = Group::make();
  auto g = Group::make();
  root->insert(g);
  auto child = named("child");
  g->insert(child);
  int calls = 0;
  // The comma raises the count and then returns true, so the count staying at 0 shows that neither
  // listener ran.
  child->addTouchListener([&](engine::TouchEvent&) { return ++calls, true; });
  g->addTouchListener([&](engine::TouchEvent&) { return ++calls, true; });

  // Removing the group ends its whole subtree at once. The shared pointers held by the test keep
  // the memory valid, but both objects lose their parent, their listeners and their live state.
  g->removeSelf();
  EXPECT_FALSE(g->is_live());
  EXPECT_FALSE(child->is_live());
  EXPECT_EQ(root->numChildren(), 0);
  EXPECT_EQ(g->parent(), nullptr);
  EXPECT_EQ(g->numChildren(), 0);
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_FALSE(g->has_touch_listeners());
  EXPECT_FALSE(child->has_touch_listeners());
  engine::TouchEvent e;
  EXPECT_FALSE(child->dispatch_touch(e));
  EXPECT_EQ(calls, 0);
  // The returned id tests as false when the listener was not taken.
  EXPECT_FALSE(child->addTouchListener([](engine::TouchEvent&) { return true; }));

  // A removed object cannot come back, and what goes into a removed group is made inert too.
  root->insert(child);
  EXPECT_EQ(root->numChildren(), 0);
  auto fresh = named("fresh");
  root->insert(fresh);
  // Fresh is live and a child of the root at this point, so the insert has to take it out of the
  // root as well as end it.
  g->insert(fresh);
  EXPECT_FALSE(fresh->is_live());
  EXPECT_EQ(root->numChildren(), 0);
  // Writes are harmless.
  child->x = 5;
  child->toFront();
  // Removing a second time changes nothing.
  child->removeSelf();
  EXPECT_FALSE(child->is_live());
}

TEST(DisplayTree, GroupRemoveAndFindByName) {
  auto root = Group::make();
  auto g = Group::make();
  g->name = "shelf";
  root->insert(g);
  auto slot1 = named("slot"), slot2 = named("slot");
  g->insert(slot1);
  root->insert(slot2);
  // The walk enters the shelf group before it reaches the root's second child, so the slot inside
  // the shelf is found first although both have the same name.
  EXPECT_EQ(engine::find_by_name(root, "slot"), slot1);  // depth first, drawing order
  EXPECT_EQ(engine::find_by_name(root, "shelf"), g);
  EXPECT_EQ(engine::find_by_name(root, "nothing"), nullptr);
  // Removal through the parent ends the child just as removeSelf does; it is more than taking it
  // out of the list.
  g->remove(slot1.get());
  EXPECT_FALSE(slot1->is_live());
  EXPECT_EQ(engine::find_by_name(root, "slot"), slot2);
  g->remove(slot2.get());  // not its child: nothing happens
  EXPECT_TRUE(slot2->is_live());
}

TEST(DisplayTree, ListenersChangedDuringTheirOwnDispatch) {
  auto r = named("r");
  std::vector<int> calls;
  // Declared before the first listener, which captures it by reference and reads it only when it
  // runs. By then the id has been assigned.
  engine::ListenerId second;
  r->addTouchListener([&](engine::TouchEvent&) {
    calls.push_back(1);
    r->removeTouchListener(second);                                      // skipped this time
    r->addTouchListener([&](engine::TouchEvent&) { return calls.push_back(4), false; });  // waits
    return false;
  });
  second = r->addTouchListener([&](engine::TouchEvent&) { return calls.push_back(2), true; });
  r->addTouchListener([&](engine::TouchEvent&) { return calls.push_back(3), false; });
  engine::TouchEvent e;
  // The first listener takes out the second and adds a fourth while the dispatch is running, so
  // only 1 and 3 are called. The second would have returned true, so the false result also shows
  // that it was skipped.
  EXPECT_FALSE(r->dispatch_touch(e));
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  EXPECT_EQ(e.target.lock(), r);
}

TEST(DisplayTree, ObjectRemovedByItsOwnListener) {
  auto root = Group::make();
  std::weak_ptr<Rect> weak;
  int later = 0;
  {
    // The inner scope drops the test's own pointer, which leaves the root as the owner of the
    // rectangle.
    auto r = named("r");
    root->insert(r);
    weak = r;
    r->addTouchListener([&weak](engine::TouchEvent&) {
      weak.lock()->removeSelf();  // drops the last owner but one: the dispatch holds it
      return true;
    });
    // Comes after the listener that removes the object, so it must not be called even though the
    // same dispatch is still running.
    r->addTouchListener([&](engine::TouchEvent&) { return ++later, false; });
  }
  engine::TouchEvent e;
  EXPECT_TRUE(root->child(1)->dispatch_touch(e));
  EXPECT_EQ(later, 0);  // its listeners went with it
  // Once the dispatch lets go, nothing keeps the object alive; the event refers to its target by a
  // weak pointer and does not count as an owner.
  EXPECT_TRUE(weak.expired());
}

// ---------------------------------------------------------------------------------------------
// Properties

TEST(DisplayProperties, SetByNameFromDynamicValues) {
  auto r = named("r");
  struct Case {
    const char* key;
    engine::Value value;
    bool accepted;
  };
  engine::Value rgba(Json::arrayValue);
  for (double c : {0.25, 0.5, 0.75, 0.5}) rgba.append(c);
  engine::Value rgb(Json::arrayValue);
  for (double c : {1.0, 0.0, 0.0}) rgb.append(c);
  engine::Value bad_color(Json::arrayValue);
  bad_color.append("red");
  // Acceptance depends on the type of the value as well as the key: numbers are not read from
  // strings or booleans, and a boolean is not read from 0. The refused cases come after accepted
  // ones for the same key, so the checks below also show that a refusal leaves the old value in
  // place.
  const Case cases[] = {
      {"x", 12.5, true},          {"y", -3, true},           {"rotation", 45, true},
      {"alpha", 0.5, true},       {"xScale", -1, true},      {"anchorY", 0, true},
      {"strokeWidth", 3, true},   {"isVisible", false, true}, {"isHitTestable", true, true},
      {"name", "hero", true},     {"blendMode", "screen", true},
      {"x", "12", false},         {"isVisible", 0, false},   {"alpha", true, false},
      {"name", 5, false},         {"unknown", 1, false},     {"parent", 1, false},
      {"fill", bad_color, false}, {"color", rgba, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(engine::set_property(*r, c.key, c.value), c.accepted);
  }
  EXPECT_EQ(r->x, 12.5);
  EXPECT_EQ(r->y, -3);
  EXPECT_EQ(r->rotation, 45);
  EXPECT_EQ(r->xScale, -1);
  EXPECT_EQ(r->anchorY, 0);
  EXPECT_FALSE(r->isVisible);
  EXPECT_TRUE(r->isHitTestable);
  EXPECT_EQ(r->name, "hero");
  EXPECT_EQ(r->blendMode, engine::BlendMode::Screen);
  // The key "color" writes the fill, so both names lead to the same four components.
  EXPECT_EQ(r->fill.g, 0.5);
  EXPECT_EQ(r->fill.a, 0.5);
  // The fill's alpha is 0.5 from the case before, so an alpha of 1 afterwards shows that it was
  // set again and not left over.
  EXPECT_TRUE(engine::set_property(*r, "fill", rgb));
  EXPECT_EQ(r->fill.r, 1);
  EXPECT_EQ(r->fill.a, 1);  // three components: opaque
}

TEST(DisplayProperties, BlendNames) {
  // Each name must lead back to its own mode, while a name that is not known falls back to Normal
  // and is not an error.
  for (auto mode : {engine::BlendMode::Normal, engine::BlendMode::Add, engine::BlendMode::Multiply,
                    engine::BlendMode::Screen})
    EXPECT_EQ(engine::blend_from_name(engine::blend_name(mode)), mode);
  EXPECT_EQ(engine::blend_from_name("dodge"), engine::BlendMode::Normal);
  EXPECT_STREQ(engine::blend_name(engine::BlendMode::Screen), "screen");
}

TEST(DisplayLine, AppendedPointsKeepTheCoordinatesOfCreation) {
  auto line = engine::Line::make(10, 10, 20, 10);
  // A line keeps its points relative to its first one, here (10, 10). The appended (30, 15) is
  // therefore stored as (20, 5); taking it relative to the moved x would give -20.
  line->x = 50;  // moved after creation
  line->append(30, 15);
  ASSERT_EQ(line->points.size(), 3u);
  expect_point(line->points[0], 0, 0);
  expect_point(line->points[1], 10, 0);
  expect_point(line->points[2], 20, 5);
  // The point (5, 0) lies right on the first segment, and the line still reports no hit.
  EXPECT_FALSE(line->hit_local(5, 0));
}

// ---------------------------------------------------------------------------------------------
// Derived state

// Measures 10 units a character and one line of the font size, as a renderer would measure.
struct CountingMetrics final : engine::TextMetrics {
  void measure(engine::Text& t) const override { size(t, t.text(), t.fontSize()); }
  void measure(engine::BitmapText& t) const override { size(t, t.text(), t.fontSize()); }
  // Writes the size straight into the object, as both overloads need the same sum. "ab" at size 12
  // becomes 20 by 12.
  static void size(engine::DisplayObject& o, const std::string& text, double line) {
    o.width = 10.0 * static_cast<double>(text.size());
    o.height = line;
  }
};

TEST(DisplayDerived, ChangedTextsAreMeasuredAgainForBoundsAndHits) {
  const auto metrics = std::make_shared<CountingMetrics>();
  auto text = engine::Text::make("ab", {"f.ttf", 12}, metrics);
  auto glyphs = engine::BitmapText::make("ab", "page", 12, metrics);
  // Each object is paired with a setter of its own, so that one loop can put both kinds of text
  // through the same checks.
  const std::vector<std::pair<engine::DisplayObject*, std::function<void(std::string)>>> objects = {
      {text.get(), [&](std::string v) { text->set_text(std::move(v)); }},
      {glyphs.get(), [&](std::string v) { glyphs->set_text(std::move(v)); }},
  };
  for (const auto& [object, set] : objects) {
    SCOPED_TRACE(engine::kind_name(object->kind()));
    object->x = 100;
    EXPECT_EQ(object->width, 20);
    // At 20 wide the text reaches 10 from its centre, so 30 misses. After the change it is 80 wide
    // and reaches 40, so the same point hits.
    EXPECT_FALSE(object->hit_local(30, 0));
    set("abcdefgh");  // centred on x = 100: 80 wide
    EXPECT_EQ(object->width, 80);
    EXPECT_EQ(object->height, 12);
    EXPECT_NEAR(object->contentBounds().xMin, 60, kEps);
    EXPECT_NEAR(object->contentBounds().xMax, 140, kEps);
    EXPECT_TRUE(object->hit_local(30, 0));
  }
  EXPECT_EQ(text->text(), "abcdefgh");
  EXPECT_EQ(glyphs->text(), "abcdefgh");
}

TEST(DisplayDerived, TextsOutlivingTheirMetricsKeepTheirLastSize) {
  auto metrics = std::make_shared<CountingMetrics>();
  auto text = engine::Text::make("abc", {}, metrics);
  // Drops the last owner in the test. The text does not keep the metrics alive, so the next change
  // is stored but not measured: 18 characters would be 180 wide, and the width stays at 30.
  metrics.reset();
  text->set_text("a much longer text");
  EXPECT_EQ(text->text(), "a much longer text");
  EXPECT_EQ(text->width, 30);
}

TEST(DisplayDerived, RadiusCarriesSizeBoundsAndHitTest) {
  auto circle = engine::Circle::make(5);
  circle->x = 50;
  circle->y = 50;
  EXPECT_FALSE(circle->hit_local(12, 0));
  // The radius goes through a setter because width, height, bounds and hit test all follow from
  // it. Bounds become 50 - 20 to 50 + 20, and (12, 0), outside a radius of 5, is now inside.
  circle->set_radius(20);
  EXPECT_EQ(circle->radius(), 20);
  EXPECT_EQ(circle->width, 40);
  EXPECT_EQ(circle->height, 40);
  const engine::Bounds b = circle->contentBounds();
  EXPECT_NEAR(b.xMin, 30, kEps);
  EXPECT_NEAR(b.yMax, 70, kEps);
  EXPECT_TRUE(circle->hit_local(12, 0));
  // The corner point is about 21.2 from the centre, just past the radius of 20, though each
  // coordinate alone is within it.
  EXPECT_FALSE(circle->hit_local(15, 15)) << "inside the box but outside the circle";
}

}  // namespace
