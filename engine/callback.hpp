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

}  // namespace engine
