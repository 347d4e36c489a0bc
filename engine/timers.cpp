#include "engine/timers.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/callback.hpp"
#include "engine/display.hpp"

namespace engine {

namespace {

double sanitize_ms(double ms) { return std::isfinite(ms) && ms > 0 ? ms : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timers

TimerId Timers::after(double ms, std::function<void(int)> fn, int iterations, std::string tag) {
  const double now = clock_ ? clock_() : 0;
  const double delay = sanitize_ms(ms);
  Item item;
  item.info = {next_id_++, delay, std::max(iterations, 0), 0, now + delay, false, std::move(tag)};
  item.fn = std::make_shared<std::function<void(int)>>(std::move(fn));
  items_.push_back(std::move(item));
  return items_.back().info.id;
}

namespace {
template <class Items>
auto find_live(Items& items, TimerId id) -> decltype(&items.front()) {
  for (auto& item : items)
    if (item.info.id == id) return item.dead ? nullptr : &item;
  return nullptr;
}
}  // namespace

void Timers::cancel(TimerId id) {
  if (Item* item = find_live(items_, id)) item->dead = true;
}

void Timers::pause(TimerId id) {
  Item* item = find_live(items_, id);
  if (!item || item->info.paused) return;
  const double now = clock_ ? clock_() : 0;
  item->remaining_when_paused = std::max(0.0, item->info.next_due_ms - now);
  item->info.paused = true;
}

void Timers::resume(TimerId id) {
  Item* item = find_live(items_, id);
  if (!item || !item->info.paused) return;
  const double now = clock_ ? clock_() : 0;
  item->info.next_due_ms = now + item->remaining_when_paused;
  item->info.paused = false;
}

bool Timers::active(TimerId id) const { return find_live(items_, id) != nullptr; }

std::vector<TimerInfo> Timers::list() const {
  std::vector<TimerInfo> out;
  for (const auto& item : items_)
    if (!item.dead) out.push_back(item.info);
  return out;
}

void Timers::update(double now_ms) {
  // Timers made by the callbacks below sit past `count` and wait for the next frame, so a 0 ms
  // timer never fires in the pass that made it.
  const std::size_t count = items_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Item& item = items_[i];
    if (item.dead || item.info.paused || item.info.next_due_ms > now_ms) continue;
    const int fired = ++item.info.fired;
    if (item.info.iterations > 0 && fired >= item.info.iterations) {
      item.dead = true;
    } else {
      // Keep the cadence, but fire at most once a frame and never try to catch up a stall.
      item.info.next_due_ms += item.info.delay_ms;
      if (item.info.next_due_ms <= now_ms) item.info.next_due_ms = now_ms + item.info.delay_ms;
    }
    const auto fn = item.fn;  // `item` may move when the callback makes timers
    run_guarded(guard_, "timer", [&] { (*fn)(fired); });
  }
  std::erase_if(items_, [](const Item& item) { return item.dead; });
}

// ---------------------------------------------------------------------------------------------
// Easing

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;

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

enum class Family { Linear, Quad, Cubic, Quart, Quint, Sine, Expo, Circ, Back, Elastic, Bounce };
enum class Mode { In, Out, InOut };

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

struct Curve {
  Family family = Family::Linear;
  Mode mode = Mode::In;
};

Curve parse_curve(std::string_view name) {
  Curve curve;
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

}  // namespace

double ease(std::string_view name, double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  const Curve curve = parse_curve(name);
  switch (curve.mode) {
    case Mode::In: return ease_in(curve.family, t, false);
    case Mode::Out: return 1 - ease_in(curve.family, 1 - t, false);
    case Mode::InOut:
      return t < 0.5 ? ease_in(curve.family, 2 * t, true) / 2 : 1 - ease_in(curve.family, 2 - 2 * t, true) / 2;
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// Transitions

struct Transitions::Item {
  TweenId id = 0;
  std::weak_ptr<DisplayObject> object;
  const DisplayObject* raw = nullptr;  // for cancel_all_of; compared, never dereferenced
  TweenTo to, from;
  TweenOptions options;
  double begin_ms = 0;  // when the tween starts moving (after its delay)
  double paused_at = 0;
  bool started = false, paused = false, dead = false;
};

namespace {

// The tweened properties, each once: the object's field and the item's optional of it.
template <class F>
void for_each_property(DisplayObject& object, TweenTo& to, TweenTo& from, F&& fn) {
  fn(object.x, to.x, from.x);
  fn(object.y, to.y, from.y);
  fn(object.xScale, to.xScale, from.xScale);
  fn(object.yScale, to.yScale, from.yScale);
  fn(object.rotation, to.rotation, from.rotation);
  fn(object.alpha, to.alpha, from.alpha);
  fn(object.strokeWidth, to.strokeWidth, from.strokeWidth);
}

}  // namespace

TweenId Transitions::to(const std::shared_ptr<DisplayObject>& object, const TweenTo& to,
                        const TweenOptions& options) {
  if (!object) return 0;
  auto item = std::make_shared<Item>();
  item->id = next_id_++;
  item->object = object;
  item->raw = object.get();
  item->to = to;
  item->options = options;
  item->options.time = sanitize_ms(options.time);
  item->begin_ms = (clock_ ? clock_() : 0) + sanitize_ms(options.delay);
  items_.push_back(std::move(item));
  return items_.back()->id;
}

namespace {
template <class Items>
auto find_tween(const Items& items, TweenId id) -> decltype(items.front().get()) {
  for (const auto& item : items)
    if (item->id == id) return item->dead ? nullptr : item.get();
  return nullptr;
}
}  // namespace

void Transitions::cancel(TweenId id) {
  if (Item* item = find_tween(items_, id)) item->dead = true;
}

void Transitions::pause(TweenId id) {
  Item* item = find_tween(items_, id);
  if (!item || item->paused) return;
  item->paused = true;
  item->paused_at = clock_ ? clock_() : 0;
}

void Transitions::resume(TweenId id) {
  Item* item = find_tween(items_, id);
  if (!item || !item->paused) return;
  item->paused = false;
  item->begin_ms += (clock_ ? clock_() : 0) - item->paused_at;
}

bool Transitions::active(TweenId id) const { return find_tween(items_, id) != nullptr; }

std::size_t Transitions::count() const {
  return static_cast<std::size_t>(
      std::count_if(items_.begin(), items_.end(), [](const auto& item) { return !item->dead; }));
}

void Transitions::cancel_all_of(const DisplayObject* object) {
  for (auto& item : items_)
    if (item->raw == object) item->dead = true;
}

void Transitions::update(double now_ms) {
  // Tweens made by completion callbacks sit past `count` and start moving next frame.
  const std::size_t count = items_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::shared_ptr<Item> item = items_[i];
    if (item->dead || item->paused || now_ms < item->begin_ms) continue;
    const auto object = item->object.lock();
    if (!object || !object->is_live()) {
      item->dead = true;  // removed from the display: ends without completing
      continue;
    }
    if (!item->started) {
      item->started = true;
      for_each_property(*object, item->to, item->from,
                        [](double& field, const std::optional<double>& to, std::optional<double>& from) {
                          if (to) from = field;
                        });
    }
    const double t = item->options.time > 0 ? (now_ms - item->begin_ms) / item->options.time : 1;
    const bool done = t >= 1;
    const double k = done ? 1 : ease(item->options.easing, t);
    for_each_property(*object, item->to, item->from,
                      [k, done](double& field, const std::optional<double>& to, const std::optional<double>& from) {
                        if (to) field = done ? *to : *from + (*to - *from) * k;
                      });
    if (done) {
      item->dead = true;
      if (item->options.onComplete) run_guarded(guard_, "transition", item->options.onComplete);
    }
  }
  std::erase_if(items_, [](const std::shared_ptr<Item>& item) { return item->dead; });
}

}  // namespace engine
