#pragma once
// A list of listeners that may be added and removed while they are being called. A call over the
// list sees the listeners that were there when it began (or those with serials below a bound): one
// added meanwhile waits for the next call, one removed meanwhile is skipped. Removed listeners stay in
// place, marked, until no call over the list is running, so nested calls keep their positions; each
// listener is shared with the running call, so it may remove itself.
//
// Listener ids are handles (engine/handle.hpp) whose slot is the listener's serial: each service
// numbers its listeners from 1 and never reuses a number, so a stale id never reaches another
// listener. The empty handle is "no listener". Keep one as Listening<Service> to have it removed when
// its owner goes.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/handle.hpp"

namespace engine {

struct ListenerTag;
using ListenerId = Handle<ListenerTag>;
using ListenerSerial = std::uint32_t;  // orders the listeners of a service; ids carry it in `slot`

template <class Service>
using Listening = Owned<Service, ListenerTag>;

// The next id of a service's serial counter (which starts at 1).
inline ListenerId next_listener_id(ListenerSerial& counter) { return {counter++, 1}; }

template <class F>
class ListenerList {
 public:
  static constexpr ListenerSerial kAll = std::numeric_limits<ListenerSerial>::max();

  // Ids must grow from one call to the next.
  void add(ListenerId id, F fn) {
    slots_.push_back({id, std::make_shared<F>(std::move(fn)), false});
    ++live_;
  }
  // True when the listener was there.
  bool remove(ListenerId id) {
    bool found = false;
    for (Slot& slot : slots_)
      if (slot.id == id && !slot.removed) {
        slot.removed = true;
        --live_;
        found = true;
      }
    purge();
    return found;
  }
  bool contains(ListenerId id) const {
    if (!id) return false;
    for (const Slot& slot : slots_)
      if (slot.id == id && !slot.removed) return true;
    return false;
  }
  void clear() {
    for (Slot& slot : slots_) slot.removed = true;
    live_ = 0;
    purge();
  }
  bool empty() const { return live_ == 0; }
  std::size_t size() const { return live_; }

  // Calls visit(listener) for each listener present when the call began, with a serial below
  // `below`, and not removed since.
  template <class Visit>
  void for_each(Visit&& visit, ListenerSerial below = kAll) {
    Running running(*this);
    const std::size_t count = slots_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (slots_[i].removed || slots_[i].id.slot >= below) continue;
      const std::shared_ptr<F> fn = slots_[i].fn;  // the list may grow while it runs
      visit(*fn);
    }
  }

 private:
  struct Slot {
    ListenerId id;
    std::shared_ptr<F> fn;
    bool removed;
  };
  struct Running {  // unwinds with an escaping exception too
    ListenerList& list;
    explicit Running(ListenerList& l) : list(l) { ++list.depth_; }
    ~Running() {
      --list.depth_;
      list.purge();
    }
  };
  void purge() {
    if (depth_ == 0 && live_ != slots_.size()) std::erase_if(slots_, [](const Slot& s) { return s.removed; });
  }

  std::vector<Slot> slots_;
  std::size_t live_ = 0;
  int depth_ = 0;
};

}  // namespace engine
