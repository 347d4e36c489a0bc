// Text-record files and the shared splitters.
#include <gtest/gtest.h>

#include "app/load_save.hpp"
#include "tests/app/utils_fixture.hpp"

using utils_test::Game;
using utils_test::enc;
using utils_test::json;
using Pieces = std::vector<std::string>;

namespace {

// Pins down the record text that app::load_save writes and reads, and the two splitters
// app::string_split and app::my_split. Rows of the case tables become one test instance each and
// are compared as a whole. The record tests either call encode and decode on plain text, or send a
// table through Save and Load in the directories of a Game fixture, from JSON to records to a file
// and back. Loaded tables and expected JSON both pass through enc before they are compared.
struct SplitCase {
  const char* text;
  const char* separator;
  Pieces pieces;
};

class UtilsStringSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(UtilsStringSplit, Pieces) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(app::string_split(c.text, c.separator), c.pieces) << '"' << c.text << "\" at \"" << c.separator << '"';
}

// Only one empty piece at the front is dropped: ",a" gives {"a"}, but ",,a" still gives {"", "a"}.
// An empty rest after the last separator gives no piece, so "~" split at "~" gives nothing at all.
// A separator of several characters must match whole, which leaves "k<=v" in one piece, and an
// empty separator leaves the text uncut.
INSTANTIATE_TEST_SUITE_P(Cases, UtilsStringSplit,
                         testing::Values(SplitCase{"a,b", ",", {"a", "b"}},       //
                                         SplitCase{",a", ",", {"a"}},             // leading empty piece dropped
                                         SplitCase{"a,", ",", {"a"}},             // no empty rest
                                         SplitCase{"a,,b", ",", {"a", "", "b"}},  //
                                         SplitCase{",,a", ",", {"", "a"}},        //
                                         SplitCase{"", ",", {}},                  //
                                         SplitCase{"abc", ",", {"abc"}},          //
                                         SplitCase{"~", "~", {}},                 //
                                         SplitCase{"k<=>v<=>w", "<=>", {"k", "v", "w"}},
                                         SplitCase{"k<=v", "<=>", {"k<=v"}},
                                         SplitCase{"1.2.3", ".", {"1", "2", "3"}},  // taken literally
                                         SplitCase{"a", "", {"a"}}));

TEST(UtilsStringSplit, SeparatorDefaultsToASpace) { EXPECT_EQ(app::string_split("x y  z"), (Pieces{"x", "y", "", "z"})); }

// Unlike string_split, my_split keeps the empty pieces at both ends, and even an empty text gives
// one empty piece.
TEST(UtilsMySplit, KeepsEveryEmptyPieceAndAppends) {
  EXPECT_EQ(app::my_split("a;b;", ";"), (Pieces{"a", "b", ""}));
  EXPECT_EQ(app::my_split(";a", ";"), (Pieces{"", "a"}));
  EXPECT_EQ(app::my_split("", ";"), (Pieces{""}));
  // The separator is two characters, a backslash and an n, not a line break.
  EXPECT_EQ(app::my_split("one\\ntwo", "\\n"), (Pieces{"one", "two"}));
  // The third argument is the list to start from; new pieces go behind those it already holds.
  EXPECT_EQ(app::my_split("b;c", ";", {"a"}), (Pieces{"a", "b", "c"}));
}

TEST(UtilsRecords, FileFormat) {
  // Records come out in key order, not in the order the JSON names them.
  EXPECT_EQ(app::load_save::encode(json(R"({"version":3,"is_first_run":1})")), "is_first_run<=>1~version<=>3~");
  // A list is written as tables numbered from 1, so the fields of its second element carry the
  // prefix "2:".
  EXPECT_EQ(app::load_save::encode(json(R"([{"app_id":"first"},{"app_id":"second"}])")),
            "1:app_id<=>first~2:app_id<=>second~");
  EXPECT_EQ(app::load_save::encode(json(R"({"t":1700000000,"f":0.1,"b":false})")),
            "b<=>false~f<=>0.1~t<=>1700000000~");
}

TEST(UtilsRecords, RoundTripThroughTheDocuments) {
  Game g;
  // Records hold no types: the text "1.10" comes back as the number 1.1, because decode reads
  // number-like text as a number. The colons in the addresses stand after "<=>" and so do not
  // split a key.
  const engine::Value table = json(R"({
    "version": 3, "ratio": "1.10", "flag": true, "off": false, "empty": "", "name": "Tressimo",
    "url": "https://example.com:8080/a?b=c", "when": 1700000000,
    "prefs": {"link": "http://x.example:81/", "count": 2},
    "games": [{"app_id": "a", "rank": 1}, {"app_id": "b"}]
  })");
  app::load_save::Save(*g.app, table, "round.data");
  const auto loaded = app::load_save::Load(*g.app, "round.data");
  ASSERT_TRUE(loaded);
  // The empty text gives no entry; the list of tables is below the first level and is not kept.
  EXPECT_EQ(enc(loaded), enc(R"({
    "version": 3, "ratio": 1.1, "flag": true, "off": false, "name": "Tressimo",
    "url": "https://example.com:8080/a?b=c", "when": 1700000000,
    "prefs": {"link": "http://x.example:81/", "count": 2}
  })"));
}

