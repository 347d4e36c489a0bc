/*
 * Runs callbacks after a delay and moves display-object fields over time, both on a clock taken
 * from the configuration. Timers and Transitions share one storage scheme: items sit in reusable
 * slots, a handle pairs a slot number with its generation, and order_ lists items in the order
 * they were made. The firing and moving happen in update(), which also clears ended entries out of
 * order_. parse_easing turns a name into a curve when a transition is made, and ease evaluates it
 * as the transition runs.
 */
#include "engine/timers.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/display.hpp"

namespace engine {

namespace {

double sanitize_ms(double ms) { return std::isfinite(ms) && ms > 0 ? ms : 0; }

// Takes a slot for a new item: a free one, or a new one at the end. Returns its index.
template <class Slots>
std::uint32_t take_slot(Slots& slots, std::vector<std::uint32_t>& free) {
  if (!free.empty()) {
    const std::uint32_t index = free.back();
    free.pop_back();
    return index;
  }
  slots.emplace_back();
  return static_cast<std::uint32_t>(slots.size() - 1);
}

// The live slot a handle names, or null for an empty, stale or foreign handle.
template <class Slots, class Id>
auto live_slot(Slots& slots, Id id) -> decltype(&slots.front()) {
  if (!id || id.slot > slots.size()) return nullptr;
  auto& slot = slots[id.slot - 1];
  // A slot that ended at generation 5 stands at 6, so a handle made at 5 stays dead even when the
  // slot is live again with a new item.
  return slot.live && slot.generation == id.generation ? &slot : nullptr;
}

// Drops the entries of ended items, keeping the order of the rest.
template <class Slots, class Entries>
void drop_ended(const Slots& slots, Entries& order) {
  // The live flag alone is not enough: a slot reused within the same pass is live again, and the
  // entry of its former item would be kept.
  std::erase_if(order, [&](const auto& e) { return !slots[e.index].live || slots[e.index].generation != e.generation; });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timers

Timers::Timers(ClockConfig config) : config_(std::move(config)) {}

TimerId Timers::after(double ms, std::function<void(int)> fn, int iterations, std::string tag) {
  const double delay = sanitize_ms(ms);
  const std::uint32_t index = take_slot(slots_, free_);
  Slot& slot = slots_[index];
  const TimerId id{index + 1, slot.generation};
  // An iteration count of 0 or less is stored as 0, which update() takes as no limit.
  slot.info = {id, delay, std::max(iterations, 0), 0, now() + delay, false, std::move(tag)};
  slot.fn = std::move(fn);
  slot.live = true;
  order_.push_back({index, slot.generation});
  return id;
}

Timers::Slot* Timers::find(TimerId id) { return live_slot(slots_, id); }
const Timers::Slot* Timers::find(TimerId id) const { return live_slot(slots_, id); }

// Raising the generation makes the item's handles stale at once. Its entry in order_ stays until
// update() drops it, so an item may be ended in the middle of that loop.
void Timers::end(Slot& slot, std::uint32_t index) {
  slot.live = false;
  ++slot.generation;
  slot.fn = nullptr;
  free_.push_back(index);
}

void Timers::cancel(TimerId id) {
  if (Slot* slot = find(id)) end(*slot, id.slot - 1);
}

void Timers::pause(TimerId id) {
  Slot* slot = find(id);
  if (!slot || slot->info.paused) return;
  // A timer due at 1000 and paused at 700 keeps 300 ms; resumed at 5000 it is due at 5300. One
  // already overdue keeps 0 and fires in the first update after resuming.
  slot->remaining_when_paused = std::max(0.0, slot->info.next_due_ms - now());
  slot->info.paused = true;
}

void Timers::resume(TimerId id) {
  Slot* slot = find(id);
  if (!slot || !slot->info.paused) return;
  slot->info.next_due_ms = now() + slot->remaining_when_paused;
  slot->info.paused = false;
}

bool Timers::active(TimerId id) const { return find(id) != nullptr; }

std::vector<TimerInfo> Timers::list() const {
  std::vector<TimerInfo> out;
  for (const Entry& e : order_)
    if (const Slot* slot = find({e.index + 1, e.generation})) out.push_back(slot->info);
  return out;
}

void Timers::update(double now_ms) {
  // Timers made by the callbacks below sit past `count` and wait for the next frame, so a 0 ms
  // timer never fires in the pass that made it.
  const std::size_t count = order_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Entry e = order_[i];
    Slot* slot = find({e.index + 1, e.generation});
    if (!slot || slot->info.paused || slot->info.next_due_ms > now_ms) continue;
    const int fired = ++slot->info.fired;
    const bool last = slot->info.iterations > 0 && fired >= slot->info.iterations;
    // The callback is moved out while it runs: it may make timers (moving the slots) or cancel itself.
    std::function<void(int)> fn = std::move(slot->fn);
    if (last) {
      end(*slot, e.index);
    } else {
      // Keep the cadence, but fire at most once a frame and never try to catch up a stall.
      slot->info.next_due_ms += slot->info.delay_ms;
      // With a 100 ms delay and a due time of 100, an update at 130 leaves the next at 200. An
      // update at 350 would make it 200 too, already past, so it becomes 450 and the missed beats
      // are dropped.
      if (slot->info.next_due_ms <= now_ms) slot->info.next_due_ms = now_ms + slot->info.delay_ms;
    }
    if (fn) run_guarded(config_.guard, "timer", [&] { fn(fired); });
    // After the callback `slot` may point to moved storage or a cancelled timer, so the handle is
    // looked up anew before the callback is put back.
    if (!last)
      if (Slot* still = find({e.index + 1, e.generation})) still->fn = std::move(fn);
  }
  drop_ended(slots_, order_);
}

// ---------------------------------------------------------------------------------------------
// Easing

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;

// Four arcs of one parabola. As 7.5625 is 2.75 squared, each arc meets the next at 1, and the
// added constants are the lowest points of the later arcs: 0.75, 0.9375 and 0.984375.
double bounce_out(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return 7.5625 * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return 7.5625 * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return 7.5625 * t * t + 0.984375;
}

using Family = EaseFamily;
using Mode = EaseMode;

// The "in" curve of each family; `wide` is the softer variant Penner uses inside in-out.
double ease_in(Family family, double t, bool wide) {
  switch (family) {
    case Family::Linear: return t;
    case Family::Quad: return t * t;
    case Family::Cubic: return t * t * t;
    case Family::Quart: return t * t * t * t;
    case Family::Quint: return t * t * t * t * t;
    case Family::Sine: return 1 - std::cos(t * kPi / 2);
    case Family::Expo: return t <= 0 ? 0 : std::pow(2, 10 * (t - 1));
    case Family::Circ: return 1 - std::sqrt(std::max(0.0, 1 - t * t));
    case Family::Back: {
      const double s = wide ? kBack * 1.525 : kBack;
      // With s at 1.70158 the curve first dips to about -0.1 near t = 0.42, so a result can lie
      // outside 0 to 1.
      return t * t * ((s + 1) * t - s);
    }
    case Family::Elastic: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      const double p = wide ? 0.45 : 0.3, s = p / 4;
      return -std::pow(2, 10 * (t - 1)) * std::sin(((t - 1) - s) * 2 * kPi / p);
    }
    case Family::Bounce: return 1 - bounce_out(1 - t);
  }
  return t;
}

}  // namespace

