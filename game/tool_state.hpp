#pragma once
// What the tools keep between touches for one salon: the handler on `eyes_rect`, the scissors trail,
// the tools' pauses (throttles and sound gates), the point the dryer's turn was armed with and the
// colour of the cut hair pieces. It is an item of `salon_root`, so it goes with the scene, and a new
// salon starts afresh.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "app/lib_object.hpp"
#include "engine/display.hpp"

namespace game {

struct Salon;

// The pauses of the tools. A throttle lets its tool work at most once per pause; a sound gate lets
// its sound play at most once per pause.
enum class ToolPause : std::size_t {
  comb_delay,
  bubble_timeout,
  shower_timeout,
  comb_sound,
  cut_sound,
  bubble_sound,
  towel_sound,
  magic_sound,
  burn_sound,
  count
};

class ToolState : public app::Item {
 public:
  static constexpr double kNever = -std::numeric_limits<double>::infinity();

  // The touch handler the selected tool put on eyes_rect (`eyes_rect.listener`).
  engine::Listening<engine::DisplayObject> eyes_listener;
  // The scissors trail on screen, and the last point it was drawn to; (0, 0) is no point.
  std::vector<engine::ObjectPtr> trail_pieces;
  engine::Point last_trail_point;
  std::uint64_t trail_serial = 0;  // names the trail's removal timers

  // The pauses are deadlines on the runtime clock, so that a touch step makes no timer. A pause
  // ends with the timer pass of the first frame that reaches its deadline, as a timer of that length
  // would (touches come before the timers in a frame): `clock_ms` is the time of the last timer pass,
  // kept by the salon's "tool_clock" timer.
  double clock_ms = kNever;
  std::array<double, static_cast<std::size_t>(ToolPause::count)> pause_until = [] {
    std::array<double, static_cast<std::size_t>(ToolPause::count)> never{};
    never.fill(kNever);
    return never;
  }();

  // The finger of the move that armed the dryer's turn (`hairDryerDelay`).
  engine::Point dryer_point;
  // The colour of the pictures "HairCut" shows; 0 while unknown.
  int cut_colour = 0;
};

// The salon's tool state, made on first use; null while the salon has no root.
ToolState* tool_state(Salon& salon);

// Is the pause running; start it for `ms` (again, when it runs). Without a tool state no pause runs.
bool pause_running(Salon& salon, ToolPause pause);
void start_pause(Salon& salon, ToolPause pause, double ms);

}  // namespace game
