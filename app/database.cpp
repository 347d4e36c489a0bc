#include "app/database.hpp"

#include <cmath>

#include "app/globals.hpp"
#include "app/load_save.hpp"
#include "engine/files.hpp"

namespace app::database {
namespace {

constexpr const char* kDate = "rate_dialog_first_show_date";
constexpr const char* kChoice = "rate_dialog_choice";

std::optional<RateDialog> read_state(const std::optional<engine::Value>& table) {
  if (!table || !table->isObject()) return std::nullopt;
  const engine::Value& choice = (*table)[kChoice];
  const engine::Value& date = (*table)[kDate];
  if (!choice.isNumeric() || !date.isNumeric()) return std::nullopt;  // booleans are not numeric
  return RateDialog{choice.asDouble(), date.asDouble()};
}

}  // namespace

bool create(App& app) {
  const bool exists = app.rt.files().exists(file_name, engine::Dir::Documents);
  if (exists && read_state(load_save::Load(app, file_name))) return true;
  setRateDialog(app, 1, std::floor(app.rt.system_time()));
  return true;
}

bool setRateDialog(App& app, double choice, double date) {
  std::optional<engine::Value> table;
  if (app.rt.files().exists(file_name, engine::Dir::Documents)) table = load_save::Load(app, file_name);
  engine::Value out = table && table->isObject() ? *table : engine::Value(Json::objectValue);
  out[kChoice] = choice;
  out[kDate] = date;
  load_save::Save(app, out, file_name);
  return true;
}

std::optional<RateDialog> getRateDialog(App& app) { return read_state(load_save::Load(app, file_name)); }

}  // namespace app::database
