/*
 * Checks the geometry helpers with small figures whose results can be worked out by hand.
 * Coordinates follow the screen, with y growing downwards, so a positive turn looks clockwise; the
 * force helper is the exception and counts the other way. Most cases are pure calls compared
 * within a tolerance, with extra ones for empty, flat or zero-length input. The polygon fill tests
 * at the end need a running game, because they build display objects, and one of them also checks
 * a change made to the caller's own list.
 */
#include "app/mathlib.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/app/utils_fixture.hpp"

namespace {

namespace m = app::mathlib;
using engine::Point;
using m::Points;

constexpr double kEps = 1e-9;

TEST(Mathlib, AnglesGrowClockwiseOnTheScreenWithin0To360) {
  struct Case {
    Point a, b;
    double angle;
  };
  // The last row is a direction so slightly negative that adding 360 would round to exactly 360;
  // it has to come out as 0 to stay below the upper limit.
  const Case cases[] = {
      {{0, 0}, {10, 0}, 0},     {{0, 0}, {0, 10}, 90},   {{0, 0}, {-10, 0}, 180}, {{0, 0}, {0, -10}, 270},
      {{5, 5}, {6, 6}, 45},     {{5, 5}, {4, 4}, 225},   {{0, 0}, {10, -1e-300}, 0},
  };
  for (const Case& c : cases) {
    const double angle = m::angleBetweenPoints(c.a, c.b);
    EXPECT_NEAR(angle, c.angle, kEps) << c.b.x << "," << c.b.y;
    EXPECT_GE(angle, 0);
    EXPECT_LT(angle, 360);
  }
  // A vector a hair below the +x axis must not come back as 360.
  EXPECT_LT(m::angleOfPoint({1, -1e-17}), 360);
  // Unlike angleBetweenPoints(), angleOf() keeps its sign: straight up is -90 here and 270 there.
  EXPECT_NEAR(m::angleOf({0, 0}, {0, -10}), -90, kEps);
  EXPECT_NEAR(m::angleOf({0, 0}, {-10, 0}), 180, kEps);
  EXPECT_NEAR(m::convertDegreesToRadians(180), M_PI, kEps);
  EXPECT_NEAR(m::convertRadiansToDegrees(M_PI / 2), 90, kEps);
}

TEST(Mathlib, RotationsTurnClockwiseOnTheScreen) {
  const Point r = m::rotateAboutPoint({10, 0}, {0, 0}, 90);
  EXPECT_NEAR(r.x, 0, kEps);
  EXPECT_NEAR(r.y, 10, kEps);
  // The last argument rounds the result to whole numbers, which is why exact comparison is
  // possible here and not above.
  const Point w = m::rotateAboutPoint({10, 0}, {0, 0}, 90, true);
  EXPECT_EQ(w.x, 0);
  EXPECT_EQ(w.y, 10);
  const Point c = m::rotateAboutPoint({20, 10}, {10, 10}, 180);
  EXPECT_NEAR(c.x, 0, kEps);
  EXPECT_NEAR(c.y, 10, kEps);
  // Halves round up, towards positive infinity.
  const Point h = m::rotateAboutPoint({-2.5, 1.5}, {0, 0}, 0, true);
  // -2.5 becomes -2, where std::round would give -3 because it rounds halves away from zero.
  EXPECT_EQ(h.x, -2);
  EXPECT_EQ(h.y, 2);
}

TEST(Mathlib, PointInPolygonByTheEvenOddRuleInEitherDirection) {
  const Points square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Points reversed{{0, 10}, {10, 10}, {10, 0}, {0, 0}};
  struct Case {
    Point p;
    bool inside;
  };
  // No point lies on an edge, where the even-odd rule may go either way.
  const Case cases[] = {
      {{5, 5}, true},   {{15, 5}, false}, {{5, 15}, false}, {{-1, 5}, false},
      {{0.5, 9.5}, true}, {{5, -0.1}, false}, {{5, 10.1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m::pointInPolygon(square, c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_EQ(m::pointInPolygon(reversed, c.p), c.inside) << c.p.x << "," << c.p.y;
  }
  // A bow tie: its outline crosses itself at (5, 5); the two side triangles are inside, the gaps not.
  const Points bow{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
  // Counting crossings to the right: from (2, 5) the outline is met at x = 5, 5 and 10, an odd
  // number, so the point is inside. From (5, 2) it is met at 8 and 10, an even number, so it is
  // outside.
  for (const Case& c : {Case{{2, 5}, true}, Case{{8, 5}, true}, Case{{5, 2}, false}, Case{{5, 8}, false}})
    EXPECT_EQ(m::pointInPolygon(bow, c.p), c.inside) << c.p.x << "," << c.p.y;
  EXPECT_FALSE(m::pointInPolygon({}, {0, 0}));
  const Points far{{100, 100}, {110, 100}, {110, 110}};
  EXPECT_TRUE(m::pointInPolygons({far, square}, {5, 5}));
  EXPECT_FALSE(m::pointInPolygons({far}, {5, 5}));
}

// The order of the two tests matters only when the bounds are swapped, a case std::clamp leaves
// undefined. With 9, 5, 0 the value is not below 5 but is above 0, so the result is 0.
TEST(Mathlib, ClampChecksTheLowerBoundFirst) {
  struct Case {
    double value, lower, upper, result;
  };
  const Case cases[] = {
      {7, 0, 5, 5}, {-1, 0, 5, 0}, {3, 0, 5, 3}, {0, 0, 5, 0}, {5, 0, 5, 5},
      // Bounds the wrong way round: below the lower bound gives it, everything else the upper one.
      {1, 5, 0, 5}, {5, 5, 0, 0}, {9, 5, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(m::clamp(c.value, c.lower, c.upper), c.result) << c.value;
}

TEST(Mathlib, DistancesFractionsAndDifferences) {
  EXPECT_EQ(m::lengthOf({1, 2}, {4, 6}), 5);
  // The whole comes first and the part second.
  EXPECT_EQ(m::fractionOf(4, 1), 0.25);
  EXPECT_EQ(m::percentageOf(4, 1), 25);
  struct Diff {
    double a, b, d;
  };
  // The difference is a - b, corrected by one full turn at most: 10 - 350 = -340 becomes 20, while
  // 720 - 0 only comes down to 360. Both 180 and -180 are left as they are.
  for (const Diff c : {Diff{10, 350, 20}, Diff{350, 10, -20}, Diff{90, 45, 45}, Diff{180, 0, 180},
                       Diff{0, 180, -180}, Diff{720, 0, 360}})
    EXPECT_EQ(m::smallestAngleDiff(c.a, c.b), c.d) << c.a << " " << c.b;
  EXPECT_TRUE(m::pointInCircle({3, 0}, {0, 0}, 5));
  EXPECT_FALSE(m::pointInCircle({3, 4}, {0, 0}, 5)) << "a point on the circle is outside";
  EXPECT_FALSE(m::pointInCircle({6, 0}, {0, 0}, 5));
}

TEST(Mathlib, TrianglesAnglesAndSides) {
  // The first point is the corner at which the angle is measured.
  EXPECT_NEAR(m::angleAt({0, 0}, {10, 0}, {0, 10}), 90, kEps);
  EXPECT_NEAR(m::angleAt({0, 0}, {10, 0}, {10, 10}), 45, kEps);
  // Flat triangles stay defined although rounding pushes the cosine past 1.
  EXPECT_NEAR(m::angleAt({0.8357651039198697, 0.43276706790505337}, {0.8378711572709804, 0.8781542619598548},
                        {0.8407919168214172, 1.4958351483399501}),
              0, 1e-6);
  // The tolerance is wider than kEps because the arc cosine is very steep near 1 and -1: a
  // rounding error of about 1e-16 in the cosine already shifts the angle by almost 1e-6 degrees.
  EXPECT_NEAR(m::angleAt({0, 0}, {1, 0}, {-3, 0}), 180, 1e-6);
  EXPECT_TRUE(m::isPointInAngle({0, 0}, {10, 0}, {0, 10}, {3, 3}));
  EXPECT_FALSE(m::isPointInAngle({0, 0}, {10, 0}, {0, 10}, {-3, 3}));
  EXPECT_TRUE(m::isPointInAngle({0, 0}, {10, 0}, {0, 10}, {5, 0})) << "on a ray counts";

  auto [right, cross] = m::isOnRight({0, 0}, {10, 0}, {0, 10});
  EXPECT_TRUE(right) << "below a line heading right is its right side on the screen";
  // The cross product is 10 * 10 - 0 * 0 = 100. Its sign decides the side, and a point on the line
  // gives 0, which does not count as right.
  EXPECT_EQ(cross, 100);
  EXPECT_FALSE(m::isOnRight({0, 0}, {10, 0}, {0, -10}).first);
  EXPECT_FALSE(m::isOnRight({0, 0}, {10, 0}, {5, 0}).first);

  EXPECT_TRUE(m::isPolyClockwise({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_FALSE(m::isPolyClockwise({{0, 10}, {10, 10}, {10, 0}, {0, 0}}));
}

TEST(Mathlib, MirrorsCrossingsAndNearestPoints) {
  const Point r = m::reflect({0, 0}, {10, 10}, {10, 0});
  EXPECT_NEAR(r.x, 0, kEps);
  EXPECT_NEAR(r.y, 10, kEps);
  // A point on the mirror line maps to itself.
  const Point same = m::reflect({0, 5}, {10, 5}, {3, 5});
  EXPECT_NEAR(same.y, 5, kEps);

  const auto hit = m::doLinesIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->x, 5, kEps);
  EXPECT_NEAR(hit->y, 5, kEps);
  EXPECT_TRUE(m::doLinesIntersect({0, 0}, {10, 0}, {10, -5}, {10, 5})) << "touching at an end";
  EXPECT_FALSE(m::doLinesIntersect({0, 0}, {10, 0}, {0, 1}, {10, 1})) << "parallel";
  // Extended, the lines would meet at (5, 5), but the first segment stops at (4, 4).
  EXPECT_FALSE(m::doLinesIntersect({0, 0}, {4, 4}, {0, 10}, {10, 0})) << "the lines cross beyond a segment";

  struct Near {
    Point p, q;
  };
  // The point is projected onto the segment and held to its ends: x = -4 falls before the start
  // and gives (0, 0), x = 14 lies past the end and gives (10, 0).
  for (const Near c : {Near{{5, 7}, {5, 0}}, Near{{-4, 3}, {0, 0}}, Near{{14, -3}, {10, 0}}}) {
    const Point q = m::GetClosestPoint({0, 0}, {10, 0}, c.p);
    EXPECT_NEAR(q.x, c.q.x, kEps);
    EXPECT_NEAR(q.y, c.q.y, kEps);
  }
  // A segment of no length has no direction to project on, so its only point is the answer.
  const Point d = m::GetClosestPoint({2, 2}, {2, 2}, {9, 9});
  EXPECT_EQ(d.x, 2);
}

TEST(Mathlib, ExtrudeToLength) {
  struct Case {
    std::optional<double> greatest;
    Point b, result;
  };
  // The length is brought into the range from 4 to 8: 2 grows to 4, 6 stays and 20 shrinks to 8.
  const Case cases[] = {
      {std::nullopt, {10, 0}, {4, 0}}, {std::nullopt, {0, 2}, {0, 4}},  // without a greatest: always the least
      {8.0, {2, 0}, {4, 0}},           {8.0, {6, 0}, {6, 0}},           {8.0, {20, 0}, {8, 0}},
  };
  for (const Case& c : cases) {
    const Point p = m::extrudeToLen({0, 0}, c.b, 4, c.greatest);
    EXPECT_NEAR(p.x, c.result.x, kEps) << c.b.x;
    EXPECT_NEAR(p.y, c.result.y, kEps) << c.b.y;
  }
  // Equal points give no direction to extend along, so the point is returned unchanged.
  const Point same = m::extrudeToLen({1, 1}, {1, 1}, 4);
  EXPECT_EQ(same.x, 1);
}

TEST(Mathlib, MidPoints) {
  const Point a = m::midPoint(Points{{0, 0}, {10, 0}, {5, 30}});
  EXPECT_EQ(a.x, 5);
  EXPECT_EQ(a.y, 10);
  // The third point does not affect the result: the centre comes from the first two, taken as
  // opposite corners.
  const Point r = m::midPointOfRect({{0, 0}, {10, 20}, {99, 99}});
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.y, 10);
  const Point s = m::midPointOfShape({0, 0, 10, 0, 5, 30});
  EXPECT_EQ(s.x, 5);
  EXPECT_EQ(s.y, 10);

  utils_test::Game g;
  auto group = g.rt->newGroup();
  g.rt->newRect(group.get(), 10, 20, 5, 5);
  g.rt->newRect(group.get(), 30, 40, 5, 5);
  // The mean of the children's positions; their sizes play no part.
  const Point gm = m::midPoint(*group);
  EXPECT_EQ(gm.x, 20);
  EXPECT_EQ(gm.y, 30);
  // An empty list gives 0 and not the NaN that 0 / 0 would produce.
  const Point none = m::midPoint(Points{});
  EXPECT_EQ(none.x, 0);
}

// Angles turn the other way from rotateAboutPoint(): 90 points up the screen, which is a negative
// y.
TEST(Mathlib, ForcesByAngleTurnCounterClockwise) {
  const Point up = m::forcesByAngle(1, 90);
  EXPECT_NEAR(up.x, 0, kEps);
  EXPECT_NEAR(up.y, -1, kEps);
  const Point right = m::forcesByAngle(2, 0);
  EXPECT_NEAR(right.x, 2, kEps);
  EXPECT_NEAR(right.y, 0, kEps);
}

// The filled cells of a rectangle, as the set of their rounded centres.
std::set<std::pair<int, int>> centres(const engine::Group& g) {
  std::set<std::pair<int, int>> out;
  // A set drops duplicates, so the tests check numChildren() separately.
  for (const auto& c : g.children()) out.insert({static_cast<int>(std::lround(c->x)), static_cast<int>(std::lround(c->y))});
  return out;
}

TEST(Mathlib, PolygonFillCoversThePolygonAlongScanlines) {
  utils_test::Game g;
  Points square{{10, 10}, {50, 10}, {50, 30}, {10, 30}};
  auto rows = m::polygonFill(*g.app, square, false, false, 10, 10, engine::Color{255, 0, 0, 1});
  EXPECT_EQ(rows->parent(), nullptr);
  // Scanlines 10, 20, 30: the top edge's line has no crossing (half-open), the other two one span each.
  ASSERT_EQ(rows->numChildren(), 2);
  for (const auto& row : rows->children()) {
    EXPECT_EQ(row->width, 40);
    EXPECT_EQ(row->height, 10);
    // Objects are placed by their centre, so a span from 10 to 50 sits at x = 30.
    EXPECT_EQ(row->x, 30);
    EXPECT_EQ(row->fill.r, 1);
    EXPECT_EQ(row->fill.g, 0);
  }
  EXPECT_EQ(centres(*rows), (std::set<std::pair<int, int>>{{30, 20}, {30, 30}}));

  auto cells = m::polygonFill(*g.app, square, false, true, 10, 10);
  EXPECT_EQ(cells->numChildren(), 10) << "five cells (10 to 50) on each of two scanlines";
  for (const auto& cell : cells->children()) {
    EXPECT_EQ(cell->width, 10);
    EXPECT_GE(cell->fill.r, 100 / 255.0);
  }
  // An ordinary fill leaves the caller's list alone, unlike the inverse fill below.
  EXPECT_EQ(square.size(), 4u);

  // A step of 0 would never advance along the line, so the call has to return an empty group.
  Points empty_cell = square;
  EXPECT_EQ(m::polygonFill(*g.app, empty_cell, false, false, 0, 10)->numChildren(), 0) << "no endless scanline";
}

TEST(Mathlib, InverseFillSplicesTheScreenFrameIntoTheCallersList) {
  utils_test::Game g;
  Points hole{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
  auto fill = m::polygonFill(*g.app, hole, true, false, 10, 10);
  // Six points go in after the first one: the screen's four corners, its first corner again to
  // close the frame, and the hole's first point again. The link between hole and frame is thus
  // walked twice, and its two crossings cancel out under the even-odd rule.
  ASSERT_EQ(hole.size(), 10u);
  const Points expected{{100, 100}, {0, 0}, {320, 0}, {320, 480}, {0, 480}, {0, 0}, {100, 100}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(hole[i].x, expected[i].x) << i;
    EXPECT_EQ(hole[i].y, expected[i].y) << i;
  }
  // On a scanline through the hole the fill leaves it out: two spans, left and right of it.
  int spans_at_150 = 0;
  for (const auto& c : fill->children())
    if (c->y == 150) {
      ++spans_at_150;
      // Two ranges overlap when each starts before the other ends; here a span's edges are
      // compared with the hole's 100 to 200.
      EXPECT_FALSE(c->x - c->width / 2 < 200 && c->x + c->width / 2 > 100) << "a span covers the hole";
    }
  EXPECT_EQ(spans_at_150, 2);
}

}  // namespace
