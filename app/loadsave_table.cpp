/*
 * Reads JSON tables through the shared Utils object, which must exist by then, while writes go
 * straight to the runtime's files and pass their success back.
 */
#include "app/loadsave_table.hpp"

#include <string>

#include "app/globals.hpp"
#include "app/utils.hpp"
#include "engine/files.hpp"

namespace app::loadsave_table {

std::optional<engine::Value> loadTable(App& app, std::string_view name) {
  return app.utils->loadTable(std::string(name), engine::Dir::Resource);
}

bool saveTable(App& app, const engine::Value& table, std::string_view name) {
  return app.rt.files().write(name, engine::Dir::Resource, engine::json_encode(table));
}

}  // namespace app::loadsave_table
