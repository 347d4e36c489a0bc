// The consent notice in the menu against the stand-in's consent answers: the strip's geometry, the
// pings and the marker, the banner calls, the privacy page behind the gate, and when nothing shows.
#include "tests/promo/promo_fixture.hpp"

#include <cmath>

namespace promo_test {
namespace {

constexpr const char* kConfig = "/get_gdpr_config.php";

// Counts the calls that hide and show the banner, and reaches into the consent module of the
// latest start.
struct NoticeTest : PromoTest {
  int hidden = 0, shown = 0;

  // A game whose banner calls are counted.
  Harness& start_counting(const std::string& target = "play", const fs::path& documents = {}) {
    Harness& h = start(target, true, documents);
    // The counters and hooks are set after start and before time advances, so the counts belong to
    // this game alone and the notice's first call is not missed.
    hidden = shown = 0;
    promo().banner.hide_banner = [this] { ++hidden; };
    promo().banner.show_banner = [this] { ++shown; };
    return h;
  }
  promo::LibGdprNotice* module() { return promo().loaded_gdpr_notice(); }
  // Null both when the module was not loaded and when it has no notice up, so tests can check it
  // at any time.
  promo::ConsentNotice* notice() { return module() ? module()->notice.get() : nullptr; }
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    // The request for the configuration has no action and appears as an empty text; pings appear
    // as "open" or "close".
    for (auto& r : requests(kConfig)) out.push_back(r.value("action"));
    return out;
  }
  // Needs a notice on screen and an existing part, as neither is checked.
  engine::ObjectPtr part(const std::string& name) { return notice()->item(name)->display; }
};

struct GeometryCase {
  const char* name;
  std::string answer;
  double height;
  // Heights of the lines from the strip's middle, with negative values above it.
  std::vector<double> line_ys;
  double top;  // the strip's top edge in content units
};

class NoticeGeometry : public NoticeTest, public testing::WithParamInterface<GeometryCase> {};

TEST_P(NoticeGeometry, StripAndLines) {
  const GeometryCase& k = GetParam();
  server.set_fault(kConfig, body(k.answer));
  Harness& h = start_counting();
  h.advance(200);
  ASSERT_TRUE(notice());
  const engine::Bounds strip = part("bg")->contentBounds();
  EXPECT_NEAR(strip.height(), k.height, 1e-6);
  EXPECT_NEAR(strip.width(), 320, 1e-6);
  EXPECT_NEAR(strip.yMin, k.top, 1e-6);
  EXPECT_NEAR((strip.xMin + strip.xMax) / 2, 160, 1e-6);
  // Line names count from 1, so text_1 belongs to index 0; the lookup after the loop proves that
  // no further line was made.
  for (std::size_t i = 0; i < k.line_ys.size(); ++i) {
    auto line = part("text_" + std::to_string(i + 1));
    EXPECT_NEAR(line->y, k.line_ys[i], 1e-6) << "line " << i + 1;
    // Text may take the strip's 320 units less 30, which is 290.
    EXPECT_LE(line->contentBounds().width(), 320 - 30 + 1e-6);
  }
  EXPECT_EQ(notice()->item("text_" + std::to_string(k.line_ys.size() + 1)), nullptr);
  auto close = part("close_button");
  // The button sits 13 units in from the right and top edges, measured from the strip's middle: x
  // is 147, and a strip 36 high gives y = -18 + 13 = -5.
  EXPECT_NEAR(close->x, 320.0 / 2 - 13, 1e-6);
  EXPECT_NEAR(close->y, -k.height / 2 + 13, 1e-6);
  EXPECT_NEAR(close->contentBounds().width(), 25, 1e-6);
}

// The height is 10 plus 13 for each line: 23, 36, 49. Several lines lie 13 apart around a point
// 1.5 above the middle, as -8 and 5 show, while a single line sits at 0. In the last answer the
// line break is a backslash and an n left as two characters after JSON decoding, and y comes as
// text.
INSTANTIATE_TEST_SUITE_P(
    Answers, NoticeGeometry,
    testing::Values(GeometryCase{"one_line", fixture("gdpr/config_windows.json"), 23, {0}, 10},
                    GeometryCase{"two_lines", fixture("gdpr/config.json"), 36, {-8, 5}, 0},
                    GeometryCase{"three_lines", R"({"t": "a\\nb\\nc", "y": "4"})", 49, {-14.5, -1.5, 11.5}, 4}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The widest line sets one scale for the whole notice: it is shrunk to exactly 290, and the short
// line takes the same factor so that the letters match in size.
TEST_F(NoticeTest, AWideLineScalesEveryLineAlike) {
  server.set_fault(kConfig, body(R"({"t": ")" + std::string(120, 'W') + R"(\\nshort"})"));
  Harness& h = start_counting();
  h.advance(200);
  ASSERT_TRUE(notice());
  auto wide = part("text_1"), narrow = part("text_2");
  EXPECT_NEAR(wide->contentBounds().width(), 290, 1e-6);
  EXPECT_LT(wide->xScale, 1);
  EXPECT_DOUBLE_EQ(narrow->xScale, wide->xScale);
  EXPECT_DOUBLE_EQ(narrow->yScale, wide->xScale);
}

TEST_F(NoticeTest, PingsTheMarkerAndTheBannerAroundTheNoticesLife) {
  Harness& h = start_counting();  // the default answer: two lines, pings on
  h.advance(60);
  ASSERT_TRUE(notice());
  EXPECT_EQ(hidden, 1) << "the banner goes as the notice comes";
  EXPECT_FALSE(has_document("gdpr_notice.json"));
  EXPECT_EQ(actions(), std::vector<std::string>{""});
  // The marker is written when the open ping is answered, not when it is sent: at 120 ms it is
  // missing, at 220 ms it is there.
  h.advance(60);  // the fade-in has ended: the open ping is out, not yet answered
  EXPECT_FALSE(has_document("gdpr_notice.json"));
  h.advance(100);
  EXPECT_EQ(actions(), (std::vector<std::string>{"", "open"}));
  EXPECT_EQ(json(read_file(h.documents() / "gdpr_notice.json")), json(R"({"seen": true})"));

  // Kept in front of whatever comes later.
  h.rt().newRect(&h.rt().stage(), 0, 0, 10, 10);
  h.frames(1);
  EXPECT_EQ(h.rt().stage().children().back(), notice()->group);

  // Leaving the menu closes a notice that is still up: the banner returns once and the close ping
  // goes out.
  leave_menu();
  EXPECT_FALSE(notice());
  EXPECT_FALSE(module()->active());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(actions(), (std::vector<std::string>{"", "open", "close"}));
}

TEST_F(NoticeTest, AFailedOpenPingLeavesTheNoticeUnseen) {
  maker_server::Fault cut;
  cut.close = true;
  server.set_fault(kConfig, body(fixture("gdpr/config.json")));
  Harness& h = start_counting();
  h.advance(60);
  // The fault is swapped while the notice is fading in, after the configuration has arrived and
  // before the open ping is sent, so it hits the ping alone.
  server.set_fault(kConfig, cut);
  h.advance(200);
  ASSERT_TRUE(notice());
  EXPECT_FALSE(has_document("gdpr_notice.json"));
}

// Here the marker is saved although nothing was shown, which spares later starts the question. The
// shared folder carries it to the second start.
TEST_F(NoticeTest, NotInTheUnionSavesTheMarkerAndTheNextStartAsksNothing) {
  testing_support::TempDir docs;
  Harness& h = start_counting("itunes", docs.path());  // the stand-in's "e" answer
  h.advance(300);
  EXPECT_FALSE(notice());
  EXPECT_EQ(hidden, 0);
  EXPECT_TRUE(fs::exists(docs.path() / "gdpr_notice.json"));
  start_counting("itunes", docs.path());
  game->advance(300);
  EXPECT_EQ(requests(kConfig).size(), 1u) << "only the first start asked";
}

TEST_F(NoticeTest, AnswersThatShowAndSaveNothing) {
  maker_server::Fault closed;
  closed.close = true;
  const std::vector<std::pair<const char*, maker_server::Fault>> cases = {
      {"no text", body(R"({"ttc": 0, "n": 1})")},
      {"text of the wrong type", body(R"({"t": ["a"]})")},
      {"undecodable", body("<html>busy</html>")},
      {"transport error", closed},
  };
  // Each round starts a new game with counters at zero, so a failure points to the named answer.
  for (const auto& [name, fault] : cases) {
    server.set_fault(kConfig, fault);
    Harness& h = start_counting();
    h.advance(300);
    EXPECT_FALSE(notice()) << name;
    EXPECT_FALSE(has_document("gdpr_notice.json")) << name;
    EXPECT_EQ(hidden, 0) << name;
  }
}

struct PrivacyCase {
  // Put into the answer unquoted, so a case can also send a number or null.
  const char* pp;  // JSON value
  // A null pointer means that the module's default page is expected in place of the one sent.
  const char* opened;
};

// A page is taken from the answer when it is a text with http or https and no space; the other
// cases lead to the default page, so a tap on the strip still opens something.
TEST_F(NoticeTest, TheStripLeadsThroughTheGateToOnlyAWebPrivacyPage) {
  const std::vector<PrivacyCase> cases = {
      {R"("https://pp.example/p")", "https://pp.example/p"},
      {R"("http://pp.example/p")", "http://pp.example/p"},
      {R"x("javascript:alert(1)")x", nullptr},
      {R"("ftp://pp.example/p")", nullptr},
      {R"("https://pp.example/a b")", nullptr},
      {"5", nullptr},
      {"null", nullptr},
  };
  for (const auto& k : cases) {
    server.set_fault(kConfig, body(std::string(R"({"t": "hello", "pp": )") + k.pp + "}"));
    Harness& h = start_counting();
    h.advance(200);
    ASSERT_TRUE(notice()) << k.pp;
    const std::string expected = k.opened ? k.opened : module()->default_privacy_page();
    h.tap(60, 11);  // on the strip, away from the close button
    ASSERT_TRUE(h.open_alert("Confirm")) << k.pp;
    // The second button of the gate lets the player through; the page opens just after that.
    h.answer(2);
    h.frames(2);
    ASSERT_EQ(opened().size(), 1u) << k.pp;
    EXPECT_EQ(opened()[0], expected) << k.pp;
  }
  EXPECT_EQ(module()->default_privacy_page(), "https://www.pimvel.example/privacy-policy.shtml");
}

TEST_F(NoticeTest, ClosesByItsTimeAndByItsButtonWithoutOpeningTheGate) {
  server.set_fault(kConfig, body(R"({"t": "hello", "ttc": 5000})"));
  Harness& h = start_counting();
  h.advance(60);
  ASSERT_TRUE(notice());
  // The notice closes 5000 ms after it came and then fades for 50 ms: it is still up at 4960 ms
  // and gone by 5110 ms.
  h.advance(4900);
  EXPECT_TRUE(notice());
  h.advance(150);
  EXPECT_FALSE(notice()) << "5 s plus the 50 ms fade-out";
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(module()->active()) << "the module stays until the menu hides";

  server.set_fault(kConfig, body(R"({"t": "hello"})"));
  Harness& h2 = start_counting();
  h2.advance(200);
  ASSERT_TRUE(notice());
  const engine::Bounds close = part("close_button")->contentBounds();
  // The press alone starts the closing, without a release. It sets clicked, so the tap that lands
  // on the fading strip can't open the gate.
  h2.down((close.xMin + close.xMax) / 2, (close.yMin + close.yMax) / 2);
  EXPECT_TRUE(notice()->clicked);
  h2.tap(60, 11);  // during the fade-out
  h2.frames(5);
  EXPECT_FALSE(h2.open_alert("Confirm"));
  EXPECT_FALSE(h2.open_alert("Adult Verification"));
  EXPECT_FALSE(notice());
  EXPECT_EQ(shown, 1);
}

TEST_F(NoticeTest, AnAnswerAfterTheMenuHidShowsNothing) {
  // Set before the start so that the answer is still on its way when the menu is left.
  latency_ms = 1000;
  Harness& h = start_counting();
  leave_menu();
  h.advance(1000);
  // One request in total also means that neither an open nor a close ping was sent for a notice
  // that didn't appear.
  EXPECT_EQ(requests(kConfig).size(), 1u);
  EXPECT_FALSE(notice());
  EXPECT_EQ(hidden, 0);
  EXPECT_FALSE(has_document("gdpr_notice.json"));
  back_to_menu();
  h.advance(300);
  EXPECT_EQ(requests(kConfig).size(), 1u) << "the module starts once per process";
}

}  // namespace
}  // namespace promo_test
