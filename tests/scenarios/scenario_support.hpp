#pragma once
// What the whole-game runs share: finding what is on the screen, waiting for scene changes, and
// checking the small state files on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/database.hpp"
#include "app/load_save.hpp"
#include "engine/json.hpp"
#include "engine/runtime.hpp"
#include "tests/engine/pictures.hpp"
#include "tests/support/harness.hpp"

namespace scenario {

using testing_support::Harness;

// The centre of an object's content bounds.
inline engine::Point centre(const engine::ObjectPtr& object) {
  const engine::Bounds b = object->contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// Runs frames until no scene change is under way (and at least `ms`).
inline void settle(Harness& h, double ms = 400) {
  h.advance(ms);
  for (int i = 0; i < 240 && h.rt().scenes().changing(); ++i) h.frames(1);
}

inline std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "session.dat" decodes to the session record, with both switches set.
inline void expect_session_decodes(Harness& h) {
  const auto text = read_file(h.documents() / "session.dat");
  ASSERT_TRUE(text) << "no session.dat";
  const auto value = engine::json_decode(*text);
  ASSERT_TRUE(value && value->isObject()) << *text;
  EXPECT_TRUE((*value)["music"].isBool()) << *text;
  EXPECT_TRUE((*value)["sound"].isBool()) << *text;
}

// "options.data" decodes to the rate dialog's two numbers.
inline void expect_options_decode(Harness& h) {
  const auto text = read_file(h.documents() / app::database::file_name);
  ASSERT_TRUE(text) << "no options.data";
  const engine::Value value = app::load_save::decode(*text);
  ASSERT_TRUE(value.isObject()) << *text;
  EXPECT_TRUE(value["rate_dialog_choice"].isNumeric()) << *text;
  EXPECT_TRUE(value["rate_dialog_first_show_date"].isNumeric()) << *text;
}

// Every file the game keeps in its documents directory, the caches' among them, still reads as what it
// is: JSON files (and the house ads' cached templates, named without an extension) as JSON, the
// text-record files (".data", ".dat", ".txt") as JSON or some records, the analytics log as JSON
// lines, pictures as pictures. A file of any other kind is reported, since the game writes none.
// Gives the names of the files looked at.
inline std::vector<std::string> expect_state_files_decode(const std::filesystem::path& documents) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(documents, ec)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string(), name = e.path().lexically_relative(documents);
    names.push_back(name);
    const auto text = read_file(e.path());
    if (!text) {
      ADD_FAILURE() << "cannot read " << name;
      continue;
    }
    if (ext == ".json" || ext.empty()) {
      EXPECT_TRUE(engine::json_decode(*text)) << name << ": " << engine::excerpt(*text, 200);
    } else if (ext == ".data" || ext == ".dat" || ext == ".txt") {
      const engine::Value records = app::load_save::decode(*text);  // garbage reads as no records
      const bool readable = engine::json_decode(*text) || (app::is_table(records) && !records.empty());
      EXPECT_TRUE(readable) << name << ": " << engine::excerpt(*text, 200);
    } else if (ext == ".log") {
      for (const std::string& line : app::string_split(*text, "\n")) {
        if (!line.empty()) {
          EXPECT_TRUE(engine::json_decode(line)) << name << ": " << engine::excerpt(line, 200);
        }
      }
    } else if (ext == ".png" || ext == ".jpg") {
      EXPECT_TRUE(engine_test::Picture(e.path()).ok()) << name;
    } else {
      ADD_FAILURE() << "a file of no known kind: " << name;
    }
  }
  EXPECT_FALSE(ec) << ec.message();
  return names;
}

}  // namespace scenario
