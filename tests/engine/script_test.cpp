/*
 * Runs short text scripts against a headless runtime and checks what comes out at the other end:
 * touches on a scene, keys, system events, alerts, the clock and the dumped tree. The fixture
 * registers a scene with one touchable pad and shares its own vector with it, so a test reads a
 * script's effect from that vector and its verdict from the returned result. Script time is
 * runtime time: commands such as wait and drag move the frames forward themselves, so no test
 * steps the runtime by hand. A result carries ok, quit, the line number and the error text.
 */
#include "engine/script.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/runtime.hpp"
#include "engine/scenes.hpp"
#include "engine/system.hpp"
#include "headless.hpp"

namespace {

using engine::Phase;
using engine::run_script;

// A tiny scene: one named pad that records the touches it gets, in content units.
class PadScene : public engine::Scene {
 public:
  // The scene keeps only a reference, so the vector has to outlive every touch that can still
  // reach the pad.
  explicit PadScene(std::vector<std::string>& log) : log_(log) {}
  void create() override {
    auto pad = engine::Rect::make(100, 100);
    pad->name = "pad";
    // With the position at its centre, the 100 by 100 pad covers 110 to 210 across and 190 to 290
    // down. Touches outside that box, such as a tap at 1,2, leave no entry in the log.
    pad->x = 160;
    pad->y = 240;
    pad->addTouchListener([this](engine::TouchEvent& e) {
      log_.push_back(std::string(engine::phase_name(e.phase)) + " " + engine::format_number(e.x) + "," +
                     engine::format_number(e.y));
      // True marks the touch as handled by the pad.
      return true;
    });
    view->insert(pad);
  }

