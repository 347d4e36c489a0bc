#include <algorithm>

#include "engine/callback.hpp"
#include "engine/events.hpp"

namespace engine {

ListenerId EventBus::add(const std::string& name, BusListener listener) {
  const ListenerId id = next_id_++;
  slots_.push_back({id, name, std::make_shared<BusListener>(std::move(listener)), false});
  return id;
}

void EventBus::remove(ListenerId id) {
  for (auto& slot : slots_)
    if (slot.id == id) slot.removed = true;
  if (depth_ == 0) std::erase_if(slots_, [](const Slot& slot) { return slot.removed; });
}

void EventBus::dispatch(const std::string& name, Value event) {
  if (!event.isObject()) event = Value(Json::objectValue);
  event["name"] = name;
  // Listeners added from here on sit past `count` and first hear the next dispatch; nested
  // dispatches see them, as those are later dispatches.
  const std::size_t count = slots_.size();
  struct Depth {  // unwinds with an escaping exception too
    EventBus& bus;
    explicit Depth(EventBus& b) : bus(b) { ++bus.depth_; }
    ~Depth() {
      if (--bus.depth_ == 0) std::erase_if(bus.slots_, [](const Slot& slot) { return slot.removed; });
    }
  } depth(*this);
  for (std::size_t i = 0; i < count; ++i) {
    if (slots_[i].removed || slots_[i].name != name) continue;
    const auto fn = slots_[i].fn;  // the vector may grow while it runs
    run_guarded(guard_, "event listener", [&] { (*fn)(event); });
  }
}

std::size_t EventBus::count(const std::string& name) const {
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return !s.removed && s.name == name; }));
}

}  // namespace engine