TEST(UtilsRecords, ListOfTablesComesBackAsAList) {
  Game g;
  app::load_save::Save(*g.app, json(R"([{"app_id":"a","rank":1},{"app_id":"b"}])"), "crossPromo.data");
  EXPECT_EQ(enc(app::load_save::Load(*g.app, "crossPromo.data")), enc(R"([{"app_id":"a","rank":1},{"app_id":"b"}])"));
}

struct DecodeCase {
  const char* name;
  const char* text;
  const char* table;  // JSON
};

class UtilsRecordDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(UtilsRecordDecode, Reads) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(enc(app::load_save::decode(c.text)), enc(c.table)) << c.text;
}

// Only the first colon before "<=>" nests, so "p:q:r" is the subkey "q:r" of "p". When a flat and
// a nested record share a key, the later one replaces the earlier. Keys that count 1, 2 and so on
// without a gap make a list, in number order and with "01" read as 1; with 1 and 3 alone they stay
// text keys. "0x10" reads as 16 and " 5 " as 5, while "5x" stays text.
INSTANTIATE_TEST_SUITE_P(
    Texts, UtilsRecordDecode,
    testing::Values(DecodeCase{"only_tilde", "~", "{}"},                                              //
                    DecodeCase{"empty", "", "{}"},                                                    //
                    DecodeCase{"no_arrow", "junk~k<=>v~", R"({"k":"v"})"},                           //
                    DecodeCase{"no_final_tilde", "k<=>v", R"({"k":"v"})"},                           //
                    DecodeCase{"empty_value", "k<=>~s:t<=>~", "{}"},                                 //
                    DecodeCase{"later_wins", "a<=>1~a<=>2~", R"({"a":2})"},                          //
                    DecodeCase{"nested_after_flat", "a<=>1~a:b<=>2~", R"({"a":{"b":2}})"},           //
                    DecodeCase{"flat_after_nested", "a:b<=>2~a<=>1~", R"({"a":1})"},                 //
                    DecodeCase{"colon_in_subkey", "p:q:r<=>v~", R"({"p":{"q:r":"v"}})"},             //
                    DecodeCase{"colon_in_value", "u<=>http://h:1/~n:u<=>a:b~", R"({"n":{"u":"a:b"},"u":"http://h:1/"})"},
                    DecodeCase{"values", "t<=>true~f<=>false~h<=>0x10~s<=> 5 ~x<=>5x~",
                               R"({"f":false,"h":16,"s":5,"t":true,"x":"5x"})"},
                    DecodeCase{"numbered_keys", "2<=>y~01<=>x~", R"(["x","y"])"},
                    DecodeCase{"gap_in_numbers", "1<=>x~3<=>y~", R"({"1":"x","3":"y"})"},
                    DecodeCase{"numbered_subkeys", "k:1<=>a~k:2<=>b~", R"({"k":["a","b"]})"}),
    [](const testing::TestParamInfo<DecodeCase>& test_case) { return test_case.param.name; });

TEST(UtilsRecords, SavingLeavesOutWhatCouldSplitOrInjectRecords) {
  // A colon is refused in a first-level key, since "k:y" would read back as a nested record, but
  // allowed in "sub:key", since decode splits at the first colon only. "deep" is dropped because
  // records reach just one level down.
  const engine::Value table = json(R"({
    "ok": "fine", "tilde": "a~b", "arrow": "a<=>b", "k~": "x", "k<=>": "x", "k:y": "x",
    "nest": {"fine": "y", "bad": "p~q", "b~ad": "q", "deep": {"x": 1}, "sub:key": "z"}
  })");
  const std::string text = app::load_save::encode(table);
  EXPECT_EQ(text, "nest:fine<=>y~nest:sub:key<=>z~ok<=>fine~");
  EXPECT_EQ(enc(app::load_save::decode(text)), enc(R"({"ok":"fine","nest":{"fine":"y","sub:key":"z"}})"));
}

TEST(UtilsRecords, MissingFileIsNoData) {
  Game g;
  EXPECT_FALSE(app::load_save::Load(*g.app, "nothing.data"));
  EXPECT_TRUE(g.logged("No data to load yet."));
}

TEST(UtilsRecords, LoadsFromTheNamedDirectory) {
  Game g;
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // Load reads it.
  std::ofstream(g.resources.path() / "shipped.data") << "1:app_id<=>x~";
  EXPECT_EQ(enc(app::load_save::Load(*g.app, "shipped.data", engine::Dir::Resource)), enc(R"([{"app_id":"x"}])"));
  EXPECT_FALSE(app::load_save::Load(*g.app, "shipped.data"));
}

}  // namespace
