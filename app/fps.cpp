/*
 * Measures the time between frames, turns it into a rate and shows it with the lowest recent one.
 * The constructor registers update as a frame listener, and the samples live in a ring that update
 * fills and min scans.
 */
#include "app/fps.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/globals.hpp"
#include "app/log.hpp"

namespace app::fps {

PerformanceOutput& PerformanceOutput::new_(App& app) {
  if (!app.performance_output) app.performance_output = std::make_unique<PerformanceOutput>(app);
  return *app.performance_output;
}

PerformanceOutput::PerformanceOutput(App& app) : app_(app) {
  engine::Runtime& rt = app.rt;
  group = rt.newGroup(&rt.stage());
  framerate = rt.newText(group.get(), "0", 30, 0, kBoldFont, 8);
  framerate->setFillColor(1, 1, 0);
  frame_ = engine::own(rt, rt.addFrameListener([this](double now_ms) { update(now_ms); }));
}

PerformanceOutput::~PerformanceOutput() {
  group->removeSelf();
}

int PerformanceOutput::min() const {
  int least = 10000;
  // Slots not yet filled hold 0, so counting them would make the minimum 0.
  for (std::size_t i = 0; i < stored_; ++i) least = std::min(least, samples_[i]);
  return least;
}

void PerformanceOutput::update(double now_ms) {
  const double interval = now_ms - previous_ms_;
  previous_ms_ = now_ms;
  // Two frames in the same millisecond have no rate of their own: the meter keeps the last one.
  if (!(interval > 0)) return;
  // Rounded down: 16 ms gives 62, 17 ms gives 58.
  rate_ = static_cast<int>(std::floor(1000.0 / interval));
  samples_[next_] = rate_;
  // Past slot 29 it wraps to 0 and overwrites the oldest sample.
  next_ = (next_ + 1) % kSamples;
  stored_ = std::min(stored_ + 1, kSamples);
  framerate->set_text("FPS: " + std::to_string(rate_) + " (min: " + std::to_string(min()) + ")");
}

}  // namespace app::fps
