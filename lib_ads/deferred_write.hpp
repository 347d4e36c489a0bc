#pragma once
// A write of a state file that waits for the next frame, so a decision on the player's tap does not
// wait for the disk: asking again while one waits adds nothing, and the owner's end runs a waiting
// write at once, so none is lost.
#include <functional>
#include <utility>

#include "lib_ads/timer_slot.hpp"

namespace ads {

class deferred_write {
 public:
  explicit deferred_write(std::function<void()> write) : write_(std::move(write)) {}
  ~deferred_write() { flush(); }
  deferred_write(const deferred_write&) = delete;
  deferred_write& operator=(const deferred_write&) = delete;

  void request(engine::Timers& timers) {
    if (timer_.running()) return;
    timer_.start(timers, 0, [this](int) {
      timer_.clear();
      write_();
    }, 1, "lib_ads deferred write");
  }
  // Runs a waiting write now.
  void flush() {
    if (!timer_.running()) return;
    timer_.cancel();
    write_();
  }

 private:
  std::function<void()> write_;
  timer_slot timer_;
};

}  // namespace ads
