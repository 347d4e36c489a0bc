#include "app/ui_effects.hpp"

#include <utility>

#include "app/globals.hpp"
#include "app/log.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"

namespace app {

void Animated::keep(std::string_view name, Field item) {
  const auto it = fields_.find(name);
  if (it == fields_.end()) {
    fields_.emplace(std::string(name), std::move(item));
    return;
  }
  // The old item is cancelled once the field holds the new one: its end may look at this record.
  Field old = std::exchange(it->second, std::move(item));
}

std::optional<Running> Animated::held(std::string_view name) const {
  const auto it = fields_.find(name);
  if (it == fields_.end()) return std::nullopt;
  if (const auto* tween = std::get_if<engine::Tween>(&it->second))
    return Running{Running::Kind::transition, tween->get(), {}};
  return Running{Running::Kind::timer, {}, std::get<engine::Timer>(it->second).get()};
}

bool Animated::holds(std::string_view name, engine::TweenId tween) const {
  const auto running = held(name);
  return running && running->kind == Running::Kind::transition && running->tween == tween;
}

bool Animated::active(std::string_view name) const {
  const auto it = fields_.find(name);
  return it != fields_.end() && std::visit([](const auto& item) { return item.active(); }, it->second);
}

void Animated::cancel(std::string_view name) {
  const auto it = fields_.find(name);
  if (it == fields_.end()) return;
  Field item = std::move(it->second);
  fields_.erase(it);  // first: the cancelled item's owner may look at the fields
}

void Animated::set_paused(engine::Runtime& rt, std::string_view name, bool paused) const {
  const auto running = held(name);
  if (!running) return;
  if (running->kind == Running::Kind::transition) {
    paused ? rt.transitions().pause(running->tween) : rt.transitions().resume(running->tween);
  } else {
    paused ? rt.timers().pause(running->timer_id) : rt.timers().resume(running->timer_id);
  }
}

namespace ui_effects {
namespace {

void say(App& app, const std::string& message) {
  if (debug_enabled(app)) app.rt.log("UI EFFECTS: " + message);
}

bool check_object(App& app, const AnimatedPtr& object) {
  if (object && object->display) return true;
  say(app, "No object!");
  return false;
}

void no_parameters(App& app, const AnimatedPtr& object) {
  if (check_object(app, object)) say(app, "No parameters provided!");
}

// The completion callback runs one frame later, and only while its object's record is still alive.
void schedule(App& app, const AnimatedPtr& object, Callback callback) {
  if (!callback) return;
  std::weak_ptr<Animated> weak = object;
  app.rt.timers().after(0, [weak, callback = std::move(callback)](int) {
    if (!weak.expired()) callback();
  });
}

using Target = std::function<engine::TweenTo(const engine::DisplayObject&, std::size_t)>;

// One run of a step sequence; `target` computes the transition of step i when that step starts.
struct Sequence {
  std::string name;
  std::vector<double> times;
  bool loop = false;
  Callback callback;
  std::vector<Callback> step_callbacks;
  std::vector<std::string> easings;
  Target target;
};

void play_step(App& app, const AnimatedPtr& object, const std::shared_ptr<const Sequence>& seq, std::size_t i) {
  object->cancel(seq->name);
  engine::TweenOptions options;
  options.time = seq->times[i];
  if (i < seq->easings.size()) options.easing = seq->easings[i];
  auto id = std::make_shared<engine::TweenId>();
  std::weak_ptr<Animated> weak = object;
  options.onComplete = [&app, weak, seq, i, id] {
    auto self = weak.lock();
    if (!self) return;
    if (!self->holds(seq->name, *id)) return;
    if (i + 1 < seq->times.size()) {
      if (i < seq->step_callbacks.size() && seq->step_callbacks[i]) {
        seq->step_callbacks[i]();
        // The callback may have started or stopped a sequence under this name: then this one is over.
        if (!self->holds(seq->name, *id)) return;
      }
      play_step(app, self, seq, i + 1);
    } else if (seq->loop) {
      play_step(app, self, seq, 0);
    } else {
      self->cancel(seq->name);
      schedule(app, self, seq->callback);
    }
  };
  *id = app.rt.transitions().to(object->display, seq->target(*object->display, i), options);
  object->hold(seq->name, engine::own(app.rt.transitions(), *id));
}

// "start" of the step-sequence operations, once their lists are checked.
template <class Params>
void start_sequence(App& app, const AnimatedPtr& object, const Params& p, Target target) {
  play_step(app, object,
            std::make_shared<const Sequence>(
                Sequence{p.name, p.times, p.loop, p.callback, p.step_callbacks, p.easings, std::move(target)}),
            0);
}

// "stop" of the step-sequence operations: cancel under the name, then the stop call's callback.
void stop_sequence(App& app, const AnimatedPtr& object, const std::string& name, const Callback& callback) {
  object->cancel(name);
  schedule(app, object, callback);
}

void undefined_action(App& app) { say(app, "Undefined action specified"); }

}  // namespace

void bounce(App& app, const AnimatedPtr& object) { no_parameters(app, object); }

void bounce(App& app, const AnimatedPtr& object, const BounceParams& p) {
  if (!check_object(app, object)) return;
  const std::vector<double>& sx = p.scales_x.empty() ? p.scales : p.scales_x;
  const std::vector<double>& sy = p.scales_y.empty() ? p.scales : p.scales_y;
  engine::DisplayObject& d = *object->display;
  if (p.action == "start") {
    if (p.times.empty()) return say(app, "Times table not provided!");
    if (sx.empty()) return say(app, "Scales table (x) not provided!");
    if (sy.empty()) return say(app, "Scales table (y) not provided!");
    if (sx.size() != p.times.size() || sy.size() != p.times.size()) {
      return say(app, "Lenghts of times and scales tables must match!");
    }
    d.xScale = p.start_scale_x.value_or(d.xScale);
    d.yScale = p.start_scale_y.value_or(d.yScale);
    d.isVisible = true;
    start_sequence(app, object, p,
                   [sx, sy, flipped = p.flipped, x_fixed = p.x_fixed, y_fixed = p.y_fixed](
                       const engine::DisplayObject&, std::size_t i) {
                     engine::TweenTo to;
                     if (!x_fixed) to.xScale = sx[i] * flipped;
                     if (!y_fixed) to.yScale = sy[i];
                     return to;
                   });
  } else if (p.action == "stop") {
    object->cancel(p.name);
    d.xScale = p.end_scale_x;
    d.yScale = p.end_scale_y;
    schedule(app, object, p.callback);
  } else {
    undefined_action(app);
  }
}

void bounce_alpha(App& app, const AnimatedPtr& object) { no_parameters(app, object); }

void bounce_alpha(App& app, const AnimatedPtr& object, const BounceAlphaParams& p) {
  if (!check_object(app, object)) return;
  if (p.action == "start") {
    if (p.times.empty()) return say(app, "Times table not provided!");
    if (p.values.empty()) return say(app, "Scales table not provided!");
    if (p.values.size() != p.times.size()) return say(app, "Lenghts of times and scales tables must match!");
    start_sequence(app, object, p, [values = p.values](const engine::DisplayObject&, std::size_t i) {
      engine::TweenTo to;
      to.alpha = values[i];
      return to;
    });
  } else if (p.action == "stop") {
    stop_sequence(app, object, p.name, p.callback);
  } else {
    undefined_action(app);
  }
}

void bouncexy(App& app, const AnimatedPtr& object) { no_parameters(app, object); }

void bouncexy(App& app, const AnimatedPtr& object, const BounceXYParams& p) {
  if (!check_object(app, object)) return;
  if (p.action == "start") {
    if (p.times.empty()) return say(app, "Times table not provided!");
    if (p.offsets_x.empty()) return say(app, "Offsets x table not provided!");
    if (p.offsets_y.empty()) return say(app, "Offsets y table not provided!");
    if (p.offsets_x.size() != p.times.size()) return say(app, "Lenghts of times and x offsets tables must match!");
    if (p.offsets_y.size() != p.times.size()) return say(app, "Lenghts of times and y offsets tables must match!");
    // Relative steps start from where the object stands when the step starts, so they add up.
    start_sequence(app, object, p,
                   [ox = p.offsets_x, oy = p.offsets_y, fixed = p.fixed](const engine::DisplayObject& d, std::size_t i) {
                     engine::TweenTo to;
                     to.x = fixed ? ox[i] : d.x + ox[i];
                     to.y = fixed ? oy[i] : d.y + oy[i];
                     return to;
                   });
  } else if (p.action == "stop") {
    stop_sequence(app, object, p.name, p.callback);
  } else {
    undefined_action(app);
  }
}

namespace {

// Shifts the pivot of an object with a size by the offsets, keeping it in place on the screen.
bool move_pivot(engine::DisplayObject& d, double x_offset, double y_offset) {
  if (d.width <= 0 || d.height <= 0) return false;
  d.anchorX += x_offset / d.width;
  d.anchorY += y_offset / d.height;
  d.x += x_offset;
  d.y += y_offset;
  return true;
}

double draw_cycle_time(engine::Runtime& rt, double time_min, double time_max) {
  if (time_min == time_max) return time_min;
  const int lo = static_cast<int>(time_min < time_max ? time_min : time_max);
  const int hi = static_cast<int>(time_min < time_max ? time_max : time_min);
  return rt.random_int(lo, hi);
}

// One run of `shake`: what the call noted and where the wobble stands.
struct ShakeRun {
  ShakeParams p;
  std::string timer_name;
  double rest_rotation = 0;
  double anchor_x = 0.5, anchor_y = 0.5;
  double amplitude = 10;
  double cycle_time = 0;
  int phase = 0;  // 0 before the first step
  int cycles = 0;
  bool started = false;
  bool pivot_moved = false;
};

void shake_step(App& app, const std::weak_ptr<Animated>& weak, const std::shared_ptr<ShakeRun>& run) {
  auto object = weak.lock();
  if (!object) return;
  engine::Runtime& rt = app.rt;
  engine::DisplayObject& d = *object->display;
  const ShakeParams& p = run->p;
  if (!d.is_live()) {
    // The object left the display: the wobble ends with it.
    object->cancel(p.name);
    object->cancel(run->timer_name);
    return;
  }
  if (!run->started) {
    run->started = true;
    run->cycles = 0;
    run->pivot_moved = move_pivot(d, p.xReference_offset, p.yReference_offset);
  }

  if (run->phase == 0) {
    run->phase = 1;
  } else if (run->phase == 1) {
    run->phase = 2;
  } else if (run->phase == 2 && !p.half_shake) {
    run->phase = 3;
  } else {
    run->phase = 1;
    ++run->cycles;
  }

  object->cancel(p.name);
  object->cancel(run->timer_name);
  if (p.loops && run->cycles >= *p.loops) {
    d.rotation = run->rest_rotation;
    d.anchorX = run->anchor_x;
    d.anchorY = run->anchor_y;
    if (run->pivot_moved) {
      d.x -= p.xReference_offset;
      d.y -= p.yReference_offset;
    }
    if (p.callback) p.callback();
    return;
  }

  if (run->phase == 1) run->cycle_time = draw_cycle_time(rt, p.time_min, p.time_max.value_or(p.time_min));
  const double t = run->cycle_time;
  double target = run->rest_rotation;
  double time = 0;
  if (run->phase == 1) {
    target = run->amplitude;
    time = p.half_shake ? t / 2 : t / 4;
    run->amplitude *= 1 - p.angle_decrease_factor;
  } else if (run->phase == 2 && !p.half_shake) {
    target = -run->amplitude;
    time = t / 2;
    run->amplitude *= 1 - p.angle_decrease_factor;
  } else {
    time = p.half_shake ? t / 2 : t / 4;
  }

  engine::TweenTo to;
  to.rotation = target;
  engine::TweenOptions options;
  options.time = time;
  object->hold(p.name, engine::own(rt.transitions(), rt.transitions().to(object->display, to, options)));
  const engine::TimerId timer = rt.timers().after(time, [&app, weak, run](int) {
    if (auto self = weak.lock()) self->cancel(run->timer_name);
    shake_step(app, weak, run);
  });
  object->hold(run->timer_name, engine::own(rt.timers(), timer));
}

}  // namespace

void shake(App& app, const AnimatedPtr& object) { no_parameters(app, object); }

void shake(App& app, const AnimatedPtr& object, const ShakeParams& p) {
  if (!check_object(app, object)) return;
  const std::string timer_name = p.loop_timer_name.value_or(p.name + "_timer");
  engine::DisplayObject& d = *object->display;
  if (p.action == "start") {
    auto run = std::make_shared<ShakeRun>();
    run->p = p;
    run->timer_name = timer_name;
    run->rest_rotation = d.rotation;
    run->anchor_x = d.anchorX;
    run->anchor_y = d.anchorY;
    run->amplitude = p.angle;
    shake_step(app, object, run);
  } else if (p.action == "stop") {
    object->cancel(p.name);
    object->cancel(timer_name);
    d.x -= p.xReference_offset;
    d.y -= p.yReference_offset;
    schedule(app, object, p.callback);
  } else {
    undefined_action(app);
  }
}

void add_shake_effect(App& app, const AnimatedPtr& object) { no_parameters(app, object); }

void add_shake_effect(App& app, const AnimatedPtr& object, const ShakeEffectParams& p) {
  if (!check_object(app, object)) return;
  engine::DisplayObject& target = *object->display;
  ShakeState state;
  state.angle = p.angle;
  state.time_min = p.time_min;
  state.time_max = p.time_max.value_or(p.time_min);
  state.loops = p.loops;
  state.orig_angle = target.rotation;
  state.step = 1;
  state.orig_xReference = target.anchorX;
  state.orig_yReference = target.anchorY;
  state.xReference_offset = p.xReference_offset;
  state.yReference_offset = p.yReference_offset;
  state.callback = p.callback;
  object->shake_params = std::move(state);
  object->shake_effect_name = p.name.value_or("shake");

  std::weak_ptr<Animated> weak = object;
  object->stop_shake = [weak](bool keep) {
    auto self = weak.lock();
    if (!self || !self->shake_params) return;
    self->cancel(self->shake_effect_name);
    engine::DisplayObject& d = *self->display;
    if (keep || !d.is_live()) return;
    ShakeState& s = *self->shake_params;
    d.rotation = s.orig_angle;
    s.step = 1;
    d.anchorX = s.orig_xReference;
    d.anchorY = s.orig_yReference;
    // Only an applied pivot shift is taken back, so stopping and restarting never drifts the object.
    if (s.pivot_moved) {
      d.x -= s.xReference_offset;
      d.y -= s.yReference_offset;
      s.pivot_moved = false;
    }
  };
  object->start_shake = [&app, weak] {
    auto self = weak.lock();
    if (!self || !self->shake_params) return;
    engine::DisplayObject& d = *self->display;
    ShakeState& s = *self->shake_params;
    if (!s.loop_cnt) s.loop_cnt = 0;
    if (!s.pivot_moved) s.pivot_moved = move_pivot(d, s.xReference_offset, s.yReference_offset);
    self->stop_shake(true);

    engine::TweenTo to;
    engine::TweenOptions options;
    if (s.step == 1) {
      s.time = draw_cycle_time(app.rt, s.time_min, s.time_max);
      to.rotation = s.angle;
      options.time = s.time / 4;
    } else if (s.step == 2) {
      to.rotation = -s.angle;
      options.time = s.time / 2;
    } else {
      to.rotation = s.orig_angle;
      options.time = s.time / 4;
    }
    options.onComplete = [weak] {
      auto owner = weak.lock();
      if (!owner || !owner->shake_params) return;
      ShakeState& shake = *owner->shake_params;
      if (++shake.step > 3) {
        shake.step = 1;
        shake.loop_cnt = shake.loop_cnt.value_or(0) + 1;
      }
      if (shake.loops && shake.loop_cnt.value_or(0) >= *shake.loops) {
        owner->stop_shake(false);
        owner->shake_params->loop_cnt.reset();
        if (auto callback = owner->shake_params->callback) callback();
      } else {
        owner->start_shake();
      }
    };
    engine::Transitions& transitions = app.rt.transitions();
    self->hold(self->shake_effect_name, engine::own(transitions, transitions.to(self->display, to, options)));
  };
}

}  // namespace ui_effects
}  // namespace app
