// The older cross-promotion slider in the menu: the shipped games after ten seconds without network,
// the list and icons from the stand-in, taps and flings with their momentum, and saving server values
// as text records.
#include "tests/promo/promo_fixture.hpp"

#include <cmath>

#include "app/load_save.hpp"

namespace promo_test {
namespace {

using SliderTest = PromoTest;

// Gives the centre of the object's bounds in content units, where touches are sent. Taking it from
// contentBounds and not from x and y keeps it right when a parent group is moved or scaled.
engine::Point middle(const engine::ObjectPtr& o) {
  const engine::Bounds b = o->contentBounds();
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

TEST_F(SliderTest, WithoutNetworkTheShippedGamesComeAfterTenSeconds) {
  Harness& h = start("amazon", false);
  // The two steps straddle the ten seconds: 9800 ms is still too early, and 9800 + 400 = 10200 ms
  // is late enough for the shipped list.
  h.advance(9800);
  EXPECT_TRUE(slider().icons().empty());
  EXPECT_TRUE(slider().loading_dots());
  h.advance(400);
  const auto& icons = slider().icons();
  ASSERT_EQ(icons.size(), 4u);
  EXPECT_FALSE(slider().loading_dots());
  EXPECT_EQ(icons[0].image->image(), "cross/bubble_bakery.png");
  EXPECT_EQ(icons[3].image->image(), "cross/tiny_tugboats.png");

  // The row: the first icon at x 29, each icon shrinking with its distance from the centre.
  const double s0 = 1 - std::abs(160 - 29.0) / 500;
  // With the first icon 131 units from the centre at 160, s0 is 1 - 131 / 500 = 0.738, applied to
  // both axes so the picture keeps its proportions.
  EXPECT_NEAR(icons[0].image->x, 29, 1e-9);
  EXPECT_NEAR(icons[0].image->xScale, s0, 1e-9);
  EXPECT_NEAR(icons[0].image->yScale, s0, 1e-9);
  const double s1 = icons[1].image->xScale;
  // Neighbours are spaced by their scaled half widths plus a gap of 10: 29 + 29.25 * 0.738 + 10
  // gives 60.59, and 29.25 * s1 is added for the second icon's own half. s1 is read back from the
  // icon, so this checks spacing and not the second scale.
  EXPECT_NEAR(icons[1].image->x, 29 + 58.5 / 2 * s0 + 10 + 58.5 / 2 * s1, 1e-9);
  EXPECT_NEAR(slider().group()->localToContent(0, 0).y, 453, 1e-9) << "the layer at calcYBottom(453)";
  auto caption = h.find("crosspromo_txt");
  ASSERT_TRUE(caption);
  EXPECT_NEAR(middle(caption).y, 480 - 97, 1e-9) << "97 above the strip background's bottom anchor";
}

// The first start has an empty documents folder and fills it; the second start on the same folder
// must live from those files alone.
TEST_F(SliderTest, FetchesTheListAndEveryIconThenShowsTheCacheWithoutAsking) {
  testing_support::TempDir docs;
  Harness& h = start("amazon", true, docs.path());
  h.advance(300);
  EXPECT_EQ(requests("/cooking_games/list.php").size(), 1u);
  EXPECT_EQ(requests("/cooking_games/list.php")[0].value("version"), "0");
  for (const char* icon : {"cookie_castle", "pony_picnic", "harbour_hop"})
    EXPECT_TRUE(has_document(std::string(icon) + "-hd.png")) << icon << ": all at once";
  h.advance(300);  // the poll finds them
  ASSERT_EQ(slider().icons().size(), 3u);
  // The file on disk carries the -hd suffix, while the image is addressed by its plain name.
  EXPECT_EQ(slider().icons()[0].image->image(), "cookie_castle.png");
  const auto cached = app::load_save::Load(h.app(), "crossPromo.data");
  ASSERT_TRUE(cached && cached->isArray());
  EXPECT_EQ((*cached)[1]["app_name"].asString(), "Pony Picnic");
  EXPECT_EQ(app::load_save::Load(h.app(), "crossPromoVersion.data").value()["version"].asInt(), 2);

  // h belongs to the first start, so from here the test goes through game. The server's request
  // log runs on across both starts, which is why a count of one still proves that the second start
  // asked nothing.
  start("amazon", true, docs.path());
  EXPECT_EQ(slider().icons().size(), 3u) << "a fresh cache with every icon shows at once";
  game->advance(300);
  EXPECT_EQ(requests("/cooking_games/list.php").size(), 1u);
}

TEST_F(SliderTest, AnEmptyAnswerUpdatesOnlyTheVersion) {
  testing_support::TempDir docs;
  start("amazon", true, docs.path());
  game->advance(600);
  // The raw text is kept so that the later comparison would catch even a rewrite with equal
  // content.
  const std::string list = read_file(docs.path() / "crossPromo.data");
  // The test clock starts at 1800000000, so this stamp is 1000000 s old, beyond the 604800 s of a
  // week.
  write_file(docs.path() / "crossPromoVersion.data", "version<=>2~last_update<=>1799000000~");  // 11 days old
  server.set_fault("/cooking_games/list.php", body(R"({"version": 9, "games": []})"));
  start("amazon", true, docs.path());
  game->advance(300);
  // One request comes from the first start and one from this refresh.
  EXPECT_EQ(requests("/cooking_games/list.php").size(), 2u) << "a week-old cache is refreshed";
  EXPECT_EQ(read_file(docs.path() / "crossPromo.data"), list);
  EXPECT_EQ(app::load_save::Load(game->app(), "crossPromoVersion.data").value()["version"].asInt(), 9);
}

struct ReleaseCase {
  const char* name;
  // Horizontal distance between press and release. With 9 still a tap and -12 no longer one, the
  // cases bracket the limit from both sides.
  double dx;       // from the touch start, at the icon's middle height
  bool outside;    // released just below the icon
  bool tap;
};

class SliderRelease : public PromoTest, public testing::WithParamInterface<ReleaseCase> {};

// Two conditions make a tap: a short way and a release inside the icon. The -12 case still ends on
// the icon, whose half width is above 21 units, so distance alone refuses it; the 5 case is short
// enough and fails through its height alone. A release that is no tap becomes a fling and must
// leave some velocity.
TEST_P(SliderRelease, ATapIsAShortReleaseOnTheIcon) {
  const ReleaseCase& k = GetParam();
  Harness& h = start("amazon", false);
  h.advance(10200);
  ASSERT_EQ(slider().icons().size(), 4u);
  const auto icon = slider().icons()[1].image;
  const engine::Bounds b = icon->contentBounds();
  const engine::Point at = middle(icon);
  h.down(at.x, at.y);
  h.up(at.x + k.dx, k.outside ? b.yMax + 3 : at.y);
  h.frames(2);
  if (k.tap) {
    ASSERT_EQ(opened().size(), 1u);
    // The second shipped game is the one under the finger, and its link is the one for the amazon
    // target.
    EXPECT_EQ(opened()[0], "https://games.pimvel.example/store/amazon?id=com.pimvel.puppyparade");
    EXPECT_EQ(slider().velocity(), 0);
  } else {
    EXPECT_TRUE(opened().empty());
    EXPECT_NE(slider().velocity(), 0);
  }
}

// The name field becomes the test's suffix, so it may hold just letters, digits and underscores
// and must be unique within the list.
INSTANTIATE_TEST_SUITE_P(Releases, SliderRelease,
                         testing::Values(ReleaseCase{"still", 0, false, true}, ReleaseCase{"short", 9, false, true},
                                         ReleaseCase{"short_outside", 5, true, false},
                                         ReleaseCase{"long", -12, false, false}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(SliderTest, EachFlingsFirstFrameCountsAsOneFrame) {
  Harness& h = start("amazon", false);
  h.advance(10200);
  ASSERT_EQ(slider().icons().size(), 4u);
  // The second round matters: a frame time left over from the first fling would make the new
  // fling's first step cover the whole pause between them.
  for (int fling = 0; fling < 2; ++fling) {
    const auto icon = slider().icons()[1].image;
    const engine::Point at = middle(icon);
    h.down(at.x, at.y);
    h.advance(500);
    const double before = icon->x;
    h.up(at.x - 12, at.y);  // slow: about 0.024 units per ms
    ASSERT_TRUE(slider().moving()) << fling;
    // By the time h.up returns, one frame has moved the row and damped the speed by 0.9, so
    // dividing restores the speed that frame used. At about -0.024 the icon moves 30 * -0.024 =
    // -0.72 and about -0.0216 is left.
    const double first = slider().velocity() / 0.9;
    EXPECT_NEAR(icon->x - before, 30 * first, 1e-9) << "fling " << fling;
    h.advance(5000);
    EXPECT_FALSE(slider().moving()) << "the momentum dies away";
  }
}

TEST_F(SliderTest, DraggingAnEndPastTheCentrePinsIt) {
  Harness& h = start("amazon", false);
  h.advance(10200);
  const auto first = slider().icons().front().image;
  const engine::Point at = middle(first);
  // The first icon rests at 29, so a pull of 200 would carry it to 229; it has to stop at 160.
  h.drag({at, {at.x + 100, at.y}, {at.x + 200, at.y}});
  EXPECT_NEAR(first->localToContent(0, 0).x, 160, 1e-9);
  const auto last = slider().icons().back().image;
  // Measured after the first drag, because that drag moved the whole row.
  const engine::Point end = middle(last);
  h.drag({end, {end.x - 200, end.y}, {end.x - 400, end.y}});
  EXPECT_NEAR(last->localToContent(0, 0).x, 160, 1e-9);
}

TEST_F(SliderTest, OneIconRestsOnTheCentreAndAnInstantReleaseHasNoSpeed) {
  testing_support::TempDir docs;
  // Each text record is a path, the sign <=> and a value ended by a tilde; the leading 1 is the
  // game's place in the list. With the stamp below equal to the clock's start, this cache counts
  // as fresh.
  write_file(docs.path() / "crossPromo.data",
             "1:app_id<=>solo~1:app_name<=>Solo~1:url_icon<=>games.pimvel.example/icons/solo.png~"
             "1:url_icon_hd<=>games.pimvel.example/icons/solo-hd.png~1:url_store<=>games.pimvel.example/s?id=solo~");
  write_file(docs.path() / "crossPromoVersion.data", "version<=>1~last_update<=>1800000000~");
  // A fresh cache is shown at once if its icons are present, so a real picture is stored under the
  // file name from url_icon_hd.
  fs::copy_file(fs::path(MAKER_SERVER_FIXTURES) / "static/new_icons/pony_picnic-hd.png", docs.path() / "solo-hd.png");
  Harness& h = start("amazon", false, docs.path());
  ASSERT_EQ(slider().icons().size(), 1u);
  h.advance(400);  // the menu's fade-in
  const auto icon = slider().icons()[0].image;
  const engine::Point at = middle(icon);
  // A lone icon is both the first and the last, so the pins at both ends hold it on the centre and
  // the drag leaves no momentum.
  h.drag({at, {at.x - 30, at.y}, {at.x - 60, at.y}});
  h.frames(3);
  EXPECT_FALSE(slider().moving());
  EXPECT_EQ(slider().velocity(), 0);
  EXPECT_NEAR(icon->localToContent(0, 0).x, 160, 1e-9);

  // Press and release in one frame: no time passed, so no speed (and no division by zero).
  const engine::Point now = middle(icon);
  // Both touches are queued before the next frame runs, so 40 units are covered in 0 ms.
  h.rt().input().queue_touch(engine::TouchPhase::Began, now.x, now.y);
  h.rt().input().queue_touch(engine::TouchPhase::Ended, now.x + 40, now.y);
  h.frames(2);
  EXPECT_EQ(slider().velocity(), 0);
  // A speed of infinity or NaN would spread into the position and stay there, so the position is
  // checked as well.
  EXPECT_TRUE(std::isfinite(icon->x));
}

TEST_F(SliderTest, ServerValuesThatBreakTextRecordsAreLeftOut) {
  // The values carry the signs that structure a text record: the tilde ends one, <=> splits key
  // from value, and a colon separates the parts of a key. A nested object has no place as a plain
  // value either.
  engine::Value odd = entry("pony_picnic");
  odd["app_name"] = "Pony~Picnic";
  odd["url_store"] = "x<=>y";
  odd["extra"] = json(R"({"nested": 1})");
  odd["a:b"] = "key with a colon";
  engine::Value own = entry("own", "session");
  own["url_icon_hd"] = "games.pimvel.example/icons/session.dat";
  server.set_fault("/cooking_games/list.php", body(list_answer({odd, own, entry("cookie_castle")})));
  Harness& h = start("amazon");
  // Read before the list arrives, so the comparison below covers the whole handling of the answer.
  const std::string session = read_file(h.documents() / "session.dat");
  h.advance(1000);
  const auto cached = app::load_save::Load(h.app(), "crossPromo.data");
  ASSERT_TRUE(cached && cached->isArray());
  // Bad fields are dropped one by one; the entries that held them stay, so the list keeps its
  // three games.
  ASSERT_EQ(cached->size(), 3u);
  const engine::Value& first = (*cached)[0];
  EXPECT_EQ(first["app_id"].asString(), "pony_picnic");
  for (const char* gone : {"app_name", "url_store", "extra", "a:b"}) EXPECT_FALSE(first.isMember(gone)) << gone;
  EXPECT_EQ(read_file(h.documents() / "session.dat"), session) << "no icon is saved over the app's files";
  // The refusal comes before the download: no request path mentions the name at all.
  for (auto& r : server.requests()) EXPECT_EQ(r.path.find("session"), std::string::npos) << r.path;
}

}  // namespace
}  // namespace promo_test
