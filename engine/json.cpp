/*
 * Decodes JSON text into dynamic values, encodes them again, and converts between values, numbers
 * and text. Encoding first rebuilds the value with its whole reals turned into integers. The
 * conversions build on each other: to_number() reads strings through parse_number(), and to_text()
 * uses format_number() for numbers and json_encode() for arrays and objects. Bad input gives an
 * empty optional rather than an exception.
 */
#include "engine/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace engine {

JsonReader::JsonReader() {
  Json::CharReaderBuilder builder;
  builder["allowTrailingCommas"] = true;
  builder["stackLimit"] = 64;
  builder["collectComments"] = false;
  // Text after the document makes the whole decode fail: "1 2" is no value, not 1.
  builder["failIfExtra"] = true;
  reader_.reset(builder.newCharReader());
}

JsonReader::~JsonReader() = default;

std::optional<Value> JsonReader::decode(std::string_view text) const {
  try {
    Value value;
    std::string errors;
    // The text is passed by its two ends, so it needs no terminating zero. The parser's error
    // message is dropped.
    if (!reader_->parse(text.data(), text.data() + text.size(), &value, &errors)) return std::nullopt;
    return value;
  } catch (...) {
    // The reader throws when the nesting limit is passed.
    return std::nullopt;
  }
}

std::optional<Value> json_decode(std::string_view text) { return JsonReader().decode(text); }

namespace {

// jsoncpp writes a real 3.0 as "3.0"; whole numbers that fit go out as integers instead.
Value with_whole_numbers(const Value& value) {
  switch (value.type()) {
    case Json::realValue: {
      const double d = value.asDouble();
      constexpr double kLimit = 9223372036854775808.0;  // 2^63
      // The range check must come before the cast, which is undefined for a double outside Int64.
      // The upper end is exclusive because 2^63 itself does not fit, while -2^63 does. So 3.0
      // becomes 3, and 2.5 and 1e300 stay real.
      if (std::isfinite(d) && std::trunc(d) == d && d >= -kLimit && d < kLimit)
        return Value(static_cast<Json::Int64>(d));
      return value;
    }
    case Json::arrayValue: {
      // Created with its type, so an empty array is written as [] and not as null; objects below
      // do the same.
      Value out(Json::arrayValue);
      for (const auto& item : value) out.append(with_whole_numbers(item));
      return out;
    }
    case Json::objectValue: {
      Value out(Json::objectValue);
      for (auto it = value.begin(); it != value.end(); ++it) out[it.name()] = with_whole_numbers(*it);
      return out;
    }
    default: return value;
  }
}

}  // namespace

std::string json_encode(const Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  // Texts go out byte for byte, so what was read is written back as it was: escaping would turn bytes
  // that are no valid UTF-8 into other characters, and could make two names one.
  builder["emitUTF8"] = true;
  return Json::writeString(builder, with_whole_numbers(value));
}

// The dots count towards max: 12 characters with max 10 give the first 7 and "...". With max 2 no
// text fits and the result is "..".
std::string excerpt(std::string_view text, std::size_t max) {
  constexpr std::string_view kCut = "...";
  const bool cut = text.size() > max;
  if (cut) text = text.substr(0, max > kCut.size() ? max - kCut.size() : 0);
  std::string out;
  out.reserve(text.size() + kCut.size());
  for (const char c : text) out += c >= 0x20 && c < 0x7f ? c : '?';
  if (cut) out.append(kCut.substr(0, std::min(max, kCut.size())));
  return out;
}

// Keeps 14 significant digits: 1700000000 comes out in full, 1e15 as "1e+15".
std::string format_number(double number) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14g", number);
  return buffer;
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The power of ten of the leading digit of a checked decimal number ("120" 2, "0.05" -2, "1e-400" -400).
long decimal_order(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    // Capped at each step, so a very long exponent cannot overflow.
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
    if (negative) exponent = -exponent;
  }
  // Without a point, the point counts as standing at the end of the mantissa.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  // A mantissa of zeros has no leading digit; its order is given as 0.
  if (first == std::string_view::npos) return 0;
  // "120" has its point at 3 and first digit at 0, giving 2. "0.05" has them at 1 and 3, giving
  // -2, with no extra one to take off because the point itself takes up a place.
  const long order = first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
  return order + exponent;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  // The sign is taken off here because from_chars accepts no "+", and so that hex may carry one:
  // "-0x10" is -16. A second sign fails as a missing digit.
  double sign = 1;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    if (text.front() == '-') sign = -1;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;

  // A bare "0x" is too short for this branch and fails below at the "x".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    double value = 0;
    for (char c : text.substr(2)) {
      const int digit = hex_digit(c);
      if (digit < 0) return std::nullopt;
      // Gathered in a double, so long hex loses low bits instead of wrapping round.
      value = value * 16 + digit;
    }
    return sign * value;
  }

  // digits [. digits] [e [sign] digits], with a digit on at least one side of the point.
  std::size_t i = 0, mantissa_digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++mantissa_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++mantissa_digits;
  }
  // "5." and ".5" pass; "." alone does not.
  if (mantissa_digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  // The scan has to reach the end before from_chars sees the text, since from_chars would also
  // take "inf" and "nan".
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars leaves value untouched here and does not say which way it failed, so the order of
  // the number decides: "1e400" has 400 and becomes infinity, "1e-400" has -400 and becomes zero.
  if (result.ec == std::errc::result_out_of_range) {
    // Too large is infinite and too small is zero, as strtod would have it.
    value = decimal_order(text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return sign * value;
}

std::optional<double> to_number(const Value& value) {
  switch (value.type()) {
    // Integers beyond 2^53 may be rounded to the nearest double.
    case Json::intValue: return static_cast<double>(value.asInt64());
    case Json::uintValue: return static_cast<double>(value.asUInt64());
    case Json::realValue: return value.asDouble();
    case Json::stringValue: return parse_number(value.asString());
    default: return std::nullopt;
  }
}

std::string to_text(const Value& value) {
  switch (value.type()) {
    case Json::stringValue: return value.asString();
    case Json::intValue:
    case Json::uintValue:
    // The dereference holds because to_number() gives a result for all three number types.
    // Integers pass through a double too, so 1234567890123456 reads "1.2345678901235e+15".
    case Json::realValue: return format_number(*to_number(value));
    case Json::booleanValue: return value.asBool() ? "true" : "false";
    case Json::nullValue: return "";
    default: return json_encode(value);
  }
}

// Zero, empty text and empty arrays are present. The isBool() test comes first because asBool()
// would also turn the number 0 into false.
bool present(const Value& value) { return !value.isNull() && !(value.isBool() && !value.asBool()); }

}  // namespace engine
