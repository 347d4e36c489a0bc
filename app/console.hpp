#pragma once
// The on-screen debug console, as the error handler writes to it.
#include <string>

namespace app {

class Console {
 public:
  virtual ~Console() = default;
  // Adds a line; error lines are shown in red.
  virtual void add_text(const std::string& text, bool error) = 0;
};

}  // namespace app
