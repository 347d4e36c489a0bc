#pragma once
// The rate dialog's state, kept as text records in "options.data" in the documents directory.
#include <optional>

namespace app {

struct App;

namespace database {

inline constexpr const char* file_name = "options.data";

// What "options.data" holds: when the waiting period started, and 1 (may ask again) or 2 (rated).
struct RateDialog {
  double choice = 1;
  double date = 0;
};

// Reads "options.data", and creates it as waiting (choice 1, date now) when it is missing or does not
// hold both fields as numbers. The state; nothing when the file is there but cannot be read, which is
// then left as it is.
std::optional<RateDialog> create(App& app);
// Writes both fields; the file keeps nothing else. Always true.
bool setRateDialog(App& app, double choice, double date);
// Both fields, or nothing when the file cannot be read or lacks one of them.
std::optional<RateDialog> getRateDialog(App& app);

}  // namespace database
}  // namespace app
