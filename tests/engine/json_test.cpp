/*
 * Pins what the JSON layer accepts, writes and gives back. Decoding yields an optional that is
 * empty on bad input, so the tests assert it is filled before they read from it. The encoding
 * tests pass their output back through json_decode, which checks the two directions against one
 * another. The remaining groups cover the step between numbers and plain text: a short form for
 * output, and a strict parser that refuses anything left over.
 */
#include "engine/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace {

using engine::json_decode;
using engine::json_encode;
using engine::Value;

// The innermost array is empty, so the nesting level equals depth exactly: 2 gives "[[]]".
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonDecode, BadInputGivesNoValue) {
  // "[1] x" and "{} {}" begin with a complete document; text after it refuses the whole input.
  for (const char* text : {"", "   ", "{", "[1,2", "{\"a\":}", "nul", "[1] x", "{} {}", "{'a':1}", "[1,,]",
                           "{\"a\" 1}", "\"unterminated", "[01x]", "NaN"})
    EXPECT_FALSE(json_decode(text).has_value()) << text;
}

TEST(JsonDecode, NestingStopsAtSixtyFourLevelsWithoutThrowing) {
  EXPECT_TRUE(json_decode(nested_arrays(64)).has_value());
  EXPECT_FALSE(json_decode(nested_arrays(65)).has_value());
  // Far past the limit, where a parser recursing once per level could exhaust the stack; the
  // answer must still be an empty optional.
  EXPECT_FALSE(json_decode(nested_arrays(100000)).has_value());
  std::string objects;
  // 65 objects around the number 1: the limit counts objects as it counts arrays.
  for (int i = 0; i < 65; ++i) objects += "{\"a\":";
  objects += "1" + std::string(65, '}');
  EXPECT_FALSE(json_decode(objects).has_value());
}

TEST(JsonDecode, AcceptsOneTrailingComma) {
  const auto providers = json_decode(R"({"play": {"a": 1, "b": [1, 2, ], }, })");
  ASSERT_TRUE(providers.has_value());
  // The literal has trailing commas at three depths. The size of 2 below shows that such a comma
  // adds no null element.
  EXPECT_EQ((*providers)["play"]["a"].asInt(), 1);
  EXPECT_EQ((*providers)["play"]["b"].size(), 2u);
}

TEST(JsonDecode, NumbersNumericTextBooleansAndNullStayApart) {
  const auto v = json_decode(R"({"mid": "0", "n": 0, "fpe": "1", "f": 1.5, "off": false, "none": null})");
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE((*v)["mid"].isString());
  EXPECT_TRUE((*v)["n"].isNumeric());
  EXPECT_FALSE((*v)["n"].isString());
  // Numeric text converts just as a number does, but false and null give nullopt, not 0.
  EXPECT_EQ(engine::to_number((*v)["mid"]), 0.0);
  EXPECT_EQ(engine::to_number((*v)["fpe"]), 1.0);
  EXPECT_EQ(engine::to_number((*v)["f"]), 1.5);
  EXPECT_EQ(engine::to_number((*v)["off"]), std::nullopt);
  EXPECT_EQ(engine::to_number((*v)["none"]), std::nullopt);
  EXPECT_TRUE(engine::present((*v)["mid"]));
  EXPECT_TRUE(engine::present((*v)["n"]));  // 0 is present; only false and null are not
  EXPECT_FALSE(engine::present((*v)["off"]));
  EXPECT_FALSE(engine::present((*v)["none"]));
  EXPECT_FALSE(engine::present((*v)["absent"]));
  // The escaped "\n" of a text stays the two characters once decoded twice over.
  const auto text = json_decode(R"({"t": "a\\nb"})");
  // The raw literal holds two backslashes, which JSON reads as one, leaving four characters.
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ((*text)["t"].asString(), "a\\nb");
}

