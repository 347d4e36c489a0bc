#include "app/lib_loading.hpp"

#include "app/globals.hpp"
#include "app/log.hpp"
#include "app/ui_effects.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"

namespace app::lib_loading {

SceneObjectPtr new_loading_dots(App& app, const LoadingDotsParams& p) {
  debug_log(app, "LIB_LOADING", "new_loading_dots");
  auto dots = lib_object::new_object(app);
  for (int i = 1; i <= p.cnt; ++i) {
    ImageDef def;
    def.image = "menu/crosspromotion_dot.png";
    def.width = 16;
    def.height = 16;
    def.x = -(p.cnt - 1) * p.spacing / 2 + (i - 1) * p.spacing;
    def.alpha = p.min_alpha;
    ItemPtr dot = dots->add_item("dot_" + std::to_string(i), dots->add_image(def, dots->group.get()));
    if (!dot) continue;

    // Staggered starts make the light run from left to right once a period. The timer and the pulse
    // sit in the dot's "timer" and "transition" fields, so destroying the dots stops both.
    std::weak_ptr<Animated> weak = dot;
    dot->set_timer(engine::own(app.rt.timers(), app.rt.timers().after((i - 1) * p.time / p.cnt, [&app, weak, p](int) {
      auto self = weak.lock();
      if (!self) return;
      self->cancel("timer");
      ui_effects::BounceAlphaParams pulse;
      pulse.name = "transition";
      pulse.loop = true;
      pulse.times = {0, p.time * 0.5, p.time * 0.5};
      pulse.values = {1, p.min_alpha, p.min_alpha};
      ui_effects::bounce_alpha(app, self, pulse);
    })));
  }
  return dots;
}

}  // namespace app::lib_loading
