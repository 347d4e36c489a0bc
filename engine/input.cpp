/*
 * Queues touches, keys and system events, and hands them out in arrival order when
 * deliver_queued() runs. A touch goes to the focused object, or without one to the objects under
 * the point from front to back until one consumes it, and the global listeners hear it only when
 * nobody did. Keys and system events go to each listener of their list. The three listener lists
 * take their serials from one counter, so an id belongs to at most one of them.
 */
#include <algorithm>

#include "engine/callback.hpp"
#include "engine/events.hpp"

namespace engine {

namespace {

bool shown(const DisplayObject& o) { return o.isVisible && o.alpha > 0; }

}  // namespace

template <class F>
ListenerId Input::add(ListenerList<F>& list, F listener) {
  // An empty function is never stored, so the lists need no check before a call; the caller gets
  // the "none" handle.
  if (!listener) return {};
  const ListenerId id = next_listener_id(next_id_);
  list.add(id, std::move(listener));
  return id;
}

// ---------------------------------------------------------------------------------------------
// Queue

const char* phase_name(KeyPhase phase) {
  switch (phase) {
    case KeyPhase::Down: return "down";
    case KeyPhase::Up: return "up";
  }
  // Reached only by a value outside the enum.
  return "down";
}

bool is_key_name(std::string_view name) {
  return name == "back" || (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z');
}

void Input::queue_touch(TouchPhase phase, double x, double y) {
  queue_.push_back({.kind = QueuedKind::Touch, .touch_phase = phase, .name = {}, .x = x, .y = y});
}
void Input::queue_key(KeyPhase phase, const std::string& keyName) {
  queue_.push_back({.kind = QueuedKind::Key, .key_phase = phase, .name = keyName});
}
void Input::queue_system(const std::string& type) { queue_.push_back({.kind = QueuedKind::System, .name = type}); }

void Input::deliver_queued() {
  // Input queued while delivering waits for the next frame. The batch keeps its capacity for reuse.
  std::vector<Queued> batch;
  // Swapping leaves queue_ empty, so a listener may queue more without disturbing the loop below.
  batch.swap(queue_);
  for (const Queued& q : batch) {
    switch (q.kind) {
      case QueuedKind::Touch: dispatch_touch(q.touch_phase, q.x, q.y); break;
      case QueuedKind::Key: dispatch_key({q.key_phase, q.name}); break;
      case QueuedKind::System: dispatch_system(q.name); break;
    }
  }
  batch.clear();
  // When listeners did queue something, queue_ keeps it and the old storage is let go instead.
  if (queue_.empty()) queue_.swap(batch);
}

// ---------------------------------------------------------------------------------------------
// Touches

bool Input::collect_hits(const std::shared_ptr<DisplayObject>& object, const Affine& parent, double x, double y,
                         std::vector<Hit>& hits) const {
  // A hidden object still takes part when it is isHitTestable. A group refused here takes its
  // whole subtree with it.
  if (!object->is_live() || (!shown(*object) && !object->isHitTestable)) return false;
  const Affine t = parent * object->local_transform();
  if (t.determinant() == 0) return false;  // a zero scale spans nothing
  // Worked out only when asked for: a plain group never needs its own local point.
  const auto local = [&] { return t.inverse().apply(x, y); };
  bool hit = false;
  if (const Group* group = as_group(*object)) {
    // A container clips: outside its box its children are not tried, even where they stick out.
    if (object->kind() == ObjectKind::Container) {
      const Point p = local();
      if (!group->local_box().contains(p.x, p.y)) return false;
    }
    // Front to back; the group itself counts as hit when something inside it is.
    const auto& children = group->children();
    // The recursive call stands left of || so that it runs for each child; the other way round,
    // the first hit would hide the children behind it from the list.
    for (auto it = children.rbegin(); it != children.rend(); ++it) hit = collect_hits(*it, t, x, y, hits) || hit;
  } else {
    const Point p = local();
    hit = object->hit_local(p.x, p.y);
  }
  // Pushed after the children, so a group comes behind its contents in the order of delivery. The
  // serial is taken here, before any listener of the event has run.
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

// Each global listener is asked, even after one has consumed the event. The target is cleared
// before each call, so none sees one left by an earlier listener.
bool Input::deliver_global(TouchEvent& event, ListenerSerial serial) {
  bool consumed = false;
  global_touch_.for_each(
      [&](TouchListener& fn) {
        event.target.reset();
        consumed = ask_guarded(guard_, "global touch listener", fn, event) || consumed;
      },
      serial);
  return consumed;
}

// The counter's value serves as an exclusive bound: with next_id_ at 5, serials 1 to 4 hear this
// event and a listener added during it gets 5 and is skipped.
bool Input::dispatch_touch(TouchPhase phase, double x, double y) {
  // Global listeners added by any listener of this event first hear the next one.
  const ListenerSerial globals = next_id_;
  // The start point stays until the next Began, so later phases of the touch report where it
  // started.
  if (phase == TouchPhase::Began) {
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
  // A focused object that has been removed loses the focus, and this same event falls back to the
  // hit test.
  if (focused && !focused->is_live()) {
    focus_.reset();
    focused.reset();
  }
  // The focused object gets the touch wherever the point lies. If it does not consume it, no other
  // object is tried, only the global listeners.
  if (focused) {
    consumed = focused->deliver_touch(event, focused->listener_serial(), guard_);
  } else {
    std::vector<Hit> hits;
    // The scratch is taken out while listeners run, so a touch dispatched from inside one works on
    // its own list. Afterwards the larger of the two buffers is kept.
    hits.swap(hit_scratch_);
    if (stage_) collect_hits(stage_, Affine{}, x, y, hits);
    for (const Hit& h : hits) {
      if (!h.object->is_live()) continue;  // removed by an earlier listener of this event
      if (h.object->deliver_touch(event, h.serial, guard_)) {
        consumed = true;
        break;
      }
    }
    hits.clear();  // no object is kept alive by the scratch
    if (hits.capacity() > hit_scratch_.capacity()) hits.swap(hit_scratch_);
  }
  if (!consumed) consumed = deliver_global(event, globals);

  // Released after delivery, so the focused object still gets the event that ends its touch. A
  // focus set during that event is dropped too.
  if (touch_over(phase)) {
    down_ = false;
    focus_.reset();
  }
  return consumed;
}

void Input::setFocus(const std::shared_ptr<DisplayObject>& object) {
  // An object that is not live leaves the present focus as it was; null clears it.
  if (object && !object->is_live()) return;
  focus_ = object;
}

ListenerId Input::addGlobalTouchListener(TouchListener listener) { return add(global_touch_, std::move(listener)); }
void Input::removeGlobalTouchListener(ListenerId id) { global_touch_.remove(id); }

// ---------------------------------------------------------------------------------------------
// Keys and system events

bool Input::dispatch_key(const KeyEvent& event) {
  bool consumed = false;
  keys_.for_each([&](KeyListener& fn) { consumed = ask_guarded(guard_, "key listener", fn, event) || consumed; });
  return consumed;
}

void Input::dispatch_system(const std::string& type) {
  system_.for_each([&](SystemListener& fn) { run_guarded(guard_, "system listener", [&] { fn(type); }); });
}

ListenerId Input::addKeyListener(KeyListener listener) { return add(keys_, std::move(listener)); }
void Input::removeKeyListener(ListenerId id) { keys_.remove(id); }
ListenerId Input::addSystemListener(SystemListener listener) { return add(system_, std::move(listener)); }
void Input::removeSystemListener(ListenerId id) { system_.remove(id); }
void Input::cancel(ListenerId id) {
  // Stops at the first list that held the id, which is enough as no two lists share one.
  if (!global_touch_.remove(id) && !keys_.remove(id)) system_.remove(id);
}
bool Input::active(ListenerId id) const {
  return global_touch_.contains(id) || keys_.contains(id) || system_.contains(id);
}

}  // namespace engine
