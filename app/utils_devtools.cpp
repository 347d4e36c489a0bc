// Developer tools of `utils` that work on the screen and on files: the screenshot strip, the
// coordinates tool, the outline recorder and its converters, the timer list, the skeleton-animation
// exporter and the off-screen test. No screen of the game calls them.
#include <string>
#include <utility>

#include "app/log.hpp"
#include "app/utils.hpp"
#include "engine/events.hpp"
#include "engine/files.hpp"
#include "engine/scenes.hpp"
#include "engine/timers.hpp"

namespace app {
namespace {

// Offers helpers for capturing, measuring and recording what is on the screen, and for splitting
// animation files. The interactive ones share one DevToolState, made by the first call that needs
// it and kept in dev_tools_; their touch handlers reach it through a weak pointer. Outlines travel
// in two forms, a list of points and a flat list of x, y pairs: the recorder collects points and
// flattens them for its file, and draw_outline takes the flat form. The other helpers keep nothing
// between calls.
std::string num(double value) { return engine::format_number(value); }

}  // namespace

// What the tools keep between calls. Touch handlers hold it weakly, so a handler that outlives the
// services does nothing.
struct DevToolState {
  explicit DevToolState(engine::Runtime& runtime) : rt(runtime) {}
  // Takes the strips and labels off the stage along with the state. Labels are null until the
  // first drag, hence the test.
  ~DevToolState() {
    for (const auto& strip : strips) strip->removeSelf();
    for (const auto& label : labels)
      if (label) label->removeSelf();
  }
  // A copy would hold the same strips and labels, and the first of the two destroyed would take
  // them off the stage under the other.
  DevToolState(const DevToolState&) = delete;
  DevToolState& operator=(const DevToolState&) = delete;

  // Held by reference, so the runtime must outlive this state; the destructor still removes
  // display objects.
  engine::Runtime& rt;

  int shots = 1;  // the number of the next screenshot, from 1 in every run
  std::vector<std::shared_ptr<engine::Rect>> strips;

  std::shared_ptr<engine::Text> labels[3];  // id, x, y of the object being dragged
  engine::Point grab;                       // touch point minus object position

