#pragma once
// JSON tables shipped among the app's resources (the characters' hair definitions).
#include <optional>
#include <string_view>

#include "engine/json.hpp"

namespace app {

struct App;

namespace loadsave_table {

// The decoded file `name` of the resource directory; nothing when it does not open or decode.
std::optional<engine::Value> loadTable(App& app, std::string_view name);
// Writes `table` as JSON into the resource directory; false where that directory cannot be written.
bool saveTable(App& app, const engine::Value& table, std::string_view name);

}  // namespace loadsave_table
}  // namespace app
