#pragma once
// Step-sequence animations of display objects: a list of step durations and a list of targets, played
// one step after the other on the engine's transitions, once or in a loop, with callbacks between steps
// and one at the end. Each running sequence is held in a named field of its object, so starting a
// sequence under a name cancels whatever ran under that name on that object, and several sequences
// with different names run side by side.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/display.hpp"
#include "engine/timers.hpp"

namespace engine {
class Runtime;
}

namespace app {

struct App;

// What one named field of an object holds, as read back: a transition or a timer of the runtime.
struct Running {
  enum class Kind { transition, timer };
  Kind kind = Kind::transition;
  engine::TweenId tween{};  // for a transition
  engine::TimerId timer_id{};  // for a timer
  friend bool operator==(const Running&, const Running&) = default;
};

// The state of a wobble attached by add_shake_effect.
struct ShakeState {
  double angle = 10;
  double time_min = 500;
  double time_max = 500;
  std::optional<int> loops{};  // none: endless
  double orig_angle = 0;
  int step = 1;
  double orig_xReference = 0.5, orig_yReference = 0.5;
  double xReference_offset = 0, yReference_offset = 0;
  std::function<void()> callback;
  double time = 0;                // the cycle time drawn at step 1
  std::optional<int> loop_cnt{};  // completed cycles; absent while no run is going on
  bool pivot_moved = false;       // the offsets are applied to the object right now
};

// A display object with named fields for what runs on it. Effects keep each running sequence in the
// field of the sequence's name; the scene object cancels the fields "transition" and "timer" of its
// members when it releases them. A field owns its item: setting it again cancels what it held, and the
// record cancels everything it holds when it goes, so nothing started on it calls back after it.
// Records live in shared pointers, so callbacks can hold weak handles.
class Animated : public std::enable_shared_from_this<Animated> {
 public:
  explicit Animated(engine::ObjectPtr view = nullptr) : display(std::move(view)) {}
  virtual ~Animated() = default;
  Animated(const Animated&) = delete;
  Animated& operator=(const Animated&) = delete;

  engine::ObjectPtr display;

  // Named fields. A field keeps what it was given until it is set again or cancelled, also once its
  // item ended by itself.
  void hold(std::string_view name, engine::Tween tween) { keep(name, std::move(tween)); }
  void hold(std::string_view name, engine::Timer timer) { keep(name, std::move(timer)); }
  std::optional<Running> held(std::string_view name) const;
  bool holds(std::string_view name, engine::TweenId tween) const;
  // Whether the field's item is still running.
  bool active(std::string_view name) const;
  // Cancels what the field holds and clears it; an empty field is ignored.
  void cancel(std::string_view name);
  // Pauses or resumes what the field holds; it stays in the field.
  void set_paused(engine::Runtime& rt, std::string_view name, bool paused) const;

  // The main transition and timer: the fields "transition" and "timer".
  void set_transition(engine::Tween tween) { hold("transition", std::move(tween)); }
  void set_timer(engine::Timer timer) { hold("timer", std::move(timer)); }

  // Set by ui_effects::add_shake_effect: the wobble's state and its two methods.
  std::optional<ShakeState> shake_params;
  std::string shake_effect_name;
  std::function<void()> start_shake;
  std::function<void(bool keep)> stop_shake;

 private:
  using Field = std::variant<engine::Tween, engine::Timer>;
  void keep(std::string_view name, Field item);
  std::map<std::string, Field, std::less<>> fields_;
};

using AnimatedPtr = std::shared_ptr<Animated>;

namespace ui_effects {

using Callback = std::function<void()>;

// Scale steps. `scales_x` and `scales_y` default to `scales`.
struct BounceParams {
  std::string name = "bounce";
  std::string action = "start";  // "start" or "stop"
  std::vector<double> times{};  // ms per step
  std::vector<double> scales{};
  std::vector<double> scales_x{}, scales_y{};
  double flipped = 1;  // factor of every horizontal target (-1: a mirrored object)
  std::optional<double> start_scale_x{}, start_scale_y{};  // default: the object's scales now
  double end_scale_x = 1, end_scale_y = 1;             // set by "stop"
  bool loop = false;
  Callback callback{};
  std::vector<Callback> step_callbacks{};  // entry i runs when step i + 1 completes, except the last step
  std::vector<std::string> easings{};  // per step; empty or unknown names: the default curve
  bool x_fixed = false, y_fixed = false;
};

// Opacity steps.
struct BounceAlphaParams {
  std::string name = "bounce";
  std::vector<double> times{};
  std::vector<double> values{};
  bool loop = false;
  std::string action = "start";
  Callback callback{};
  std::vector<Callback> step_callbacks{};
  std::vector<std::string> easings{};
};

// Position steps: offsets from the position at the start of each step, or absolute with `fixed`.
struct BounceXYParams {
  std::string name = "bounce";
  std::vector<double> times{};
  std::vector<double> offsets_x{}, offsets_y{};
  bool loop = false;
  std::string action = "start";
  Callback callback{};
  bool fixed = false;
  std::vector<std::string> easings{};
  std::vector<Callback> step_callbacks{};
};

// A rotation wobble driven by a one-shot timer per step.
struct ShakeParams {
  std::string name = "shake";
  std::optional<std::string> loop_timer_name{};  // default: name + "_timer"
  double angle = 10;                           // degrees
  double time_min = 500;
  std::optional<double> time_max{};  // default: time_min
  std::optional<int> loops{};  // none: endless
  bool half_shake = false;
  double angle_decrease_factor = 0;
  double xReference_offset = 0, yReference_offset = 0;  // pivot shift from the anchor, in points
  std::string action = "start";
  Callback callback{};
};

struct ShakeEffectParams {
  std::optional<std::string> name{};  // default "shake"
  double angle = 10;
  double time_min = 500;
  std::optional<double> time_max{};
  std::optional<int> loops{};
  double xReference_offset = 0, yReference_offset = 0;
  Callback callback{};
};

// Each operation reports a missing object or missing parameters in the debug output and does nothing.
void bounce(App& app, const AnimatedPtr& object, const BounceParams& params);
void bounce(App& app, const AnimatedPtr& object);
void bounce_alpha(App& app, const AnimatedPtr& object, const BounceAlphaParams& params);
void bounce_alpha(App& app, const AnimatedPtr& object);
void bouncexy(App& app, const AnimatedPtr& object, const BounceXYParams& params);
void bouncexy(App& app, const AnimatedPtr& object);
void shake(App& app, const AnimatedPtr& object, const ShakeParams& params);
void shake(App& app, const AnimatedPtr& object);
// Attaches `shake_params`, `shake_effect_name`, `start_shake()` and `stop_shake(keep)` to the object.
void add_shake_effect(App& app, const AnimatedPtr& object, const ShakeEffectParams& params);
void add_shake_effect(App& app, const AnimatedPtr& object);

}  // namespace ui_effects
}  // namespace app
