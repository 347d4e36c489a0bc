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

// The file holds the two fields alone: records of older builds or other hands are not carried on.
bool save(App& app, const RateDialog& state) {
  engine::Value out(Json::objectValue);
  out[kChoice] = state.choice;
  out[kDate] = state.date;
  return app.rt.files().write(file_name, engine::Dir::Documents, load_save::encode(out));
}

}  // namespace

std::optional<RateDialog> create(App& app) {
  // One read: what the menu does each time it shows.
  if (app.rt.files().exists(file_name, engine::Dir::Documents))
    if (auto state = read_state(load_save::Load(app, file_name))) return state;
  const RateDialog fresh{1, std::floor(app.rt.system_time())};
  // A file that is there but cannot be read is not written over (the files service refuses it).
  if (!save(app, fresh)) return std::nullopt;
  return fresh;
}

bool setRateDialog(App& app, double choice, double date) {
  save(app, RateDialog{choice, date});
  return true;
}

std::optional<RateDialog> getRateDialog(App& app) { return read_state(load_save::Load(app, file_name)); }

}  // namespace app::database
