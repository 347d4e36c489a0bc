#pragma once
// The touch ripple: a fading disc and two fading rings played at a point, on top of the stage.
#include <memory>
#include <optional>
#include <vector>

#include "engine/display.hpp"

namespace app {

struct App;

class TouchModule {
 public:
  explicit TouchModule(App& app) : app_(app) {}

  // Plays one ripple at (x, y) (default: the centre of the content area) of the given size (30) and
  // colour (red 255, green 130, blue 255). An earlier ripple goes on to its end.
  void start(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
             std::optional<double> size = std::nullopt, std::optional<engine::Color> colour = std::nullopt);

  // The display objects of the latest ripple (the rings join when their timers start them).
  const std::vector<engine::ObjectPtr>& objects() const { return *latest_; }

 private:
  App& app_;
  std::shared_ptr<std::vector<engine::ObjectPtr>> latest_ = std::make_shared<std::vector<engine::ObjectPtr>>();
};

}  // namespace app
