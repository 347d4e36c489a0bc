#pragma once
// One timer of the runtime held by its owner: starting it again or destroying the owner cancels it, so
// no timer of the ad library fires into a manager that is gone.
#include <functional>
#include <string>
#include <utility>

#include "engine/timers.hpp"

namespace ads {

class timer_slot {
 public:
  timer_slot() = default;
  ~timer_slot() { cancel(); }
  timer_slot(const timer_slot&) = delete;
  timer_slot& operator=(const timer_slot&) = delete;

  void start(engine::Timers& timers, double ms, std::function<void(int)> fn, int iterations = 1,
             std::string tag = {}) {
    cancel();
    timers_ = &timers;
    id_ = timers.after(ms, std::move(fn), iterations, std::move(tag));
  }
  // Cancels a running timer and clears the slot.
  void cancel() {
    if (timers_ && id_) timers_->cancel(id_);
    id_ = {};
  }
  // Forgets a timer that has fired, without cancelling anything.
  void clear() { id_ = {}; }
  // Set from start until cancel or clear (a fired one-shot timer stays set).
  bool set() const { return static_cast<bool>(id_); }
  bool running() const { return timers_ && id_ && timers_->active(id_); }

 private:
  engine::Timers* timers_ = nullptr;
  engine::TimerId id_{};  // none
};

}  // namespace ads
