/*
 * Builds eyes whose pupil turns towards an object or a touch, singly or as a pair that can blink.
 * new_eye draws the parts and adds one kind of listener: frames for a target, touches on a given
 * object, or touches anywhere. Each event stores its point in touch_x and touch_y, and updateEye
 * turns that into the pupil's place; the end of a touch glides the pupil back instead. Listeners
 * and animation callbacks hold the eye weakly, so they do not keep it alive.
 */
#include "game/eyes.hpp"

#include <cmath>

#include "app/globals.hpp"
#include "app/mathlib.hpp"
#include "engine/events.hpp"
#include "engine/timers.hpp"

namespace game {

namespace {

constexpr double kReturnMs = 100;

// Gives null once the object is gone. The cast is unchecked, so T must be the type the object was
// made as.
template <class T>
std::shared_ptr<T> locked(const std::weak_ptr<engine::DisplayObject>& weak) {
  return std::static_pointer_cast<T>(weak.lock());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Eye

void Eye::updateEye() {
  if (!is_live() || !black) return;
  using namespace app::mathlib;
  double m = follow_distance;
  // The stored point is in content coordinates, so it is brought into the eye's own frame, where
  // the distance and angle are measured from (0, 0). Before the first event the content origin
  // stands in for it.
  const engine::Point l = contentToLocal(touch_x.value_or(0), touch_y.value_or(0));
  const double d = lengthOf({0, 0}, l);
  // A point closer than follow_distance pulls the pupil only as far as itself: with a limit of 5
  // and a point 2 away, the pupil moves 2.
  if (d < m) m = d;
  const double a = angleBetweenPoints({0, 0}, l);
  // The sine of 90 - a is the cosine of a, so this is the usual step from angle and distance to x
  // and y. With m = 5 and a = 53.13 degrees, the pupil goes to about (3, 4).
  black->x = m * std::sin(convertDegreesToRadians(90 - a));
  black->y = m * std::cos(convertDegreesToRadians(90 - a));
}

// Must come before any other move of the pupil, since a return still running would go on setting x
// and y and pull it back to the centre.
void Eye::cancel_return() {
  if (!transition) return;
  app_.rt.transitions().cancel(transition);
  transition = {};
}

void Eye::center_eye() {
  cancel_return();
  if (!black) return;
  engine::TweenTo to;
  to.x = center_x;
  to.y = center_y;
  engine::TweenOptions options;
  options.time = kReturnMs;
  options.easing = "linear";
  std::weak_ptr<engine::DisplayObject> weak = weak_from_this();
  options.onComplete = [weak] {
    // The finished animation's handle is cleared, so a later cancel_return has nothing to cancel.
    if (auto self = locked<Eye>(weak)) self->transition = {};
  };
  transition = app_.rt.transitions().to(black, to, options);
}

bool Eye::on_touch(const engine::TouchEvent& event) {
  touch_x = event.x;
  touch_y = event.y;
  cancel_return();
  if (event.phase == engine::TouchPhase::Began || event.phase == engine::TouchPhase::Moved) {
    updateEye();
  } else if (engine::touch_over(event.phase)) {
    center_eye();
  }
  return false;  // the touch goes on to whatever lies below
}

void Eye::on_frame() {
  // In forced target mode the frames may run before there is a target; the pupil then stays where
  // it is.
  if (!target) return;
  cancel_return();
  // The target's own x and y are taken as content coordinates, which is right for a target whose
  // parent is neither moved nor scaled.
  touch_x = target->x;
  touch_y = target->y;
  updateEye();
}

// No listener can be added here: weak_from_this gives an empty pointer until a shared_ptr owns the
// eye, so new_eye adds them after construction.
Eye::Eye(app::App& app) : app_(app) {}

void Eye::listen_frames() {
  std::weak_ptr<engine::DisplayObject> weak = weak_from_this();
  frame_listener_ = engine::own(app_.rt, app_.rt.addFrameListener([weak](double) {
    if (auto self = locked<Eye>(weak); self && self->is_live()) self->on_frame();
  }));
}

void Eye::listen_global_touches() {
  std::weak_ptr<engine::DisplayObject> weak = weak_from_this();
  global_listener_ = engine::own(app_.rt.input(), app_.rt.input().addGlobalTouchListener([weak](engine::TouchEvent& event) {
    auto self = locked<Eye>(weak);
    return self && self->is_live() && self->on_touch(event);
  }));
}

void Eye::listen_touches_of(const engine::ObjectPtr& object) {
  std::weak_ptr<engine::DisplayObject> weak = weak_from_this();
  target_listener_ = engine::own(*object, object->addTouchListener([weak](engine::TouchEvent& event) {
    auto self = locked<Eye>(weak);
    return self && self->is_live() && self->on_touch(event);
  }));
}

void Eye::stop_listening() {
  frame_listener_.reset();
  global_listener_.reset();
  target_listener_.reset();
}

// The old listener goes first, so the eye never follows two sources. A null object, or a mode
// other than "target" and "touch", leaves it listening to nothing, with the pupil where it was.
void Eye::swap_target(const std::string& mode, const engine::ObjectPtr& object) {
  stop_listening();
  if (!object) return;
  if (mode == "target") {
    target = object;
    listen_frames();
  } else if (mode == "touch") {
    touch_target = object;
    listen_touches_of(object);
  }
}

void Eye::destroy() {
  // Listeners and the return animation are ended before the parts are removed, so that no event
  // moves a pupil that has left the display.
  stop_listening();
  target.reset();
  touch_target.reset();
  cancel_return();
  if (black) black->removeSelf();
  if (white) white->removeSelf();
  removeSelf();
}

namespace eyes {

std::shared_ptr<Eye> new_eye(app::App& app, const EyeOptions& o) {
  engine::Runtime& rt = app.rt;
  auto eye = std::shared_ptr<Eye>(new Eye(app));
  eye->center_x = o.center_x;
  eye->center_y = o.center_y;
  eye->follow_distance = o.follow_distance;
  eye->target = o.target;
  eye->touch_target = o.touch_target;
  eye->force_target_mode = o.force_target_mode;

  // The white lies below the pupil.
  if (o.white_image) {
    // A white picture that fails to load leaves the eye without a white; the circle is drawn only
    // when no picture was asked for.
    if (auto white = rt.newImageRect(eye.get(), *o.white_image, o.white_width, o.white_height)) {
      white->x = o.center_x;
      white->y = o.center_y;
      eye->white = white;
    }
  } else if (o.white_size) {
    auto white = rt.newCircle(eye.get(), 0, 0, *o.white_size);
    white->setFillColor(1, 1, 1);
    white->setStrokeColor(0, 0, 0);
    white->strokeWidth = o.stroke;
    eye->white = white;
  }
  engine::ObjectPtr black;
  if (o.black_image) black = rt.newImageRect(eye.get(), *o.black_image, o.black_width, o.black_height);
  // The pupil, unlike the white, always gets a replacement disc, because the lines below and the
  // following of a point need one.
  if (!black) {
    auto disc = rt.newCircle(eye.get(), 0, 0, o.black_size);
    disc->setFillColor(0, 0, 0);
    black = disc;
  }
  black->x = o.center_x;
  black->y = o.center_y;
  eye->black = black;

  // A target wins over a touch target, and touches anywhere are used only when neither is given.
  // Forced target mode listens to frames even with no target, so that one can be set later.
  if (o.target || o.force_target_mode) {
    eye->listen_frames();
  } else if (o.touch_target) {
    eye->listen_touches_of(o.touch_target);
  } else {
    eye->listen_global_touches();
  }
  return eye;
}

namespace {

template <class T>
std::optional<T> side(const std::optional<T>& own, const std::optional<T>& shared) {
  return own ? own : shared;
}

EyeOptions side_options(const EyePairOptions& o, bool left) {
  EyeOptions e;
  e.white_size = left ? o.left_white_size : o.right_white_size;
  e.black_size = left ? o.left_black_size : o.right_black_size;
  e.follow_distance = left ? o.left_follow_distance : o.right_follow_distance;
  e.stroke = left ? o.left_stroke : o.right_stroke;
  e.target = o.target;
  e.touch_target = o.touch_target;
  e.white_image = side(left ? o.left_white_image : o.right_white_image, o.white_image);
  // The side's own value comes first, then the shared one, then the default of EyeOptions: with no
  // left width and a shared width of 40, the left eye gets 40. Sizes, stroke and follow distance
  // have no shared value.
  e.white_width = side(left ? o.left_white_width : o.right_white_width, o.white_width).value_or(e.white_width);
  e.white_height = side(left ? o.left_white_height : o.right_white_height, o.white_height).value_or(e.white_height);
  e.black_image = side(left ? o.left_black_image : o.right_black_image, o.black_image);
  e.black_width = side(left ? o.left_black_width : o.right_black_width, o.black_width).value_or(e.black_width);
  e.black_height = side(left ? o.left_black_height : o.right_black_height, o.black_height).value_or(e.black_height);
  return e;
}

}  // namespace

std::shared_ptr<EyePair> new_eyes(app::App& app, const EyePairOptions& options) {
  auto pair = std::shared_ptr<EyePair>(new EyePair(app));
  pair->left_eye = new_eye(app, side_options(options, true));
  pair->right_eye = new_eye(app, side_options(options, false));
  // Each eye's bounds in its own frame (it has no parent yet): the left one's right edge and the right
  // one's left edge meet at the pair's origin.
  const engine::Bounds l = pair->left_eye->contentBounds();
  // If both eyes reach from -10 to 10, the left one moves to x = -10 and covers -20 to 0, the
  // right one to x = 10 and covers 0 to 20. Vertically each is centred on the origin.
  pair->left_eye->x = -l.xMax;
  pair->left_eye->y = -(l.yMin + l.yMax) / 2;
  const engine::Bounds r = pair->right_eye->contentBounds();
  pair->right_eye->x = -r.xMin;
  pair->right_eye->y = -(r.yMin + r.yMax) / 2;
  pair->insert(pair->left_eye);
  pair->insert(pair->right_eye);
  return pair;
}

}  // namespace eyes

// ---------------------------------------------------------------------------------------------
// EyePair

void EyePair::blink(std::function<void()> callback) {
  engine::Transitions& tweens = app_.rt.transitions();
  tweens.cancel(blink_transition);
  // A blink cut short leaves the pair partly closed, so it is opened fully before the new one
  // starts.
  yScale = 1;
  engine::TweenTo shut;
  shut.yScale = 0.1;
  engine::TweenOptions closing;
  closing.time = 75;
  std::weak_ptr<engine::DisplayObject> weak = weak_from_this();
  closing.onComplete = [weak, callback = std::move(callback)] {
    auto self = locked<EyePair>(weak);
    if (!self) return;
    engine::TweenTo open;
    open.yScale = 1;
    engine::TweenOptions opening;
    opening.time = 100;
    opening.onComplete = [weak] {
      if (auto pair = locked<EyePair>(weak)) pair->blink_transition = {};
    };
    self->blink_transition = self->app_.rt.transitions().to(self, open, opening);
    // Called while the eyes are shut, 75 ms into the blink and before the 100 ms of opening. The
    // opening's handle is already stored, so a callback that blinks again or destroys the pair
    // cancels the right animation. If the pair has gone by then, the callback is not called.
    if (callback) callback();
  };
  blink_transition = tweens.to(shared_from_this(), shut, closing);
}

void EyePair::destroy() {
  app_.rt.transitions().cancel(blink_transition);
  blink_transition = {};
  // Each eye clears its own listeners and return animation, which removing the pair from the
  // display would not do for it.
  if (left_eye) left_eye->destroy();
  if (right_eye) right_eye->destroy();
  removeSelf();
}

}  // namespace game