 private:
  std::vector<std::string>& log_;
};

struct ScriptTest : ::testing::Test {
  engine_test::Headless rt;
  std::vector<std::string> touches;
  ScriptTest() {
    // The factory runs when the scene is needed, not here, and hands the scene the fixture's own
    // vector. The name has to be registered before goto_scene can ask for it.
    rt->scenes().register_scene("menu", [this] { return std::make_unique<PadScene>(touches); });
    rt->scenes().goto_scene("menu", engine::SceneEffect::None, 0);
  }
};

TEST_F(ScriptTest, TapIsADownAndAnUpOneFrameApart) {
  const auto before = rt->frame_count();
  const auto result = run_script(*rt, "# a comment\n\ntap 150 250\n");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(touches, (std::vector<std::string>{"began 150,250", "ended 150,250"}));
  // Two frames for the whole tap: the up is not sent in the same frame as the down.
  EXPECT_EQ(rt->frame_count() - before, 2u);
}

TEST_F(ScriptTest, DragMovesEverySixtiethOfASecondAlongTheLine) {
  // The line is 60 units long and six frames cut it into steps of 10, hence 130, 140 and so on.
  // The whole path lies within the pad.
  const auto result = run_script(*rt, "drag 120 240 180 240 100");
  ASSERT_TRUE(result.ok) << result.error;
  // 100 ms is six frames: six moves, the last one at the end point.
  EXPECT_EQ(touches, (std::vector<std::string>{"began 120,240", "moved 130,240", "moved 140,240", "moved 150,240",
                                               "moved 160,240", "moved 170,240", "moved 180,240", "ended 180,240"}));
}

TEST_F(ScriptTest, WaitAdvancesTheClockAndQuitStops) {
  const double start = rt->now_ms();
  const auto result = run_script(*rt, "wait 1000\nquit\ntap 160 240\n");
  ASSERT_TRUE(result.ok) << result.error;
  // Quitting counts as success: ok stays true and quit tells the two endings apart.
  EXPECT_TRUE(result.quit);
  EXPECT_TRUE(rt->quitting());
  // Time moves in whole frames, so the wait may be off by up to one frame, about 16.7 ms.
  EXPECT_NEAR(rt->now_ms() - start, 1000, 1000.0 / 60);
  EXPECT_TRUE(touches.empty());  // nothing after quit runs
}

TEST_F(ScriptTest, SuspendAndResumeSendTheirSystemEventsOnce) {
  std::vector<std::string> events;
  rt->input().addSystemListener([&](const std::string& type) { events.push_back(type); });
  // Each command is given twice; the second suspend and the second resume change nothing and so
  // must send no event. The wait between them shows that a suspended runtime still works through
  // the script.
  const auto result = run_script(*rt, "suspend\nsuspend\nwait 100\nresume\nresume\n");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(events, (std::vector<std::string>{"applicationSuspend", "applicationResume"}));
}

TEST_F(ScriptTest, AnswerReachesTheNewestOpenAlertAndKeysAreDelivered) {
  std::vector<int> answers;
  rt->alerts().show("Confirm", "Leave?", {"No", "Yes"}, [&](int index) { answers.push_back(index); });
  std::vector<std::string> keys;
  rt->input().addKeyListener([&](const engine::KeyEvent& e) {
    keys.push_back(std::string(engine::phase_name(e.phase)) + " " + e.keyName);
    return true;
  });
  // Buttons are counted from 1 here, so 2 is "Yes", and the callback gets that same number.
  const auto result = run_script(*rt, "answer 2\nkey back\n");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(answers, (std::vector<int>{2}));
  // One key command sends both halves of the press.
  EXPECT_EQ(keys, (std::vector<std::string>{"down back", "up back"}));
  EXPECT_TRUE(rt->alerts().open().empty());
}

TEST_F(ScriptTest, BadLinesStopTheScriptWithTheirLineNumber) {
  struct Case {
    const char* script;
    int line;
  };
  const Case cases[] = {
      {"tap 1 2\n\nbogus 3\ntap 4 5", 3},
      {"# only\ntap 1", 2},
      {"tap one 2", 1},
      {"wait 10\ndrag 1 2 3 4", 2},
      {"tap 1 2 3", 1},
      {"answer 1", 1},  // no alert is open
      {"wait -5", 1},
      {"key", 1},
      {"\n\n\n  wait 1e", 4},
      // Numbers beyond their bounds: an hour of waiting at most, coordinates within a million.
      {"wait 1e300", 1},
      {"wait 3600001", 1},
      {"drag 0 0 1 1 1e300", 1},
      {"tap 0 0\ntap 1e7 0", 2},
      {"down 0 -1e300", 1},
      {"answer 1e300", 1},
  };
  // The cases share one runtime, and good lines ahead of a bad one do run. Their taps fall outside
  // the pad.
  for (const auto& c : cases) {
    const auto result = run_script(*rt, c.script);
    EXPECT_FALSE(result.ok) << c.script;
    EXPECT_EQ(result.line, c.line) << c.script;
    EXPECT_FALSE(result.error.empty()) << c.script;
  }
  // Start from an empty log, so that the two entries expected below are the down and the up of the
  // first tap alone.
  touches.clear();
  run_script(*rt, "tap 160 240\nnope\ntap 160 240");
  EXPECT_EQ(touches.size(), 2u);  // the line after the bad one never ran
}

// Key names are the ones keys arrive under; any other stops the script at its line, before it is sent.
TEST_F(ScriptTest, KeyNamesAreTheOnesKeysArriveUnder) {
  struct Case {
    const char* name;
    bool known;
  };
  // The accepted names are "back" and single lower-case letters, matched with their case. "a" and
  // "z" are the ends of the letter range, "{" is the ASCII character right after "z", and the last
  // entry is one letter made of two UTF-8 bytes.
  const Case cases[] = {
      {"back", true}, {"a", true},       {"q", true},      {"z", true},      {"Escape", false}, {"escape", false},
      {"Back", false}, {"BACK", false},  {"Q", false},     {"Backspace", false}, {"1", false},  {"ab", false},
      {"{", false},    {"\xC3\xA4", false},
  };
  std::vector<std::string> keys;
  rt->input().addKeyListener([&](const engine::KeyEvent& e) {
    keys.push_back(e.keyName);
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys.clear();
    const auto result = run_script(*rt, std::string("wait 10\nkey ") + c.name + "\nwait 10\n");
    EXPECT_EQ(result.ok, c.known) << result.error;
    if (c.known) {
      // The name arrives twice, for the down and for the up.
      EXPECT_EQ(keys, (std::vector<std::string>{c.name, c.name}));
    } else {
      EXPECT_EQ(result.line, 2);
      EXPECT_NE(result.error.find("unknown key"), std::string::npos) << result.error;
      EXPECT_TRUE(keys.empty());
    }
  }
}

TEST_F(ScriptTest, DumpDescribesSceneTimeAlertsUrlsAndTheTree) {
  rt->alerts().show("Rate", "Like it?", {"Rate", "Remind me later"}, nullptr);
  rt->system().open_url("https://example.com/page");
  const engine::Value dump = engine::dump_tree(*rt);
  EXPECT_EQ(dump["scene"].asString(), "menu");
  EXPECT_TRUE(dump["time_ms"].isNumeric());
  ASSERT_EQ(dump["alerts"].size(), 1u);
  EXPECT_EQ(dump["alerts"][0]["title"].asString(), "Rate");
  EXPECT_EQ(dump["alerts"][0]["buttons"][1].asString(), "Remind me later");
  EXPECT_EQ(dump["opened_urls"][0].asString(), "https://example.com/page");

  // A reference into dump, so dump has to stay alive until the comparison with the written file at
  // the end.
  const engine::Value& stage = dump["stage"];
  EXPECT_EQ(stage["type"].asString(), "group");
  // stage > scene root > the scene's view > the pad
  const engine::Value& pad = stage["children"][0]["children"][0]["children"][0];
  EXPECT_EQ(pad["type"].asString(), "rect");
  EXPECT_EQ(pad["name"].asString(), "pad");
  EXPECT_EQ(pad["x"].asDouble(), 160);
  ASSERT_EQ(pad["bounds"].size(), 4u);
  // Left edge 160 - 50 = 110; the last of the four numbers is the bottom edge, 240 + 50 = 290.
  EXPECT_EQ(pad["bounds"][0].asDouble(), 110);
  EXPECT_EQ(pad["bounds"][3].asDouble(), 290);
  for (const char* key : {"xScale", "yScale", "rotation", "alpha", "isVisible", "isHitTestable", "anchorX", "anchorY"})
    EXPECT_TRUE(pad.isMember(key)) << key;
  // An object that is not a group has no such key at all, rather than an empty list.
  EXPECT_FALSE(pad.isMember("children"));

  // The script command writes the same document.
  const auto file = rt.dir.path() / "dump.json";
  ASSERT_TRUE(run_script(*rt, "dump " + file.string()).ok);
  std::ifstream in(file);
  // The empty braces make the end-of-stream iterator, so the whole file is read.
  const auto written = engine::json_decode(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ((*written)["stage"], stage);
}

TEST_F(ScriptTest, ScriptFileIsReadAndAMissingOneFails) {
  const auto file = rt.dir.path() / "steps.txt";
  // The temporary stream closes the file at the end of the statement, before the script is read
  // back.
  std::ofstream(file) << "tap 160 240\n";
  EXPECT_TRUE(engine::run_script_file(*rt, file).ok);
  EXPECT_EQ(touches.size(), 2u);
  EXPECT_FALSE(engine::run_script_file(*rt, rt.dir.path() / "missing.txt").ok);
}

// A script file is a small regular file: a folder, a device that never ends, or a file above the
// bound fails before anything runs.
TEST_F(ScriptTest, AScriptFileMustBeASmallRegularFile) {
  const auto folder = rt.dir.path() / "steps.d";
  std::filesystem::create_directory(folder);
  const auto big = rt.dir.path() / "big.txt";
  // The tap comes first and is valid by itself: if a file over the limit were run up to the bound,
  // the touch log would show it.
  std::ofstream(big) << "tap 160 240\n" << std::string(engine::kScriptLimit, '#');
  for (const std::filesystem::path& file : {folder, std::filesystem::path("/dev/zero"), big}) {
    SCOPED_TRACE(file.string());
    const auto result = engine::run_script_file(*rt, file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 0);
    EXPECT_NE(result.error.find(file.string()), std::string::npos) << result.error;
  }
  EXPECT_TRUE(touches.empty());
}

// Errors quote what the script said in at most 40 printable characters, however long or binary.
TEST_F(ScriptTest, ErrorsQuoteAShortPrintableExcerpt) {
  const std::string long_word(50000, 'w');
  struct Case {
    std::string script;
    std::string quoted;
  };
  // 37 letters and three dots make the 40 characters allowed. In the last case each unprintable
  // byte turns into one question mark.
  const Case cases[] = {
      {long_word, "\"" + std::string(37, 'w') + "...\""},
      {"tap " + long_word + " 1", "\"" + std::string(37, 'w') + "...\""},
      {std::string("\x01\xff\x7f") + "junk", "\"???junk\""},
  };
  for (const Case& c : cases) {
    const auto result = run_script(*rt, c.script);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.quoted), std::string::npos) << result.error;
    // The message as a whole stays short too, even for a word of 50000 letters.
    EXPECT_LT(result.error.size(), 100u);
  }
}

TEST_F(ScriptTest, ALeadingByteOrderMarkIsSkipped) {
  // These three bytes are the UTF-8 form of the mark. Left in place they would stick to the first
  // command word.
  const auto result = run_script(*rt, "\xEF\xBB\xBFtap 160 240\n");
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(touches.size(), 2u);
}

}  // namespace
