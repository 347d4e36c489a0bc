#include <algorithm>

#include "engine/callback.hpp"
#include "engine/events.hpp"

namespace engine {

namespace {

template <class F>
ListenerId add_slot(std::vector<F>& slots, ListenerId& next, auto listener) {
  if (!listener) return 0;
  const ListenerId id = next++;
  slots.push_back({id, std::make_shared<typename decltype(F::fn)::element_type>(std::move(listener)), false});
  return id;
}

template <class F>
void remove_slot(std::vector<F>& slots, ListenerId id, bool dispatching) {
  for (auto& slot : slots)
    if (slot.id == id) slot.removed = true;
  if (!dispatching) std::erase_if(slots, [](const F& s) { return s.removed; });
}

// Calls fn(listener) for the first `count` slots (those present when the dispatch began) not removed since.
template <class F, class Call>
void for_each_slot(std::vector<F>& slots, std::size_t count, Call&& call) {
  for (std::size_t i = 0; i < count; ++i) {
    if (slots[i].removed) continue;
    const auto fn = slots[i].fn;  // the vector may grow while it runs
    call(*fn);
  }
}

bool shown(const DisplayObject& o) { return o.isVisible && o.alpha > 0; }

}  // namespace

void Input::purge_removed() {
  const auto removed = [](const auto& s) { return s.removed; };
  std::erase_if(global_touch_, removed);
  std::erase_if(keys_, removed);
  std::erase_if(system_, removed);
}

// ---------------------------------------------------------------------------------------------
// Queue

void Input::queue_touch(const std::string& phase, double x, double y) { queue_.push_back({0, phase, {}, x, y}); }
void Input::queue_key(const std::string& phase, const std::string& keyName) {
  queue_.push_back({1, phase, keyName, 0, 0});
}
void Input::queue_system(const std::string& type) { queue_.push_back({2, type, {}, 0, 0}); }

void Input::deliver_queued() {
  // Input queued while delivering waits for the next frame. The batch keeps its capacity for reuse.
  std::vector<Queued> batch;
  batch.swap(queue_);
  for (const Queued& q : batch) {
    switch (q.kind) {
      case 0: dispatch_touch(q.a, q.x, q.y); break;
      case 1: dispatch_key({q.a, q.b}); break;
      default: dispatch_system(q.a); break;
    }
  }
  batch.clear();
  if (queue_.empty()) queue_.swap(batch);
}

// ---------------------------------------------------------------------------------------------
// Touches

bool Input::collect_hits(const std::shared_ptr<DisplayObject>& object, const Affine& parent, double x, double y,
                         std::vector<Hit>& hits) const {
  if (!object->is_live() || (!shown(*object) && !object->isHitTestable)) return false;
  const Affine t = parent * object->local_transform();
  if (t.determinant() == 0) return false;  // a zero scale spans nothing
  const auto local = [&] { return t.inverse().apply(x, y); };
  bool hit = false;
  if (const auto* group = dynamic_cast<const Group*>(object.get())) {
    if (dynamic_cast<const Container*>(group)) {
      const Point p = local();
      if (!group->local_box().contains(p.x, p.y)) return false;
    }
    // Front to back; the group itself counts as hit when something inside it is.
    const auto& children = group->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) hit = collect_hits(*it, t, x, y, hits) || hit;
  } else {
    const Point p = local();
    hit = object->hit_local(p.x, p.y);
  }
  if (hit && object->has_touch_listeners()) hits.push_back({object, object->listener_serial()});
  return hit;
}

std::vector<std::shared_ptr<DisplayObject>> Input::hit_test(double x, double y) const {
  std::vector<Hit> hits;
  if (stage_) collect_hits(stage_, Affine{}, x, y, hits);
  std::vector<std::shared_ptr<DisplayObject>> objects;
  objects.reserve(hits.size());
  for (auto& h : hits) objects.push_back(std::move(h.object));
  return objects;
}

bool Input::deliver_global(TouchEvent& event, std::size_t count) {
  bool consumed = false;
  for_each_slot(global_touch_, count, [&](TouchListener& fn) {
    event.target.reset();
    bool result = false;
    run_guarded(guard_, "global touch listener", [&] { result = fn(event); });
    consumed = consumed || result;
  });
  return consumed;
}

bool Input::dispatch_touch(const std::string& phase, double x, double y) {
  Depth depth(*this);
  // Global listeners added by any listener of this event first hear the next one.
  const std::size_t globals = global_touch_.size();
  if (phase == "began") {
    down_ = true;
    x_start_ = x;
    y_start_ = y;
  }
  TouchEvent event;
  event.phase = phase;
  event.x = x;
  event.y = y;
  event.xStart = x_start_;
  event.yStart = y_start_;
  event.time_ms = clock_ ? clock_() : 0;

  bool consumed = false;
  auto focused = focus_.lock();
  if (focused && !focused->is_live()) {
    focus_.reset();
    focused.reset();
  }
  if (focused) {
    consumed = focused->deliver_touch(event, focused->listener_serial(), guard_);
  } else {
    std::vector<Hit> hits;
    if (stage_) collect_hits(stage_, Affine{}, x, y, hits);
    for (const Hit& h : hits) {
      if (!h.object->is_live()) continue;  // removed by an earlier listener of this event
      if (h.object->deliver_touch(event, h.serial, guard_)) {
        consumed = true;
        break;
      }
    }
  }
  if (!consumed) consumed = deliver_global(event, globals);

  if (phase == "ended" || phase == "cancelled") {
    down_ = false;
    focus_.reset();
  }
  return consumed;
}

void Input::setFocus(const std::shared_ptr<DisplayObject>& object) {
  if (object && !object->is_live()) return;
  focus_ = object;
}

ListenerId Input::addGlobalTouchListener(TouchListener listener) {
  return add_slot(global_touch_, next_id_, std::move(listener));
}
void Input::removeGlobalTouchListener(ListenerId id) { remove_slot(global_touch_, id, depth_ > 0); }

// ---------------------------------------------------------------------------------------------
// Keys and system events

bool Input::dispatch_key(const KeyEvent& event) {
  Depth depth(*this);
  bool consumed = false;
  for_each_slot(keys_, keys_.size(), [&](KeyListener& fn) {
    bool result = false;
    run_guarded(guard_, "key listener", [&] { result = fn(event); });
    consumed = consumed || result;
  });
  return consumed;
}

void Input::dispatch_system(const std::string& type) {
  Depth depth(*this);
  for_each_slot(system_, system_.size(),
                [&](SystemListener& fn) { run_guarded(guard_, "system listener", [&] { fn(type); }); });
}

ListenerId Input::addKeyListener(KeyListener listener) { return add_slot(keys_, next_id_, std::move(listener)); }
void Input::removeKeyListener(ListenerId id) { remove_slot(keys_, id, depth_ > 0); }
ListenerId Input::addSystemListener(SystemListener listener) {
  return add_slot(system_, next_id_, std::move(listener));
}
void Input::removeSystemListener(ListenerId id) { remove_slot(system_, id, depth_ > 0); }

}  // namespace engine
