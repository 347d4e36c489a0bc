// A character's hair definition ("hair_def_N.json" among the resources): the first byte picks the
// character, the rest is the file. The character is made with it, as the salon makes it, laid out for a
// frame and removed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime.hpp"
#include "fuzz/headless_app.hpp"
#include "game/lib_character.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int id = 1 + data[0] % 4;
  app::App& app = fuzzing::headless_app();
  fuzzing::put_file(fuzzing::resource_dir(), "hair_def_" + std::to_string(id) + ".json",
                    std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  game::CharacterParams params;
  params.id = id;
  auto character = game::lib_character::new_character(app, params);
  app.rt.stage().insert(character->group);
  app.rt.step();
  for (const auto& strand : character->hair_array) strand->contentBounds();
  character->destroy();
  app.rt.step();
  return 0;
}
