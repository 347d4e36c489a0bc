#include "app/touch_module.hpp"

#include "app/globals.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"

namespace app {
namespace {

// Grows `object` from scale 0.3 to `scale` while it fades out over `ms`, then removes it.
void grow_and_fade(engine::Runtime& rt, const engine::ObjectPtr& object, double scale, double ms) {
  object->xScale = object->yScale = 0.3;
  object->alpha = 1;
  engine::TweenTo to;
  to.xScale = to.yScale = scale;
  to.alpha = 0;
  engine::TweenOptions options;
  options.time = ms;
  std::weak_ptr<engine::DisplayObject> weak = object;
  options.onComplete = [weak] {
    if (auto self = weak.lock()) self->removeSelf();
  };
  rt.transitions().to(object, to, options);
}

}  // namespace

void TouchModule::start(std::optional<double> x, std::optional<double> y, std::optional<double> size,
                        std::optional<engine::Color> colour) {
  engine::Runtime& rt = app_.rt;
  const double cx = x.value_or(rt.screen().contentCenterX);
  const double cy = y.value_or(rt.screen().contentCenterY);
  const double s = size.value_or(30);
  const engine::Color c = colour.value_or(engine::Color{1, 130.0 / 255, 1, 1});
  latest_ = std::make_shared<std::vector<engine::ObjectPtr>>();

  auto disc = rt.newCircle(&rt.stage(), cx, cy, s / 2);
  disc->fill = c;
  latest_->push_back(disc);
  grow_and_fade(rt, disc, 1, 550);

  const double ring_scales[] = {1, 0.65};
  const double ring_delays[] = {0, 50};
  for (int i = 0; i < 2; ++i) {
    rt.timers().after(ring_delays[i], [&rt, list = latest_, cx, cy, s, c, scale = ring_scales[i]](int) {
      auto ring = rt.newCircle(&rt.stage(), cx, cy, s);
      ring->fill = {c.r, c.g, c.b, 0};
      ring->stroke = c;
      ring->strokeWidth = 5;
      list->push_back(ring);
      grow_and_fade(rt, ring, scale, 300);
    });
  }
}

}  // namespace app
