#include "engine/callback.hpp"
#include "engine/events.hpp"

namespace engine {

ListenerId EventBus::add(const std::string& name, BusListener listener) {
  const ListenerId id = next_listener_id(next_id_);
  lists_[name].add(id, std::move(listener));
  return id;
}

void EventBus::remove(ListenerId id) {
  if (!id) return;
  for (auto& [name, list] : lists_)
    if (list.remove(id)) return;
}

bool EventBus::active(ListenerId id) const {
  for (const auto& [name, list] : lists_)
    if (list.contains(id)) return true;
  return false;
}

void EventBus::dispatch(const std::string& name, Value event) {
  if (!event.isObject()) event = Value(Json::objectValue);
  event["name"] = name;
  const auto it = lists_.find(name);
  if (it == lists_.end()) return;
  // Listeners added from here on first hear the next dispatch; nested dispatches see them, as those
  // are later dispatches. The list stays where it is: map entries never move.
  it->second.for_each([&](BusListener& fn) { run_guarded(guard_, "event listener", [&] { fn(event); }); });
}

std::size_t EventBus::count(const std::string& name) const {
  const auto it = lists_.find(name);
  return it == lists_.end() ? 0 : it->second.size();
}

std::size_t EventBus::listener_count() const {
  std::size_t n = 0;
  for (const auto& [name, list] : lists_) n += list.size();
  return n;
}

}  // namespace engine
