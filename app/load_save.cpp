/*
 * Turns nested values into flat text records and back, and moves that text through the runtime's
 * files. Writing walks the table with for_each_entry, which gives list items the keys 1 to n, so
 * objects and lists share one record form. Reading cuts the text with string_split, builds objects
 * first and turns those with a full run of number keys into lists at the end. The record marks are
 * not escaped, so encode leaves out entries that contain them.
 */
#include "app/load_save.hpp"

#include "app/globals.hpp"
#include "engine/files.hpp"

namespace app {

std::vector<std::string> string_split(std::string_view text, std::string_view separator) {
  std::vector<std::string> fields;
  if (separator.empty()) {
    if (!text.empty()) fields.emplace_back(text);
    return fields;
  }
  std::size_t pos = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, pos)) {
    // A match at 0 can only be a separator at the very start, so later empty fields pass: in ",,a"
    // the first match adds nothing and the second, at 1, adds an empty field.
    if (at != 0) fields.emplace_back(text.substr(pos, at - pos));  // an empty first field is dropped
    pos = at + separator.size();
  }
  if (pos < text.size()) fields.emplace_back(text.substr(pos));
  return fields;
}

std::vector<std::string> my_split(std::string_view text, std::string_view separator, std::vector<std::string> list) {
  if (separator.empty()) {
    list.emplace_back(text);
    return list;
  }
  std::size_t pos = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, pos)) {
    list.emplace_back(text.substr(pos, at - pos));
    pos = at + separator.size();
  }
  list.emplace_back(text.substr(pos));
  return list;
}

void for_each_entry(const engine::Value& table,
                    const std::function<void(const std::string& key, const engine::Value& value)>& fn) {
  if (table.isObject()) {
    for (const std::string& key : table.getMemberNames()) fn(key, table[key]);
  } else if (table.isArray()) {
    for (Json::ArrayIndex i = 0; i < table.size(); ++i) fn(std::to_string(i + 1), table[i]);
  }
}

bool is_table(const engine::Value& value) { return value.isObject() || value.isArray(); }

namespace load_save {
namespace {

constexpr std::string_view kEnd = "~";
constexpr std::string_view kIs = "<=>";

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A key or value that would split its record or start another one.
bool breaks_record(std::string_view text) { return holds(text, kEnd) || holds(text, kIs); }

// The text form of a value that fits in one record; nothing for null and tables.
std::optional<std::string> scalar_text(const engine::Value& v) {
  switch (v.type()) {
    case Json::booleanValue:
      return v.asBool() ? "true" : "false";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return engine::format_number(v.asDouble());
    case Json::stringValue:
      return v.asString();
    default:
      return std::nullopt;
  }
}

std::string read_key(std::string_view text) {
  if (auto n = engine::parse_number(text)) return engine::format_number(*n);
  return std::string(text);
}

// The type is chosen from the text alone, so a string saved as "true" or "12" comes back as a
// boolean or a number.
engine::Value read_value(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  if (auto n = engine::parse_number(text)) return *n;
  return std::string(text);
}

// An object whose keys are exactly 1 to n, as the list it stands for.
engine::Value as_list_when_numbered(engine::Value table) {
  if (!table.isObject() || table.empty()) return table;
  const auto n = table.size();
  for (const std::string& key : table.getMemberNames()) {
    const auto number = engine::parse_number(key);
    // The range test comes before the cast, since casting a double outside the index range is
    // undefined; the comparison then rejects fractions, as 2.5 becomes 2. When all n distinct keys
    // pass, each place is filled once; keys 1, 2 and 4 fail because 4 is above n = 3.
    if (!number || *number < 1 || *number > n || *number != static_cast<double>(static_cast<Json::ArrayIndex>(*number)))
      return table;
  }
  engine::Value list(Json::arrayValue);
  // Sized up front because the names need not come in number order: as text, "10" sorts before
  // "2".
  list.resize(n);
  for (const std::string& key : table.getMemberNames())
    list[static_cast<Json::ArrayIndex>(*engine::parse_number(key)) - 1] = table[key];
  return list;
}

}  // namespace

// For example {"a": true, "b": ["x", "y"]} gives "a<=>true~b:1<=>x~b:2<=>y~". An empty inner table
// yields no record, so it is gone after a round trip.
std::string encode(const engine::Value& table) {
  std::string out;
  auto add = [&out](const std::string& head, const engine::Value& value) {
    const auto text = scalar_text(value);
    if (!text || breaks_record(*text)) return;
    out.append(head).append(kIs).append(*text).append(kEnd);
  };
  for_each_entry(table, [&](const std::string& key, const engine::Value& value) {
    // A ":" in a key would read back as a nested record.
    if (breaks_record(key) || holds(key, ":")) return;
    if (!is_table(value)) return add(key, value);
    for_each_entry(value, [&](const std::string& sub, const engine::Value& item) {
      // A ":" in the sub-key may stay, as decode cuts at the first one: "a:b:c" reads back as key
      // "a" with sub-key "b:c".
      if (breaks_record(sub) || is_table(item)) return;  // one level of nesting only
      add(key + ":" + sub, item);
    });
  });
  return out;
}

engine::Value decode(std::string_view text) {
  engine::Value table(Json::objectValue);
  for (const std::string& record : string_split(text, kEnd)) {
    const std::size_t is = record.find(kIs);
    if (is == std::string::npos) continue;  // a key without a value
    const std::string_view head = std::string_view(record).substr(0, is);
    const std::string_view value = std::string_view(record).substr(is + kIs.size());
    if (value.empty()) continue;
    const std::size_t colon = head.find(':');
    if (colon == std::string_view::npos) {
      table[read_key(head)] = read_value(value);
      continue;
    }
    engine::Value& inner = table[read_key(head.substr(0, colon))];
    if (!inner.isObject()) inner = engine::Value(Json::objectValue);  // replaces an earlier flat value
    inner[read_key(head.substr(colon + 1))] = read_value(value);
  }
  // Inner tables are converted before the outer one, because member names can no longer be asked
  // for once the outer table is a list. Flat values pass through unchanged.
  for (const std::string& key : table.getMemberNames()) table[key] = as_list_when_numbered(table[key]);
  return as_list_when_numbered(std::move(table));
}

void Save(App& app, const engine::Value& table, std::string_view name) {
  app.rt.files().write(name, engine::Dir::Documents, encode(table));
}

std::optional<engine::Value> Load(App& app, std::string_view name, engine::Dir directory) {
  const auto text = app.rt.files().read(name, directory);
  if (!text) {
    app.rt.log("No data to load yet.");
    return std::nullopt;
  }
  // A file that opens but is empty gives an empty object, not nothing.
  return decode(*text);
}

}  // namespace load_save
}  // namespace app
