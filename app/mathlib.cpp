/*
 * Computes distances, angles, intersections and containment tests on plain points, and fills
 * polygons with rectangles on the display. Most functions are small formulas built on the vector
 * helpers at the top, with angles passing through radians only inside the trigonometry. Inputs
 * without a direction, such as two equal points, are caught before the divisions in the triangle,
 * line and segment functions. polygonFill is the one that needs the running app, and it can change
 * the vertex list it is given.
 */
#include "app/mathlib.hpp"

#include <algorithm>
#include <cmath>

#include "app/globals.hpp"

namespace app::mathlib {
namespace {

constexpr double kPi = M_PI;

// Halves go up, towards positive infinity.
double nearest_whole(double value) { return std::floor(value + 0.5); }

Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point plus(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point times(Point a, double k) { return {a.x * k, a.y * k}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

Point mean(const Points& points) {
  if (points.empty()) return {};
  Point sum;
  for (const Point& p : points) sum = plus(sum, p);
  return times(sum, 1.0 / static_cast<double>(points.size()));
}

}  // namespace

double lengthOf(Point a, Point b) { return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); }

double angleBetweenPoints(Point a, Point b) { return angleOfPoint(minus(b, a)); }

double convertDegreesToRadians(double degrees) { return degrees * kPi / 180.0; }

double convertRadiansToDegrees(double radians) { return radians * 180.0 / kPi; }

Point rotateTo(Point p, double degrees) {
  const double t = convertDegreesToRadians(degrees), c = std::cos(t), s = std::sin(t);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

Point rotateAboutPoint(Point p, Point centre, double degrees, bool whole) {
  Point r = plus(rotateTo(minus(p, centre), degrees), centre);
  if (whole) r = {nearest_whole(r.x), nearest_whole(r.y)};
  return r;
}

double angleOfPoint(Point p) {
  double angle = std::atan2(p.y, p.x) * 180.0 / kPi;
  if (angle < 0) angle += 360.0;
  // A tiny negative angle rounds up to exactly 360 when lifted; the range ends below it.
  if (angle >= 360.0) angle -= 360.0;
  return angle;
}

double angleAt(Point a, Point b, Point c) {
  const double ab = lengthOf(a, b), ac = lengthOf(a, c), bc = lengthOf(b, c);
  // A side of length zero leaves the angle undefined and would divide by zero below, so 0 stands
  // for it.
  if (ab == 0 || ac == 0) return 0;
  // Rounding can push the cosine of a flat triangle just past +-1, where acos has no value.
  const double cosine = std::clamp((ab * ab + ac * ac - bc * bc) / (2 * ab * ac), -1.0, 1.0);
  return convertRadiansToDegrees(std::acos(cosine));
}

double fractionOf(double whole, double part) { return part / whole; }

double percentageOf(double whole, double part) { return fractionOf(whole, part) * 100.0; }

double clamp(double value, double lower, double upper) {
  if (value < lower) return lower;
  if (value > upper) return upper;
  return value;
}

double angleOf(Point a, Point b) {
  const double pi = 4 * std::atan(1.0);
  return std::atan2(b.y - a.y, b.x - a.x) * 180.0 / pi;
}

Point extrudeToLen(Point a, Point b, double least, std::optional<double> greatest) {
  const double d = lengthOf(a, b);
  if (d == 0) return a;  // no direction to extrude along
  // Without `greatest` the distance is forced to `least`: a = (0,0), b = (3,4) and least 10 scale
  // by 10 / 5 to (6,8). With limits 10 and 20, a distance of 15 returns b and one of 25 is cut to
  // 20.
  double target = least;
  if (greatest) {
    if (d < least) target = least;
    else if (d > *greatest) target = *greatest;
    else return b;
  }
  return plus(a, times(minus(b, a), target / d));
}

double smallestAngleDiff(double first, double second) {
  double diff = first - second;
  // One turn is enough while both angles lie in [0, 360): 350 - 10 = 340 becomes -20. Exactly 180
  // or -180 is kept as it is.
  if (diff > 180) diff -= 360;
  else if (diff < -180) diff += 360;
  return diff;
}

bool isPointInAngle(Point a, Point b, Point c, Point p) {
  // Inside the angle the two partial angles add up to the whole one, outside they exceed it: for
  // 90 degrees, 30 + 60 passes, while 20 degrees past c gives 110 + 20. Rounding to whole degrees
  // absorbs floating-point error, so a point a fraction of a degree outside may still pass.
  return nearest_whole(angleAt(a, b, c)) >= nearest_whole(angleAt(a, b, p) + angleAt(a, c, p));
}

Point midPoint(const Points& points) { return mean(points); }

Point midPoint(const engine::Group& group) {
  Points positions;
  for (const auto& child : group.children()) positions.push_back({child->x, child->y});
  return mean(positions);
}

Point midPointOfRect(const Points& corners) {
  if (corners.size() < 2) return mean(corners);
  return times(plus(corners[0], corners[1]), 0.5);
}

Point midPointOfShape(const Flat& flat) {
  if (flat.empty()) return {};
  Point sum;
  for (std::size_t i = 0; i < flat.size(); ++i) (i % 2 == 0 ? sum.x : sum.y) += flat[i];
  // Two numbers make one point, hence 2 / size: {0, 0, 4, 2} sums to (4, 2) and gives (2, 1).
  return times(sum, 2.0 / static_cast<double>(flat.size()));
}

std::pair<bool, double> isOnRight(Point a, Point b, Point p) {
  const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  return {cross > 0, cross};
}

Point reflect(Point a, Point b, Point p) {
  const Point n{b.y - a.y, a.x - b.x};
  const double nn = dot(n, n);
  if (nn == 0) return p;  // no line to mirror across
  // Dividing by the squared length spares normalising n. Mirroring (3, 2) across the x axis with n
  // = (0, -1) gives t = -2 and the result (3, -2).
  const double t = dot(n, minus(p, a)) / nn;
  return minus(p, times(n, 2 * t));
}

std::optional<Point> doLinesIntersect(Point a, Point b, Point c, Point d) {
  const double den = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
  // Parallel segments end here, including those that overlap on one line and those of zero length.
  if (den == 0) return std::nullopt;
  const double ua = ((d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x)) / den;
  const double ub = ((b.x - a.x) * (a.y - c.y) - (b.y - a.y) * (a.x - c.x)) / den;
  // ua and ub are the fractions along a-b and c-d where the lines cross; 0 and 1 are allowed, so
  // touching ends count.
  if (ua < 0 || ua > 1 || ub < 0 || ub > 1) return std::nullopt;
  return plus(a, times(minus(b, a), ua));
}

Point GetClosestPoint(Point a, Point b, Point p) {
  const Point ab = minus(b, a);
  const double length2 = dot(ab, ab);
  if (length2 == 0) return a;
  // Clamping holds the result on the segment: for (0,0)-(10,0) and p = (14,3), t = 1.4 becomes 1
  // and gives (10,0).
  const double t = std::clamp(dot(minus(p, a), ab) / length2, 0.0, 1.0);
  return plus(a, times(ab, t));
}

bool pointInCircle(Point p, Point centre, double radius) { return lengthOf(p, centre) < radius; }

bool pointInPolygon(const Points& vertices, Point p) {
  bool inside = false;
  if (vertices.empty()) return inside;
  std::size_t j = vertices.size() - 1;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Point& vi = vertices[i];
    const Point& vj = vertices[j];
    // One end must be strictly above p and the other level with it or below, so a vertex shared by
    // two edges is not counted twice as the outline passes through it. It also means the two y
    // values differ, which the division in the next test relies on.
    const bool straddles = (vi.y < p.y && vj.y >= p.y) || (vj.y < p.y && vi.y >= p.y);
    if (straddles && (vi.x <= p.x || vj.x <= p.x) && vi.x + (p.y - vi.y) / (vj.y - vi.y) * (vj.x - vi.x) < p.x)
      inside = !inside;
    j = i;
  }
  return inside;
}

bool pointInPolygons(const std::vector<Points>& polygons, Point p) {
  return std::any_of(polygons.begin(), polygons.end(), [p](const Points& poly) { return pointInPolygon(poly, p); });
}

bool isPolyClockwise(const Points& vertices) {
  if (vertices.empty()) return false;
  double s = 0;
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    const Point u = minus(vertices[i], vertices[0]), next = minus(vertices[i + 1], vertices[0]);
    // Coordinates are relative to the first vertex, so the closing edge adds nothing and needs no
    // step. For (0,0), (1,0), (1,1) the sum is -1, which is clockwise with y downwards.
    s += next.x * u.y - u.x * next.y;
  }
  return s < 0;
}

Point forcesByAngle(double magnitude, double degrees) {
  // The sign is turned because y grows downwards: 90 degrees gives about (0, -magnitude).
  const double t = convertDegreesToRadians(-degrees);
  return {magnitude * std::cos(t), magnitude * std::sin(t)};
}

std::shared_ptr<engine::Group> polygonFill(App& app, Points& vertices, bool inverse, bool per_cell, double cell_width,
                                           double cell_height, std::optional<engine::Color> colour) {
  engine::Runtime& rt = app.rt;
  auto group = rt.newGroup();
  // A cell without size would never leave its scanline.
  if (vertices.empty() || !(cell_width > 0) || !(cell_height > 0)) return group;
  const double width = rt.screen().contentWidth, height = rt.screen().contentHeight;

  if (inverse) {
    std::optional<std::size_t> nearest;
    double best = 5000;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const double d = lengthOf(vertices[i], {0, 0});
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    if (nearest) {
      const Point v = vertices[*nearest];
      // The outline leaves the nearest vertex v for the screen corner, runs round the screen and
      // returns to the original v, which follows the inserted points. The link between v and the
      // corner is walked twice, so its crossings cancel out in the pairing below.
      const Points frame{v, {0, 0}, {width, 0}, {width, height}, {0, height}, {0, 0}};
      vertices.insert(vertices.begin() + static_cast<std::ptrdiff_t>(*nearest), frame.begin(), frame.end());
    }
  }

  double top = height, bottom = 0, left = width, right = 0;
  for (const Point& v : vertices) {
    top = std::min(top, v.y);
    bottom = std::max(bottom, v.y);
    left = std::min(left, v.x);
    right = std::max(right, v.x);
  }

  auto fill = [&](double cx, double cy, double w) {
    auto rect = rt.newRect(group.get(), cx, cy, w, cell_height);
    if (colour) rect->setFillColor(colour->r / 255.0, colour->g / 255.0, colour->b / 255.0);
    else
      rect->setFillColor(rt.random_int(100, 255) / 255.0, rt.random_int(100, 255) / 255.0,
                         rt.random_int(100, 255) / 255.0);
  };

  std::vector<double> crossings;
  for (double y = top; y <= bottom; y += cell_height) {
    crossings.clear();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const Point& vi = vertices[i];
      const Point& vj = vertices[i == 0 ? vertices.size() - 1 : i - 1];
      // The same half-open rule as in pointInPolygon: horizontal edges drop out before the
      // division.
      if ((vi.y < y && y <= vj.y) || (vj.y < y && y <= vi.y))
        crossings.push_back(vi.x + (y - vi.y) / (vj.y - vi.y) * (vj.x - vi.x));
    }
    std::sort(crossings.begin(), crossings.end());
    // Sorted crossings bound the inside in pairs: 10, 40, 60, 90 fill 10 to 40 and 60 to 90 and
    // leave the gap between them.
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      double from = crossings[k], to = crossings[k + 1];
      if (from >= right) break;
      if (to <= left) continue;
      from = std::max(from, left);
      to = std::min(to, right);
      if (per_cell) {
        // Both ends of the span are included: from 10 to 40 with cells 10 wide, four are placed,
        // at 10, 20, 30 and 40.
        for (double x = from; x <= to; x += cell_width) fill(x, y, cell_width);
      } else {
        fill((from + to) / 2, y, to - from);
      }
    }
  }
  return group;
}

}  // namespace app::mathlib