  engine::Listening<engine::Input> recorder;
  std::vector<engine::Point> points;
  std::shared_ptr<engine::Line> outline;
};

namespace {

// The reference is good only while the slot keeps the state. Handlers that run later must lock a
// weak pointer instead of keeping it.
DevToolState& tools(std::shared_ptr<DevToolState>& slot, engine::Runtime& rt) {
  if (!slot) slot = std::make_shared<DevToolState>(rt);
  return *slot;
}

void show_labels(DevToolState& s, const engine::DisplayObject& object) {
  engine::Runtime& rt = s.rt;
  const std::string texts[3] = {"id: " + object.id, "x: " + num(object.x), "y: " + num(object.y)};
  for (int i = 0; i < 3; ++i) {
    // The old labels go before the new ones are made, so one set is shown at a time, stacked at y
    // = 50, 60 and 70, even when another object is touched.
    if (s.labels[i]) s.labels[i]->removeSelf();
    s.labels[i] = rt.newText(&rt.stage(), texts[i], 350, 50 + 10 * i, kBoldFont, 8);
    s.labels[i]->setFillColor(0, 0, 1);
  }
}

// Changes the text in place during a drag. The id belongs to the object and stays the same, so
// only the two coordinates are rewritten.
void update_labels(DevToolState& s, const engine::DisplayObject& object) {
  if (s.labels[1]) s.labels[1]->set_text("x: " + num(object.x));
  if (s.labels[2]) s.labels[2]->set_text("y: " + num(object.y));
}

}  // namespace

void Utils::screenshotButton(int mode) {
  engine::Runtime& rt = app_.rt;
  // This has to run before the weak pointer is taken from dev_tools_; one taken from an empty slot
  // could never be locked.
  DevToolState& state = tools(dev_tools_, rt);
  const engine::Screen& screen = rt.screen();
  auto strip = rt.newRect(&rt.stage(), screen.screenOriginX, screen.screenOriginY, screen.actualContentWidth, 50);
  strip->name = "screenshot_strip";
  // Nearly transparent, so the strip hardly shows even in the captures that include the stage.
  strip->alpha = 0.01;
  std::weak_ptr<DevToolState> weak = dev_tools_;
  strip->addTouchListener([weak, mode](engine::TouchEvent& event) {
    auto s = weak.lock();
    if (!s) return false;
    // One press makes one picture: the other phases are answered with true but capture nothing.
    if (event.phase != engine::TouchPhase::Began) return true;
    engine::Runtime& runtime = s->rt;
    const std::string name = "shots_android_" + std::to_string(s->shots) + ".jpg";
    if (const auto file = runtime.files().path(name, engine::Dir::Documents)) {
      if (mode == 2) {
        // The current scene's view stands for the older scene manager's scene; the stage without one.
        engine::Scene* scene = runtime.scenes().current();
        // Mode 2 leaves out whatever lies on the stage outside the scene's view; mode 3 captures
        // the whole stage.
        runtime.capture_object(scene && scene->view ? *scene->view : runtime.stage(), *file);
      } else if (mode == 3) {
        runtime.capture_object(runtime.stage(), *file);
      } else {
        runtime.screenshot(*file);
      }
    }
    // The number moves on even when no path was found and nothing was captured, so the numbers of
    // the files can have gaps.
    ++s->shots;
    runtime.log("taking screenshot: " + name);
    return true;
  });
  state.strips.push_back(std::move(strip));
}

bool Utils::show_coords(const std::shared_ptr<engine::DisplayObject>& object) {
  if (!debug_enabled(app_) || !object) return false;
  tools(dev_tools_, app_.rt);
  std::weak_ptr<DevToolState> weak = dev_tools_;
  // The listener is stored with the object, so a shared pointer in it could keep the object alive
  // through its own handler.
  std::weak_ptr<engine::DisplayObject> weak_object = object;
  object->addTouchListener([this, weak, weak_object](engine::TouchEvent& event) {
    auto s = weak.lock();
    auto target = weak_object.lock();
    // The lock comes first because debug_enabled reads app_ through this, which may be used only
    // while the services still hold the state. Debug is tested on every touch, so switching it off
    // disables listeners already added.
    if (!s || !target || !debug_enabled(app_)) return false;
    engine::Runtime& rt = s->rt;
    const engine::Group* parent = target->parent();
    // An object's x and y are measured in its parent, so the touch is converted to that space
    // before the two are compared.
    const engine::Point touch = parent ? parent->contentToLocal(event.x, event.y) : engine::Point{event.x, event.y};

    if (event.phase == engine::TouchPhase::Began) {
      rt.input().setFocus(target);
      // Keeps the object from jumping to the finger: touched at 110 with its x at 100, the offset
      // is 10, and a move to 150 puts it at 140.
      s->grab = {touch.x - target->x, touch.y - target->y};
      show_labels(*s, *target);
      return true;
    }
    // Only the object that took the focus on Began may move, so a touch that slides in from
    // elsewhere does not drag it.
    if (rt.input().focus() != target) return false;
    if (event.phase == engine::TouchPhase::Moved) {
      target->x = touch.x - s->grab.x;
      target->y = touch.y - s->grab.y;
      update_labels(*s, *target);
      return true;
    }
    if (engine::touch_over(event.phase)) {
      rt.input().setFocus(nullptr);
      rt.log("coords: x = " + num(target->x) + ", y = " + num(target->y));
      update_labels(*s, *target);
      return true;
    }
    return false;
  });
  return true;
}

std::shared_ptr<engine::Line> Utils::draw_outline(const std::vector<double>& flat) const {
  // A line needs two points, which is four numbers; the caller gets null for less.
  if (flat.size() < 4) return nullptr;
  auto line = app_.rt.newLine(&app_.rt.stage(), flat[0], flat[1], flat[2], flat[3]);
  // A leftover number at the end has no partner and is ignored.
  for (std::size_t i = 4; i + 1 < flat.size(); i += 2) line->append(flat[i], flat[i + 1]);
  return line;
}

std::vector<double> Utils::polygon2outline(const std::vector<engine::Point>& points) {
  std::vector<double> flat;
  flat.reserve(points.size() * 2);
  for (const engine::Point& p : points) {
    flat.push_back(p.x);
    flat.push_back(p.y);
  }
  return flat;
}

std::vector<engine::Point> Utils::outline2polygon(const std::vector<double>& flat) {
  std::vector<engine::Point> points;
  // Pairs are taken from the front: 1, 2, 3, 4, 5 gives (1, 2) and (3, 4), and the 5 is dropped.
  for (std::size_t i = 0; i + 1 < flat.size(); i += 2) points.push_back({flat[i], flat[i + 1]});
  return points;
}

void Utils::create_polygon(const PolygonParams& params) {
  engine::Runtime& rt = app_.rt;
  DevToolState& state = tools(dev_tools_, rt);
  // The earlier listener ends before its points are cleared. Letting go of the outline makes the
  // next recording start a line of its own instead of extending the last one.
  state.recorder.reset();
  state.points.clear();
  state.outline.reset();
  std::weak_ptr<DevToolState> weak = dev_tools_;
  // params is captured by value, since the listener runs long after this call has returned; the
  // copy also keeps the group alive.
  state.recorder = engine::own(rt.input(), rt.input().addGlobalTouchListener([this, weak, params](engine::TouchEvent& event) {
    auto s = weak.lock();
    // The recorder returns false for every touch, including those it records.
    if (!s || event.phase != engine::TouchPhase::Ended) return false;
    const engine::Point p = params.group ? params.group->contentToLocal(event.x, event.y)
                                         : engine::Point{event.x, event.y};
    s->points.push_back(p);
    // The first point has nothing to join. The second creates the line from both, and each later
    // one extends it.
    if (s->points.size() >= 2) {
      if (!s->outline) {
        const engine::Point& from = s->points[s->points.size() - 2];
        // The line goes into the group whose coordinates the points were converted to; under
        // another parent it would be drawn out of place.
        engine::Group* parent = params.group ? params.group.get() : &s->rt.stage();
        s->outline = s->rt.newLine(parent, from.x, from.y, p.x, p.y);
        const engine::Color c = params.color.value_or(engine::Color{1, 0, 0, 1});
        s->outline->setStrokeColor(c.r, c.g, c.b, c.a);
      } else {
        s->outline->append(p.x, p.y);
      }
    }
    if (params.terminal) {
      engine::Value list(Json::arrayValue);
      for (const engine::Point& q : s->points) {
        engine::Value point(Json::objectValue);
        point["x"] = q.x;
        point["y"] = q.y;
        list.append(point);
      }
      print_r(list);
    }
    // The file is written again with all the points after each touch, so recording needs no
    // closing step.
    if (params.filename) {
      engine::Value flat(Json::arrayValue);
      for (double v : polygon2outline(s->points)) flat.append(v);
      saveTable(flat, *params.filename + ".json");
    }
    return false;
  }));
}

engine::Point Utils::random_point_on_line(engine::Point a, engine::Point b, int steps) {
  // With 4 steps and a draw of 1, t is 0.25, so between (0, 0) and (8, 4) the point is (2, 1).
  // steps is the divisor and must not be 0.
  const double t = app_.rt.random_int(0, steps) / static_cast<double>(steps);
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

void Utils::list_timers() const {
  engine::Runtime& rt = app_.rt;
  const std::string rule(41, '-');
  rt.log(rule);
  rt.log("-- TIMER LIST ---------------------------");
  rt.log(rule);
  for (const engine::TimerInfo& t : rt.timers().list()) {
    rt.log(std::to_string(t.id.slot) + "\ttimer" + (t.tag.empty() ? "" : " " + t.tag));
    rt.log("id\t" + std::to_string(t.id.slot));
    rt.log("delay_ms\t" + num(t.delay_ms));
    rt.log("iterations\t" + std::to_string(t.iterations));
    rt.log("fired\t" + std::to_string(t.fired));
    rt.log("next_due_ms\t" + num(t.next_due_ms));
    rt.log(std::string("paused\t") + (t.paused ? "true" : "false"));
    rt.log("tag\t" + t.tag);
    rt.log(rule);
  }
  rt.log(rule);
}

void Utils::spine_export_animations(const std::string& file, const std::string& prefix,
                                    const std::optional<std::string>& output) const {
  if (file.empty()) return;
  auto document = loadTable(file, engine::Dir::Resource);
  if (!document || !document->isObject()) return;
  // A document without this entry gives null here, and the loop is skipped.
  const engine::Value& animations = (*document)["animations"];
  if (animations.isObject()) {
    for (const std::string& name : animations.getMemberNames()) {
      // With the prefix "hero_", the animation "walk" goes to "hero_walk.json".
      const std::string target = prefix + name + ".json";
      saveTable(animations[name], target);
      app_.rt.log("EXPORTING ANIMATION: " + target);
    }
  }
  // This must follow the loop: animations refers into the document, and emptying the entry earlier
  // would leave nothing to export.
  if (output) {
    (*document)["animations"] = engine::Value(Json::objectValue);
    saveTable(*document, *output);
  }
}

bool Utils::off_screen(const engine::DisplayObject& object) const {
  const engine::Screen& s = app_.rt.screen();
  const engine::Bounds b = object.contentBounds();
  // The comparisons are strict, so an object that just touches an edge still counts as on the
  // screen, as does one that is partly visible.
  return b.xMax < s.screenOriginX || b.yMax < s.screenOriginY || b.xMin > s.contentWidth - s.screenOriginX ||
         b.yMin > s.contentHeight - s.screenOriginY;
}

}  // namespace app
