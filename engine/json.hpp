#pragma once
// The engine's dynamic value is jsoncpp's Json::Value: documents that arrive as JSON (server answers,
// table files) stay dynamic, everything else is typed C++.
#include <json/json.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

using Value = Json::Value;

// Decodes JSON text. Accepts one trailing comma in arrays and objects, limits nesting to 64 levels,
// never throws; bad input gives no value.
std::optional<Value> json_decode(std::string_view text);

// The same decoder, made once for many small documents (making one costs more than decoding a short
// text).
class JsonReader {
 public:
  JsonReader();
  ~JsonReader();
  std::optional<Value> decode(std::string_view text) const;

 private:
  std::unique_ptr<Json::CharReader> reader_;
};

// Compact encoding; whole numbers are written without a fraction ("1700000000", not "1.7e9" or "1.0").
std::string json_encode(const Value& value);

// Number formatting in "%.14g" form, the form text records and logs use.
std::string format_number(double number);

// Outside text fit to quote in a one-line message: at most `max` characters, bytes outside printable
// ASCII shown as "?", and a longer text cut to end in "...".
std::string excerpt(std::string_view text, std::size_t max = 40);

// Parses text as a number the way a script would: surrounding white space, sign, decimals, exponent
// and "0x" hex. Anything else (empty text, trailing garbage) is no number.
std::optional<double> parse_number(std::string_view text);

// A value as a number: numbers as they are, numeric text parsed; anything else is no number.
std::optional<double> to_number(const Value& value);

// A value as text: text as it is, numbers in "%.14g" form, booleans "true"/"false", null "".
std::string to_text(const Value& value);

// "Present" is neither absent (null) nor false.
bool present(const Value& value);

}  // namespace engine
