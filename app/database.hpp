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

// Creates "options.data" as waiting (choice 1, date now) when it is missing or does not hold both
// fields as numbers. Always true.
bool create(App& app);
// Sets both fields, keeping any other records of the file. Always true.
bool setRateDialog(App& app, double choice, double date);
// Both fields, or nothing when the file cannot be read or lacks one of them.
std::optional<RateDialog> getRateDialog(App& app);

}  // namespace database
}  // namespace app
