#pragma once
// The on-screen debug console: a band of green lines along the bottom of the screen, newest at the
// bottom edge, older ones dropped as they leave the band. The error handler writes to it through
// Console; tests may put a recording Console in its place.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.hpp"

namespace app {

struct App;

class Console {
 public:
  virtual ~Console() = default;
  // Adds a line; error lines are shown in red.
  virtual void add_text(const std::string& text, bool error) = 0;
};

// What console.start takes; each field only when given.
struct ConsoleParams {
  std::optional<double> height;
  std::optional<engine::Color> font_color;
  std::optional<double> font_size;
  std::optional<bool> terminal;
};

class DebugConsole : public Console {
 public:
  // Takes the visible area's edges as the screen has them now.
  explicit DebugConsole(App& app);
  ~DebugConsole() override;
  DebugConsole(const DebugConsole&) = delete;
  DebugConsole& operator=(const DebugConsole&) = delete;

  // Stops, then starts again with an empty band on top of the stage.
  void start(const ConsoleParams& params = {});
  void stop();
  // Adds "> " + text, wrapped to the console's width, in `colour` or font_color; nothing while not
  // enabled.
  void print(const std::string& text, const std::optional<engine::Color>& colour = std::nullopt);
  // Prints the system information between two rulers; nothing while not enabled.
  void info();
  void add_text(const std::string& text, bool error) override;

  double console_height;  // the band, counted up from the bottom edge
  bool enabled = false;
  engine::Color font_color{0, 1, 0, 1};
  double font_size = 8;
  bool terminal = false;  // also write each line to the log
  std::shared_ptr<engine::Group> group;
  std::vector<std::shared_ptr<engine::Text>> lines;  // oldest first

  // The visible area when the console was made.
  const double left, top, bottom, width;

 private:
  App& app_;
};

// The system information the console lists: the platform's key for each value and the value as text.
std::vector<std::pair<std::string, std::string>> system_info(const App& app);

}  // namespace app
