// The game's state files in the documents folder, read back as the game reads them at start-up or on
// a visit. The first byte picks the file, the rest is its content: text records ("data.txt", the rate
// dialog's "options.data") or JSON ("session.dat", the ad library's data file). What is read is used
// as the game uses it next: encoded again and, for the typed records, written and read once more.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/database.hpp"
#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/json.hpp"
#include "engine/runtime.hpp"
#include "fuzz/headless_app.hpp"
#include "lib_ads/lib_ads_v2.hpp"

namespace {

void text_records(app::App& app, std::string_view text) {
  fuzzing::put_file(fuzzing::documents_dir(), "data.txt", text);
  const auto table = app::load_save::Load(app, "data.txt");
  if (!table) return;
  // Written and read again, a table keeps every entry that its encoding can hold; a second round trip
  // changes nothing more.
  const std::string once = app::load_save::encode(*table);
  const std::string twice = app::load_save::encode(app::load_save::decode(once));
  fuzzing::check(app::load_save::encode(app::load_save::decode(twice)) == twice);
}

void rate_dialog(app::App& app, std::string_view text) {
  fuzzing::put_file(fuzzing::documents_dir(), app::database::file_name, text);
  app::database::getRateDialog(app);
  const auto state = app::database::create(app);
  fuzzing::check(state.has_value());
  const auto again = app::database::getRateDialog(app);
  fuzzing::check(again && again->choice == state->choice && again->date == state->date);
}

void session(app::App& app, std::string_view text) {
  fuzzing::put_file(fuzzing::documents_dir(), app.settings().session_data_file, text);
  app.utils->load_session();
  // What the file holds now is the record the game goes on with.
  const auto loaded = app.utils->loadTable(app.settings().session_data_file);
  const auto stored = loaded ? app::decode_session(*loaded) : std::nullopt;
  const app::Session& session = app.session;
  fuzzing::check(stored && stored->music == session.music && stored->sound == session.sound &&
                 stored->first_run == session.first_run && stored->first_day_rate == session.first_day_rate);
  fuzzing::check(session.first_run.has_value());
  app::encode_session(session);
}

void ads_data(std::string_view text) {
  const auto file = engine::json_decode(text);
  const ads::ads_data data = ads::ads_data::from_json(file.value_or(engine::Value()));
  // Saved, read back and saved again, the file comes out the same: no entry is lost or renamed.
  const std::string saved = engine::json_encode(data.to_json());
  const auto again = engine::json_decode(saved);
  fuzzing::check(again && engine::json_encode(ads::ads_data::from_json(*again).to_json()) == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  app::App& app = fuzzing::headless_app();
  switch (data[0] & 3) {
    case 0: text_records(app, text); break;
    case 1: rate_dialog(app, text); break;
    case 2: session(app, text); break;
    default: ads_data(text); break;
  }
  return 0;
}