Easing parse_easing(std::string_view name) {
  Easing curve;
  // "inOut" must be tried before "in", which also starts it: "inOutQuad" would otherwise leave
  // "OutQuad", which matches no family.
  if (name.starts_with("inOut")) {
    curve.mode = Mode::InOut;
    name.remove_prefix(5);
  } else if (name.starts_with("in")) {
    curve.mode = Mode::In;
    name.remove_prefix(2);
  } else if (name.starts_with("out")) {
    curve.mode = Mode::Out;
    name.remove_prefix(3);
  } else {
    return curve;
  }
  static constexpr std::pair<std::string_view, Family> kFamilies[] = {
      {"Quad", Family::Quad},   {"Cubic", Family::Cubic}, {"Quart", Family::Quart},
      {"Quint", Family::Quint}, {"Sine", Family::Sine},   {"Expo", Family::Expo},
      {"Circ", Family::Circ},   {"Back", Family::Back},   {"Elastic", Family::Elastic},
      {"Bounce", Family::Bounce}};
  for (const auto& [family_name, family] : kFamilies)
    if (name == family_name) curve.family = family;
  return curve;
}

double ease(Easing curve, double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (curve.mode) {
    case Mode::In: return ease_in(curve.family, t, false);
    case Mode::Out: return 1 - ease_in(curve.family, 1 - t, false);
    case Mode::InOut:
      // Each half runs the whole in curve at half height. For Quad, t = 0.25 gives 0.25 / 2 =
      // 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
      return t < 0.5 ? ease_in(curve.family, 2 * t, true) / 2 : 1 - ease_in(curve.family, 2 - 2 * t, true) / 2;
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// Transitions

namespace {

// The tweened properties, each once: the object's field and the item's optional of it.
template <class F>
void for_each_property(DisplayObject& object, TweenTo& to, TweenTo& from, F&& fn) {
  // A new property needs its line here; both the capture of start values and the moving in
  // update() go through this list.
  fn(object.x, to.x, from.x);
  fn(object.y, to.y, from.y);
  fn(object.xScale, to.xScale, from.xScale);
  fn(object.yScale, to.yScale, from.yScale);
  fn(object.rotation, to.rotation, from.rotation);
  fn(object.alpha, to.alpha, from.alpha);
  fn(object.strokeWidth, to.strokeWidth, from.strokeWidth);
}

}  // namespace

Transitions::Transitions(ClockConfig config) : config_(std::move(config)) {}

// The start values are not read here but when update() first moves the item, so a delayed
// transition starts from wherever the object is by then. The slot does not keep the object alive;
// `raw` serves only as the key of by_object_.
TweenId Transitions::to(const std::shared_ptr<DisplayObject>& object, const TweenTo& to,
                        const TweenOptions& options) {
  if (!object) return {};
  const std::uint32_t index = take_slot(slots_, free_);
  Slot& slot = slots_[index];
  slot.object = object;
  slot.raw = object.get();
  slot.to = to;
  slot.from = {};
  slot.easing = parse_easing(options.easing);
  slot.time = sanitize_ms(options.time);
  slot.begin_ms = now() + sanitize_ms(options.delay);
  slot.onComplete = options.onComplete;
  slot.live = true;
  slot.started = slot.paused = false;
  // Linked in front of the object's other transitions.
  const auto [head, fresh] = by_object_.try_emplace(slot.raw, kNone);
  // An object's entry outlives its last transition with kNone as its head; empty_heads_ counts
  // such entries, and this one is in use again.
  if (!fresh && head->second == kNone) --empty_heads_;
  slot.prev = kNone;
  slot.next = head->second;
  if (head->second != kNone) slots_[head->second].prev = index;
  head->second = index;
  ++live_;
  order_.push_back({index, slot.generation});
  return {index + 1, slot.generation};
}

Transitions::Slot* Transitions::find(TweenId id) { return live_slot(slots_, id); }
const Transitions::Slot* Transitions::find(TweenId id) const { return live_slot(slots_, id); }

void Transitions::end(std::uint32_t index) {
  Slot& slot = slots_[index];
  if (slot.prev != kNone) {
    slots_[slot.prev].next = slot.next;
  } else {
    by_object_[slot.raw] = slot.next;  // the entry exists: this slot heads its object's list
    if (slot.next == kNone) ++empty_heads_;
  }
  if (slot.next != kNone) slots_[slot.next].prev = slot.prev;
  slot.prev = slot.next = kNone;
  slot.live = false;
  ++slot.generation;
  slot.object.reset();
  slot.onComplete = nullptr;
  --live_;
  free_.push_back(index);
}

void Transitions::cancel(TweenId id) {
  if (find(id)) end(id.slot - 1);
}

void Transitions::pause(TweenId id) {
  Slot* slot = find(id);
  if (!slot || slot->paused) return;
  slot->paused = true;
  slot->paused_at = now();
}

void Transitions::resume(TweenId id) {
  Slot* slot = find(id);
  if (!slot || !slot->paused) return;
  slot->paused = false;
  // The start moves by the length of the pause: begun at 1000, paused at 1200 and resumed at 1700,
  // the item counts from 1500 and still has 200 ms behind it.
  slot->begin_ms += now() - slot->paused_at;
}

bool Transitions::active(TweenId id) const { return find(id) != nullptr; }

void Transitions::cancel_all_of(const DisplayObject* object) {
  const auto head = by_object_.find(object);
  if (head == by_object_.end()) return;
  std::uint32_t index = head->second;
  while (index != kNone) {
    // Read before end(), which resets the link to kNone.
    const std::uint32_t next = slots_[index].next;
    end(index);
    index = next;
  }
}

void Transitions::update(double now_ms) {
  // Tweens made by completion callbacks sit past `count` and start moving next frame.
  const std::size_t count = order_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Entry e = order_[i];
    Slot* slot = find({e.index + 1, e.generation});
    if (!slot || slot->paused || now_ms < slot->begin_ms) continue;
    const auto object = slot->object.lock();
    if (!object || !object->is_live()) {
      end(e.index);  // removed from the display: ends without completing
      continue;
    }
    if (!slot->started) {
      slot->started = true;
      for_each_property(*object, slot->to, slot->from,
                        [](double& field, const std::optional<double>& to, std::optional<double>& from) {
                          if (to) from = field;
                        });
    }
    const double t = slot->time > 0 ? (now_ms - slot->begin_ms) / slot->time : 1;
    const bool done = t >= 1;
    const double k = done ? 1 : ease(slot->easing, t);
    for_each_property(*object, slot->to, slot->from,
                      [k, done](double& field, const std::optional<double>& to, const std::optional<double>& from) {
                        // The end value is written as given, since *from + (*to - *from) can miss
                        // it by rounding.
                        if (to) field = done ? *to : *from + (*to - *from) * k;
                      });
    if (done) {
      // Taken out before end(), which clears it. Ending first lets the callback start new
      // transitions, even in this slot, so `slot` must not be used after it.
      std::function<void()> complete = std::move(slot->onComplete);
      end(e.index);
      if (complete) run_guarded(config_.guard, "transition", complete);
    }
  }
  drop_ended(slots_, order_);
  // Empty entries would otherwise pile up as objects come and go. Waiting until they outnumber the
  // live items keeps the full sweep rare.
  if (empty_heads_ > 64 && empty_heads_ > live_) {
    std::erase_if(by_object_, [](const auto& entry) { return entry.second == kNone; });
    empty_heads_ = 0;
  }
}

}  // namespace engine
