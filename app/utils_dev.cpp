// Developer tools of `utils`: the grid, the safe frame and the memory printout and panel. No screen of
// the game calls them.
#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include "app/fps.hpp"
#include "app/log.hpp"
#include "app/utils.hpp"

namespace app {
namespace {

// Draws measuring aids on the stage and reports how much heap is in use. The printout and the
// panel both read their figures through measure_memory, which also moves the high and low marks in
// marks_, so the two share one set of marks. Each can run on every frame through a listener owned
// by a member, and resetting that member ends it. The grid and the safe frame are added straight
// to the stage, with no handle kept for taking them off again.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

void Utils::measure_memory(double& memory, double& textures) {
  // The heap in use stands for script memory; the engine does not report texture memory.
  const struct mallinfo2 info = mallinfo2();
  // mallinfo2 counts bytes, and the two divisors differ: 51,200,000 bytes become 50,000 and then
  // 50.
  memory = static_cast<double>(info.uordblks) / 1024.0 / 1000.0;
  textures = 0;
  marks_.memory_high = std::max(marks_.memory_high, memory);
  marks_.texture_high = std::max(marks_.texture_high, textures);
  marks_.memory_low = std::min(marks_.memory_low, memory);
  marks_.texture_low = std::min(marks_.texture_low, textures);
}

std::string Utils::memUsage(const std::optional<std::string>& prefix) {
  double memory = 0, textures = 0;
  measure_memory(memory, textures);
  const std::string text = prefix.value_or("") + "| MEM: " + fixed(memory, 8) + " - high: " +
                           fixed(marks_.memory_high, 8) + " | TEX: " + fixed(textures, 6) + " - high: " +
                           fixed(marks_.texture_high, 6) + " |";
  app_.rt.log(text);
  return text;
}

void Utils::monitorMem(bool stop) {
  // The running listener goes first in both cases, so a second call cannot leave two of them
  // printing each frame.
  monitor_listener_.reset();
  if (!stop) monitor_listener_ = engine::own(app_.rt, app_.rt.addFrameListener([this](double) { memUsage(); }));
}

void Utils::displayMemUsage(bool stop) {
  if (memory_panel_) {
    // The listener writes through a raw pointer to the panel, so it has to end before the panel
    // and its labels do.
    memory_panel_->frame.reset();
    // The frame-rate meter lives on after the panel: back onto the stage, out of sight.
    if (const auto& meter = app_.performance_output) {
      // Moving the group to the stage takes it out of the panel's group, which is removed just
      // below and would otherwise take the meter along.
      app_.rt.stage().insert(meter->group);
      meter->group->isVisible = false;
    }
    memory_panel_->group->removeSelf();
    memory_panel_.reset();
  }
  // A call without stop has also removed the old panel by now, so calling again rebuilds it and
  // never stacks two.
  if (stop) return;

  engine::Runtime& rt = app_.rt;
  const engine::Screen& screen = rt.screen();
  auto panel = std::make_unique<MemoryPanel>();
  panel->group = rt.newGroup(&rt.stage());
  panel->group->x = screen.screenOriginX;
  panel->group->y = screen.screenOriginY;

  auto box = rt.newRect(panel->group.get(), 0, 0, screen.actualContentWidth, 26);
  box->anchorX = box->anchorY = 0;
  box->x = box->y = 0;
  box->setFillColor(0, 0, 0, 0.5);

  auto text = [&](const std::string& label, double x, double y, double anchorX) {
    auto t = rt.newText(panel->group.get(), label, x, y, kBoldFont, 8);
    t->anchorX = anchorX;
    t->anchorY = 0;
    t->x = x;
    t->y = y;
    t->setFillColor(0, 1, 0);
    return t;
  };
  text("MEM: ", 3, 2, 0);
  text("TEX: ", 4, 12, 0);
  text("high: ", 100, 2, 0);
  text("high: ", 100, 12, 0);
  // An anchor of 1 aligns the figures by their right edge at 90, so longer ones grow towards the
  // caption on the left and stay clear of the "high: " at 100.
  panel->memory = text("", 90, 2, 1);
  panel->textures = text("", 90, 12, 1);
  panel->memory_high = text("", 190, 2, 1);
  panel->texture_high = text("", 190, 12, 1);

  fps::PerformanceOutput& meter = fps::PerformanceOutput::new_(app_);
  panel->group->insert(meter.group);
  meter.group->x = 230;
  meter.group->y = 2;
  meter.group->isVisible = true;

  // Moving the unique_ptr into memory_panel_ at the end does not move the panel itself, so this
  // pointer stays good for the listener.
  MemoryPanel* shown = panel.get();
  panel->frame = engine::own(rt, rt.addFrameListener([this, shown](double) {
    double memory = 0, textures = 0;
    measure_memory(memory, textures);
    shown->memory->set_text(fixed(memory, 8));
    shown->textures->set_text(fixed(textures, 8));
    shown->memory_high->set_text(fixed(marks_.memory_high, 8));
    shown->texture_high->set_text(fixed(marks_.texture_high, 8));
  }));
  memory_panel_ = std::move(panel);
}

void Utils::grid(double step_x, double step_y) {
  engine::Runtime& rt = app_.rt;
  const engine::Screen& s = rt.screen();
  // The origin is negative where the screen shows more than the content area: with a width of 320
  // and an origin of -20, the lines run from -20 to 340.
  const double left = s.screenOriginX, right = s.contentWidth - s.screenOriginX;
  const double top = s.screenOriginY, bottom = s.contentHeight - s.screenOriginY;
  auto paint = [](engine::Line& line, bool red) {
    line.strokeWidth = 1;
    if (red) line.setStrokeColor(1, 0, 0, 1);
    else line.setStrokeColor(1, 1, 1, 0.5);
  };
  auto label = [&](double value, double x, double y, double anchorY) {
    auto t = rt.newText(&rt.stage(), engine::format_number(value), x, y, kBoldFont, 6);
    t->anchorX = 0;
    t->anchorY = anchorY;
    t->x = x;
    t->y = y;
    t->setFillColor(1, 0, 0);
  };
  if (step_x > 0) {
    // Each position is worked out from i, so rounding does not add up along the way, and the limit
    // of 100 holds however small the step. A step of zero or less skips the axis altogether.
    for (int i = 0; i < 100 && left + i * step_x <= right; ++i) {
      const double x = left + i * step_x;
      // Red needs an exact match, so the step must land on the edge or centre: from -20 in steps
      // of 20, x is 0 at i = 1 and 160 at i = 9.
      paint(*rt.newLine(&rt.stage(), x, top, x, bottom), x == 0 || x == s.contentWidth || x == s.contentCenterX);
      label(x, x + 1, top, 0);
    }
  }
  if (step_y > 0) {
    for (int i = 0; i < 100 && top + i * step_y <= bottom; ++i) {
      const double y = top + i * step_y;
      paint(*rt.newLine(&rt.stage(), left, y, right, y), y == 0 || y == s.contentHeight || y == s.contentCenterY);
      label(y, left, y, 1);
    }
  }
}

void Utils::safe_frame() {
  engine::Runtime& rt = app_.rt;
  const engine::Screen& s = rt.screen();
  auto frame = rt.newRect(&rt.stage(), s.contentCenterX, s.contentCenterY, 480, 320);
  frame->x = s.contentCenterX;
  frame->y = s.contentCenterY;
  frame->setFillColor(0, 0, 0, 0);
  frame->setStrokeColor(0, 0, 1);
  frame->strokeWidth = 1;
}

}  // namespace app
