#pragma once
// Text-record files: a flat table, or a table of tables, kept as plain text in the documents directory.
// Each record is key "<=>" value "~", or key ":" subkey "<=>" value "~" for an entry of the table at key.
// Also the shared text splitters.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.hpp"
#include "engine/json.hpp"

namespace app {

struct App;

// Splits `text` at every `separator` (matched literally). An empty piece at the very start is dropped,
// other empty pieces stay, and an empty rest after the last separator is not a piece: "a,b" -> a, b;
// ",a" and "a," -> a; "a,,b" -> a, "", b; "" -> nothing. An empty separator gives the whole text.
std::vector<std::string> string_split(std::string_view text, std::string_view separator = " ");

// Appends to `list` every piece of `text` between separators, keeping every empty piece, the first and
// the last too: "a;b;" -> a, b, "". An empty separator gives the whole text.
std::vector<std::string> my_split(std::string_view text, std::string_view separator,
                                  std::vector<std::string> list = {});

// Calls fn(key, value) for each entry of a table: the members of an object by name, the items of a list
// by their position counted from 1. Anything else has no entries.
void for_each_entry(const engine::Value& table,
                    const std::function<void(const std::string& key, const engine::Value& value)>& fn);

// An object or a list: a value with entries.
bool is_table(const engine::Value& value);

namespace load_save {

// The text-record encoding of a table. Entries that could not be read back as they are stand out:
// a key or value holding "~" or "<=>", a key holding ":", null values and tables below the first level.
std::string encode(const engine::Value& table);

// Reads records: values "true"/"false" become booleans, numeric texts numbers, empty values no entry;
// numeric keys become numbers in their own text form, and a table whose keys are exactly 1 to n becomes
// a list. A later record of a key replaces an earlier one.
engine::Value decode(std::string_view text);

// Writes `table` as the file `name` in the documents directory, replacing it.
void Save(App& app, const engine::Value& table, std::string_view name = "data.txt");

// Reads the file `name` from `directory`; nothing (after logging "No data to load yet.") when it does
// not open.
std::optional<engine::Value> Load(App& app, std::string_view name = "data.txt",
                                  engine::Dir directory = engine::Dir::Documents);

}  // namespace load_save
}  // namespace app
