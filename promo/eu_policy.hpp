#pragma once
// The older EU notice, `eu_policy`: a native alert about the use of device identifiers, shown on each
// request until the user closes it with "Close message". No screen calls it; the menu uses the consent
// notice instead.
#include <optional>
#include <string>

namespace app {
struct App;
}

namespace promo::eu_policy {

inline constexpr const char* kFile = "eu_policy.data";

// The alert's message for the build (the shorter one when the setting `coppa` is true).
std::string message(const app::App& app);
// 1 when "eu_policy.data" is missing, else its `is_first_run` (none when the file holds no such record).
std::optional<double> load_eu_privacy(app::App& app);
// Shows the alert when load_eu_privacy() is 1.
void show(app::App& app);

}  // namespace promo::eu_policy
