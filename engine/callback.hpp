#pragma once
// The error boundary as the services hold it: the runtime wires each service's guard to
// Runtime::guard; a service used on its own (in a test) calls straight through.
#include <functional>

namespace engine {

using Guard = std::function<void(const char* where, const std::function<void()>& fn)>;

inline void run_guarded(const Guard& guard, const char* where, const std::function<void()>& fn) {
  if (guard)
    guard(where, fn);
  else
    fn();
}

// Asks a listener that answers true (consumed) or false, through the boundary; false when it failed.
// The wrapped call holds a single reference, small enough for std::function to keep without
// allocating, so event dispatch allocates nothing per listener.
template <class Listener, class Event>
bool ask_guarded(const Guard& guard, const char* where, Listener& listener, Event& event) {
  struct Call {
    Listener& listener;
    Event& event;
    bool result;
  } call{listener, event, false};
  run_guarded(guard, where, [&call] { call.result = call.listener(call.event); });
  return call.result;
}

}  // namespace engine
