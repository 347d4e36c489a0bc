// A character's hair definition ("hair_def_N.json" among the resources): the first byte picks the
// character, the rest is the file. It is read and the character's hair made again from it, as the
// character's creation does, then laid out for a frame. One character of each id is made per process.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/loadsave_table.hpp"
#include "engine/runtime.hpp"
#include "fuzz/headless_app.hpp"
#include "game/hair_layouts.hpp"
#include "game/lib_character.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int id = 1 + data[0] % 4;
  app::App& app = fuzzing::headless_app();
  static std::array<game::CharacterPtr, 4> characters;
  game::CharacterPtr& character = characters[id - 1];
  if (!character) {
    game::CharacterParams params;
    params.id = id;
    character = game::lib_character::new_character(app, params);
    app.rt.stage().insert(character->group);
  }
  const std::string name = "hair_def_" + std::to_string(id) + ".json";
  fuzzing::put_file(fuzzing::resource_dir(), name, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const auto def = app::loadsave_table::loadTable(app, name);
  character->remove_hair();
  character->hair_build.hair_def = def && def->isArray() ? *def : engine::Value(Json::arrayValue);
  game::place_hair(*character, game::layout_for(id));
  fuzzing::check(static_cast<int>(character->hair_array.size()) == game::layout_for(id).strand_count());
  app.rt.step();
  for (const auto& strand : character->hair_array) strand->contentBounds();
  return 0;
}
