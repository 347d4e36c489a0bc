#pragma once
// The frame-rate meter: "FPS: <rate> (min: <least of the last 30>)", updated on every frame once built.
#include <array>
#include <cstddef>
#include <memory>

#include "engine/display.hpp"
#include "engine/events.hpp"

namespace engine {
class Runtime;
}

namespace app {
struct App;
}

namespace app::fps {

class PerformanceOutput {
 public:
  // The game instance's meter, built on the first call; later calls return the same one.
  static PerformanceOutput& new_(App& app);

  explicit PerformanceOutput(App& app);
  ~PerformanceOutput();
  PerformanceOutput(const PerformanceOutput&) = delete;
  PerformanceOutput& operator=(const PerformanceOutput&) = delete;

  std::shared_ptr<engine::Group> group;
  std::shared_ptr<engine::Text> framerate;

  static constexpr std::size_t kSamples = 30;
  int rate() const { return rate_; }
  int min() const;  // the least sample held, 10000 before the first
  // One frame at `now_ms` of the system timer; the frame listener calls it.
  void update(double now_ms);

 private:
  App& app_;
  std::array<int, kSamples> samples_{};
  std::size_t stored_ = 0, next_ = 0;  // samples held so far, and the slot the next one overwrites
  double previous_ms_ = 0;
  int rate_ = 0;
  engine::Listening<engine::Runtime> frame_;  // removed with the meter
};

}  // namespace app::fps
