#pragma once
// Timers and transitions run on the runtime's clock (milliseconds; virtual in headless runs).
// A timer fires in the first timer pass, after the call that made it, whose time has reached it: a 0 ms
// timer made between frames or by input fires in the coming pass, one made by a timer callback in the
// next frame's; never at once. Items due in the same frame run in the order they were made. A
// cancelled timer or transition never fires. A repeating timer fires at most once per frame and keeps
// its cadence without catching up after a stall.
//
// Both services hand out generation-checked handles (engine/handle.hpp): keep one as engine::Timer or
// engine::Tween to have it cancelled when its owner goes. Items live in slot vectors reused through a
// free list, so making and ending items allocates nothing once warm (beyond what a callback captures).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/callback.hpp"
#include "engine/handle.hpp"
#include "engine/named_handles.hpp"

namespace engine {

class DisplayObject;

// What a clocked service is wired to: the runtime's clock and its error boundary. Both may be empty
// for a service used on its own (time 0, callbacks called straight through).
struct ClockConfig {
  std::function<double()> clock;
  Guard guard;
};

struct TimerTag;
using TimerId = Handle<TimerTag>;

struct TimerInfo {
  TimerId id;
  double delay_ms;
  int iterations;  // 0 endless
  int fired;
  double next_due_ms;
  bool paused;
  std::string tag;  // optional label for the developer timer list
};

class Timers {
 public:
  explicit Timers(ClockConfig config = {});

  // Calls fn after `ms`; repeats `iterations` times in all (0 = endless). fn gets the 1-based count.
  TimerId after(double ms, std::function<void(int count)> fn, int iterations = 1, std::string tag = {});
  // Harmless on fired, cancelled, stale or empty handles.
  void cancel(TimerId id);
  void pause(TimerId id);
  void resume(TimerId id);
  bool active(TimerId id) const;  // made and not yet finished or cancelled
  std::vector<TimerInfo> list() const;  // in the order made
  std::weak_ptr<const void> lifeline() const { return life_; }

  // Runs what is due at `now_ms` (called by the runtime once a frame).
  void update(double now_ms);

 private:
  struct Slot {
    TimerInfo info;
    std::function<void(int)> fn;
    double remaining_when_paused = 0;
    std::uint32_t generation = 1;
    bool live = false;
  };
  struct Entry {  // one made item, in the order made; stale once its slot's generation moved on
    std::uint32_t index, generation;
  };
  Slot* find(TimerId id);
  const Slot* find(TimerId id) const;
  void end(Slot& slot, std::uint32_t index);
  double now() const { return config_.clock ? config_.clock() : 0; }

  ClockConfig config_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::vector<Entry> order_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

using Timer = Owned<Timers, TimerTag>;
using TimerTable = NamedHandles<Timers, TimerTag>;

// Easing curves: a family and how it is applied. Names ("outQuad", "inOutBack", ...) are parsed once,
// where they come in.
enum class EaseFamily : std::uint8_t { Linear, Quad, Cubic, Quart, Quint, Sine, Expo, Circ, Back, Elastic, Bounce };
enum class EaseMode : std::uint8_t { In, Out, InOut };
struct Easing {
  EaseFamily family = EaseFamily::Linear;
  EaseMode mode = EaseMode::In;
};
// Penner names: "linear", "inQuad", "outQuad", "inOutQuad", "inSine", ..., "outBounce", "outElastic";
// empty or unknown: linear.
Easing parse_easing(std::string_view name);
// Eases t in [0, 1] along the curve.
double ease(Easing curve, double t);
inline double ease(std::string_view name, double t) { return ease(parse_easing(name), t); }

// Properties a transition can change; absent ones stay as they are.
struct TweenTo {
  std::optional<double> x, y, xScale, yScale, rotation, alpha, strokeWidth;
};

struct TweenOptions {
  double time = 500;   // ms
  double delay = 0;    // ms
  std::string easing;  // a curve name (see parse_easing); read once, when the transition is made
  std::function<void()> onComplete;
};

struct TweenTag;
using TweenId = Handle<TweenTag>;

class Transitions {
 public:
  explicit Transitions(ClockConfig config = {});

  // Starts values are read when the transition starts (after its delay). A transition whose object is
  // removed from the display ends without completing.
  TweenId to(const std::shared_ptr<DisplayObject>& object, const TweenTo& to, const TweenOptions& options);
  void cancel(TweenId id);
  void pause(TweenId id);
  void resume(TweenId id);
  bool active(TweenId id) const;
  std::size_t count() const { return live_; }  // transitions made and not yet finished or cancelled
  // Cancels every transition of `object`; costs only that object's transitions.
  void cancel_all_of(const DisplayObject* object);
  std::weak_ptr<const void> lifeline() const { return life_; }

  void update(double now_ms);  // called by the runtime once a frame

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Slot {
    std::weak_ptr<DisplayObject> object;
    const DisplayObject* raw = nullptr;  // the index key; compared, never dereferenced
    TweenTo to, from;
    Easing easing;
    double time = 0;
    double begin_ms = 0;  // when the tween starts moving (after its delay)
    double paused_at = 0;
    std::function<void()> onComplete;
    std::uint32_t generation = 1;
    std::uint32_t prev = kNone, next = kNone;  // the object's other transitions
    bool live = false, started = false, paused = false;
  };
  struct Entry {
    std::uint32_t index, generation;
  };
  Slot* find(TweenId id);
  const Slot* find(TweenId id) const;
  void end(std::uint32_t index);
  double now() const { return config_.clock ? config_.clock() : 0; }

  ClockConfig config_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::vector<Entry> order_;
  // The first slot of each object's transitions (kNone once they ended: kept, so an object tweened
  // again and again allocates nothing; such entries are swept when they outnumber the live ones).
  std::unordered_map<const DisplayObject*, std::uint32_t> by_object_;
  std::size_t empty_heads_ = 0;
  std::size_t live_ = 0;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

using Tween = Owned<Transitions, TweenTag>;
using TweenTable = NamedHandles<Transitions, TweenTag>;

}  // namespace engine
