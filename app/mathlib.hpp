#pragma once
// Plane geometry in screen coordinates (x to the right, y downwards). Angles are in degrees and grow
// clockwise on the screen (towards +y), except in forcesByAngle. The functions keep no state.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/display.hpp"
#include "engine/geometry.hpp"

namespace app {
struct App;
}

namespace app::mathlib {

using Point = engine::Point;
using Points = std::vector<Point>;
using Flat = std::vector<double>;  // x1, y1, x2, y2, ...

// --- Used across the game ---
double lengthOf(Point a, Point b);
double angleBetweenPoints(Point a, Point b);  // [0, 360)
double convertDegreesToRadians(double degrees);
// p turned about centre; with `whole`, both coordinates go to their nearest whole numbers.
Point rotateAboutPoint(Point p, Point centre, double degrees, bool whole = false);
// Even-odd rule; the last vertex closes back to the first. Horizontal edges never count.
bool pointInPolygon(const Points& vertices, Point p);
// The lower bound below it, else the upper bound above it, else the value (in that order).
double clamp(double value, double lower, double upper);

// --- Building blocks of the above ---
Point rotateTo(Point p, double degrees);  // about the origin, clockwise on the screen
double angleOfPoint(Point p);             // [0, 360)
double angleAt(Point a, Point b, Point c);  // the triangle's angle at a, [0, 180]
double fractionOf(double whole, double part);

// --- The rest of the library ---
double convertRadiansToDegrees(double radians);
double angleOf(Point a, Point b);  // (-180, 180]
// The point on the ray from a through b at `least` from a; with `greatest`, b itself when its distance
// lies between the two, else the nearer limit.
Point extrudeToLen(Point a, Point b, double least, std::optional<double> greatest = std::nullopt);
double smallestAngleDiff(double first, double second);
// p lies inside the angle at a spanned by the rays towards b and c.
bool isPointInAngle(Point a, Point b, Point c, Point p);
double percentageOf(double whole, double part);
Point midPoint(const Points& points);
Point midPoint(const engine::Group& group);  // the mean position of its children
Point midPointOfRect(const Points& corners);  // halfway between the first two
Point midPointOfShape(const Flat& flat);
// (p lies right of the directed line a -> b as seen on the screen, the cross product).
std::pair<bool, double> isOnRight(Point a, Point b, Point p);
Point reflect(Point a, Point b, Point p);  // p mirrored across the line through a and b
// The crossing of the segments a-b and c-d, or nothing.
std::optional<Point> doLinesIntersect(Point a, Point b, Point c, Point d);
Point GetClosestPoint(Point a, Point b, Point p);  // on the segment a-b
bool pointInCircle(Point p, Point centre, double radius);  // a point on the circle is outside
bool pointInPolygons(const std::vector<Points>& polygons, Point p);
bool isPolyClockwise(const Points& vertices);  // clockwise on the screen
// Scanline fill of the polygon with rectangles, in a new group on no parent. With `inverse`, six
// points are spliced into `vertices` so the fill covers the screen outside the polygon. `colour`
// channels are 0-255; without one each rectangle gets random channels from 100 to 255.
std::shared_ptr<engine::Group> polygonFill(App& app, Points& vertices, bool inverse, bool per_cell,
                                           double cell_width, double cell_height,
                                           std::optional<engine::Color> colour = std::nullopt);
// 90 degrees points up the screen: the angle grows counter-clockwise here.
Point forcesByAngle(double magnitude, double degrees);

}  // namespace app::mathlib