TEST(JsonEncode, CompactWithWholeNumbersAsIntegers) {
  Value v(Json::objectValue);
  v["first_run"] = 1700000000.0;
  v["pr"] = 3.0;
  v["half"] = 0.5;
  v["neg"] = -2.0;
  v["big"] = 1e20;  // past 64-bit integers: stays a real
  v["list"].append(1.0);
  v["list"].append(Value(Json::objectValue))["deep"] = 360.0;
  v["text"] = "360";
  v["flag"] = true;
  const std::string text = json_encode(v);
  EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
  // Pieces are looked up one by one, so member order is free. The comma after 3 rules out "3.0"
  // and relies on another member following "pr".
  for (const char* piece : {"\"first_run\":1700000000", "\"pr\":3,", "\"half\":0.5", "\"neg\":-2",
                            "\"list\":[1,{\"deep\":360}]", "\"text\":\"360\"", "\"flag\":true", "\"big\":1e+20"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << " in " << text;
  const auto back = json_decode(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ((*back)["first_run"].asInt64(), 1700000000);
  EXPECT_TRUE((*back)["text"].isString());
}

// Saved state holds names and texts from servers as they arrived, valid UTF-8 or not: written and read
// back, each comes out byte for byte, and two names never become one.
TEST(JsonEncode, TextsAndNamesComeBackByteForByte) {
  // Literals are split because a hex escape swallows following hex digits, such as the c of "coi".
  // The third and fourth names differ in one invalid byte, so substituting a replacement character
  // would merge them.
  const std::string names[] = {"plain", "caf\xc3\xa9", "\xbe\xbe" "coi\xff", "\xbe\xfe" "coi\xff", "\xf1" "7999",
                               std::string("nul\0inside", 10), "\xed\xa0\x80"};
  Value v(Json::objectValue);
  for (const std::string& name : names) v[name] = name;
  const auto back = json_decode(json_encode(v));
  ASSERT_TRUE(back.has_value());
  // Reading through a const reference matters: the non-const operator[] would insert a missing
  // name.
  const Value& read = *back;
  EXPECT_EQ(read.size(), std::size(names));
  for (const std::string& name : names) EXPECT_EQ(read[name].asString(), name) << engine::excerpt(name);
}

TEST(FormatNumber, UsesTheShortFourteenDigitForm) {
  EXPECT_EQ(engine::format_number(360), "360");
  EXPECT_EQ(engine::format_number(0.1), "0.1");
  // Fourteen significant digits; 1e15 needs sixteen, hence its exponent.
  EXPECT_EQ(engine::format_number(1.0 / 3), "0.33333333333333");
  EXPECT_EQ(engine::format_number(-2.5), "-2.5");
  EXPECT_EQ(engine::format_number(1e15), "1e+15");
  EXPECT_EQ(engine::to_text(Value(360.0)), "360");
  EXPECT_EQ(engine::to_text(Value(42)), "42");
  EXPECT_EQ(engine::to_text(Value("text")), "text");
  EXPECT_EQ(engine::to_text(Value(false)), "false");
  EXPECT_EQ(engine::to_text(Value()), "");
}

TEST(ParseNumber, AcceptsWhatAScriptAcceptsAndNothingElse) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    // Empty means the text is refused.
    std::optional<double> want;
  };
  const Case cases[] = {
      {"0", 0},           {"42", 42},       {"  7 ", 7},        {"\t-3\n", -3},   {"+3", 3},
      {"1.5", 1.5},       {".5", 0.5},      {"5.", 5},          {"1e3", 1000},    {"1E-2", 0.01},
      {"-2.5e+2", -250},  {"0x10", 16},     {"0XfF", 255},      {"-0x10", -16},   {"1e400", inf},
      {"1e-400", 0},      {"", {}},         {"  ", {}},         {"-", {}},        {".", {}},
      {"1e", {}},         {"1e+", {}},      {"e5", {}},         {"0x", {}},       {"0x1g", {}},
      {"1.2.3", {}},      {"12abc", {}},    {"1 2", {}},        {"inf", {}},      {"nan", {}},
      {"--1", {}},        {"0x1p4", {}},    {"1,5", {}},
  };
  // Out-of-range values still parse, 1e400 to infinity and 1e-400 to 0, while the words inf and
  // nan and the hex exponent 0x1p4, which strtod takes, are refused.
  for (const auto& c : cases) EXPECT_EQ(engine::parse_number(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
