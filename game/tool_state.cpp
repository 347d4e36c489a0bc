/*
 * Keeps one tool state per salon as an item of its root, and times the pauses by comparing stored
 * deadlines with the time the repeating clock timer last noted.
 */
#include "game/tool_state.hpp"

#include "app/globals.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"
#include "game/game.hpp"

namespace game {

namespace {
constexpr const char* kItemName = "tool_state";
constexpr const char* kClockTimer = "tool_clock";

std::size_t slot(ToolPause pause) { return static_cast<std::size_t>(pause); }
}  // namespace

ToolState* tool_state(Salon& salon) {
  if (!salon.salon_root) return nullptr;
  app::SceneObject& root = *salon.salon_root;
  if (app::Item* held = root.item(kItemName)) return static_cast<ToolState*>(held);
  auto state = std::make_shared<ToolState>();
  root.add_item(kItemName, state);
  // Every timer pass notes its time; the timer is the root's, so it stops with the scene.
  engine::Runtime* rt = &salon.app.rt;
  // Held weakly, so the timer callback does not keep the state alive once the root drops it.
  std::weak_ptr<app::Animated> weak = state;
  root.timers[kClockTimer] = rt->timers().after(
      0,
      [weak, rt](int) {
        if (auto self = std::static_pointer_cast<ToolState>(weak.lock())) self->clock_ms = rt->now_ms();
      },
      0);
  return state.get();
}

bool pause_running(Salon& salon, ToolPause pause) {
  const ToolState* state = tool_state(salon);
  // A 30 ms pause started at 1000 still runs at a noted 1016 and is over at 1030. One never
  // started compares against minus infinity, so it never runs.
  return state && state->clock_ms < state->pause_until[slot(pause)];
}

void start_pause(Salon& salon, ToolPause pause, double ms) {
  if (ToolState* state = tool_state(salon)) state->pause_until[slot(pause)] = salon.app.rt.now_ms() + ms;
}

}  // namespace game
