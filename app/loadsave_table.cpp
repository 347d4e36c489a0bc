#include "app/loadsave_table.hpp"

#include "app/globals.hpp"

namespace app::loadsave_table {

std::optional<engine::Value> loadTable(App& app, std::string_view name) {
  const auto text = app.rt.files().read(name, engine::Dir::Resource);
  if (!text) return std::nullopt;
  return engine::json_decode(*text);
}

bool saveTable(App& app, const engine::Value& table, std::string_view name) {
  return app.rt.files().write(name, engine::Dir::Resource, engine::json_encode(table));
}

}  // namespace app::loadsave_table
