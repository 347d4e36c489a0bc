#pragma once
// Timers and transitions run on the runtime's clock (milliseconds; virtual in headless runs).
// A timer fires in the first timer pass, after the call that made it, whose time has reached it: a 0 ms
// timer made between frames or by input fires in the coming pass, one made by a timer callback in the
// next frame's; never at once. Items due in the same frame run in the order they were made. A
// cancelled timer or transition never fires. A repeating timer fires at most once per frame and keeps
// its cadence without catching up after a stall.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class DisplayObject;

using TimerId = std::uint64_t;  // 0 is "no timer"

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
  // Calls fn after `ms`; repeats `iterations` times in all (0 = endless). fn gets the 1-based count.
  TimerId after(double ms, std::function<void(int count)> fn, int iterations = 1, std::string tag = {});
  // Harmless on fired, cancelled or unknown ids.
  void cancel(TimerId id);
  void pause(TimerId id);
  void resume(TimerId id);
  bool active(TimerId id) const;  // made and not yet finished or cancelled
  std::vector<TimerInfo> list() const;

  // Runs what is due at `now_ms` (called by the runtime once a frame).
  void update(double now_ms);
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

 private:
  struct Item {
    TimerInfo info;
    std::shared_ptr<std::function<void(int)>> fn;  // shared: a callback may add timers while it runs
    double remaining_when_paused = 0;
    bool dead = false;  // finished or cancelled; dropped at the end of the next update
  };
  std::vector<Item> items_;
  TimerId next_id_ = 1;
  std::function<double()> clock_;
  std::function<void(const char*, const std::function<void()>&)> guard_;
  friend class Runtime;
};

// Properties a transition can change; absent ones stay as they are.
struct TweenTo {
  std::optional<double> x, y, xScale, yScale, rotation, alpha, strokeWidth;
};

struct TweenOptions {
  double time = 500;   // ms
  double delay = 0;    // ms
  std::string easing;  // Penner names: "linear", "inQuad", "outQuad", "inOutQuad", "inSine", "outSine",
                       // "inOutSine", "inCirc", "outCirc", "inOutCirc", "outBack", "inBack", "inOutBack",
                       // "inExpo", "outExpo", "inOutExpo", "inCubic", ..., "outBounce", "outElastic";
                       // empty or unknown: linear
  std::function<void()> onComplete;
};

using TweenId = std::uint64_t;  // 0 is "no transition"

// Eases t in [0, 1] along the named curve; unknown names are linear.
double ease(std::string_view name, double t);

class Transitions {
 public:
  // Starts values are read when the transition starts (after its delay). A transition whose object is
  // removed from the display ends without completing.
  TweenId to(const std::shared_ptr<DisplayObject>& object, const TweenTo& to, const TweenOptions& options);
  void cancel(TweenId id);
  void pause(TweenId id);
  void resume(TweenId id);
  bool active(TweenId id) const;
  std::size_t count() const;  // transitions made and not yet finished or cancelled
  void cancel_all_of(const DisplayObject* object);

  void update(double now_ms);  // called by the runtime once a frame
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

 private:
  struct Item;
  std::vector<std::shared_ptr<Item>> items_;
  TweenId next_id_ = 1;
  std::function<double()> clock_;
  std::function<void(const char*, const std::function<void()>&)> guard_;
  friend class Runtime;
};

}  // namespace engine
