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
  void start(engine::Timers& timers, double ms, std::function<void(int)> fn, int iterations = 1,
             std::string tag = {}) {
    timer_ = engine::own(timers, timers.after(ms, std::move(fn), iterations, std::move(tag)));
    set_ = true;
  }
  // Cancels a running timer and clears the slot.
  void cancel() {
    timer_.reset();
    set_ = false;
  }
  // Forgets a timer that has fired, without cancelling anything.
  void clear() {
    timer_.release();
    set_ = false;
  }
  // Set from start until cancel or clear (a fired one-shot timer stays set).
  bool set() const { return set_; }
  bool running() const { return timer_.active(); }

 private:
  engine::Timer timer_;  // owned: the slot's end cancels it
  bool set_ = false;
};

}  // namespace ads
