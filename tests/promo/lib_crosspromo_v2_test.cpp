// The newer cross-promotion strip in the menu: shipped games without network, the list and its images
// from the stand-in, the day-old cache, the rotation, hostile entries and failed downloads.
#include "tests/promo/promo_fixture.hpp"

#include "app/settings.hpp"
#include "engine/net.hpp"
#include "promo/crosspromo_entry.hpp"

namespace promo_test {
namespace {

constexpr const char* kList = "/cooking_games/crosspromo.php";

// Gives an empty text when the carousel has no banner item. The unchecked cast relies on the
// banner's display being an ImageRect.
std::string banner_image(promo::Carousel& c) {
  auto* banner = c.item("banner");
  return banner ? std::static_pointer_cast<engine::ImageRect>(banner->display)->image() : "";
}

// Lists the images in carousel order, so comparisons check the order of the games too.
std::vector<std::string> record_images(promo::Carousel& c) {
  std::vector<std::string> out;
  for (auto& r : c.data) out.push_back(r.image);
  return out;
}

// Both buttons must exist, since neither lookup is checked. A carousel of one game has them as
// well and merely hides them.
bool arrows_visible(promo::Carousel& c) {
  return c.item("button_prev")->display->isVisible && c.item("button_next")->display->isVisible;
}

void tap_object(Harness& h, const engine::ObjectPtr& object) {
  const engine::Bounds b = object->contentBounds();
  h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

using V2Test = PromoTest;

// Unlike the older slider, this strip doesn't wait ten seconds without network: the shipped games
// are there within 200 ms.
TEST_F(V2Test, FirstStartWithoutNetworkShowsTheShippedGamesAndRotates) {
  Harness& h = start("play", false);
  EXPECT_TRUE(v2().loading_dots()) << "the dots wait for the list";
  EXPECT_FALSE(v2().carousel());
  h.advance(200);
  promo::Carousel* c = v2().carousel();
  ASSERT_TRUE(c);
  EXPECT_FALSE(v2().loading_dots());
  EXPECT_EQ(record_images(*c), (std::vector<std::string>{"cross_v2/v2_bubble_bakery.png", "cross_v2/v2_puppy_parade.png",
                                                         "cross_v2/v2_rainbow_garden.png", "cross_v2/v2_tiny_tugboats.png"}));
  EXPECT_TRUE(arrows_visible(*c));
  EXPECT_EQ(banner_image(*c), "cross_v2/v2_bubble_bakery.png");
  // The banner sits 50 above the visible bottom, centred; the title above it.
  const engine::Bounds b = c->item("banner")->display->contentBounds();
  EXPECT_NEAR((b.xMin + b.xMax) / 2, 160, 1e-6);
  EXPECT_NEAR((b.yMin + b.yMax) / 2, 430, 1e-6);
  EXPECT_NEAR(b.width(), 255, 1e-6);

  // The carousel was built during the first 200 ms, so after 15000 more its first period has
  // passed and the second has not.
  h.advance(15000);
  EXPECT_EQ(c->current_id, 2) << "the default period is 15 s";
  tap_object(h, c->item("banner")->display);
  ASSERT_FALSE(opened().empty()) << "the gate is off in this build, so the link opens at once";
  EXPECT_EQ(opened().back(), "https://games.pimvel.example/store/play?id=com.pimvel.puppyparade");
  // The event goes to the log under the game's display name, not its id or link.
  EXPECT_NE(read_file(h.documents() / "analytics.log").find(R"("name":"crosspromo_v2","params":{"crosspromo_icon_touched":"Puppy Parade"})"),
            std::string::npos);
}

TEST_F(V2Test, ArrowsStepAndWrapAround) {
  Harness& h = start("play", false);
  h.advance(200);
  promo::Carousel* c = v2().carousel();
  ASSERT_TRUE(c);
  // current_id counts from 1, so with four games a step back from 1 lands on 4 and a step forward
  // from 4 on 1.
  tap_object(h, c->item("button_prev")->display);
  EXPECT_EQ(c->current_id, 4) << "prev on the first shows the last";
  tap_object(h, c->item("button_next")->display);
  EXPECT_EQ(c->current_id, 1) << "next on the last shows the first";
  // Counted from the last tap, 14000 ms is still inside the 15 s period and 14000 + 1500 = 15500
  // ms is past it.
  h.advance(14000);
  EXPECT_EQ(c->current_id, 1) << "a step restarts the rotation's full period";
  h.advance(1500);
  EXPECT_EQ(c->current_id, 2);
}

TEST_F(V2Test, FetchesTheListThenOneImageASecond) {
  Harness& h = start("play");
  h.advance(100);
  const auto asked = requests(kList);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].value("store"), "play");
  EXPECT_EQ(asked[0].value("app"), "tressimo");
  // Without a saved version file the request carries version 0; the answer's own number, 3, is
  // then written to disk.
  EXPECT_EQ(asked[0].value("version"), "0");
  const engine::Value version = json(read_file(h.documents() / "crosspromo_version.json"));
  EXPECT_EQ(version["version"].asInt(), 3);
  EXPECT_EQ(version["rotate_time"].asInt(), 20);
  EXPECT_EQ(v2().rotation_period(), 20);

  // The first image arrives: a carousel of one game, no arrows, no rotation.
  h.advance(100);
  promo::Carousel* c = v2().carousel();
  ASSERT_TRUE(c);
  // The record holds the plain name, while the file on disk has the -hd suffix.
  EXPECT_EQ(record_images(*c), std::vector<std::string>{"v2_cookie_castle.png"});
  EXPECT_FALSE(arrows_visible(*c));
  // The rotation timer exists just when there is something to rotate to; it appears below together
  // with the second record.
  EXPECT_FALSE(c->timers.contains("reload"));
  EXPECT_TRUE(has_document("v2_cookie_castle-hd.png")) << "the hd picture at this screen's scale";
  EXPECT_TRUE(requests("/crosspromo/v2_pony_picnic-hd.png").empty()) << "the next waits a second";

  h.advance(1100);
  EXPECT_EQ(requests("/crosspromo/v2_pony_picnic-hd.png").size(), 1u);
  EXPECT_EQ(c->data.size(), 2u);
  EXPECT_TRUE(arrows_visible(*c));
  EXPECT_TRUE(c->timers.contains("reload"));
  // Holding the same pointer matters to callers: the carousel object survives each new image, so c
  // stays valid for the rest of the test.
  EXPECT_EQ(v2().carousel(), c) << "new images refresh the records in place";
  h.advance(1100);
  EXPECT_EQ(c->data.size(), 3u);
  h.advance(3000);
  // The consent notice runs in the same menu and asks the same server, so its requests are taken
  // out before counting.
  EXPECT_EQ(server.requests().size() - requests("/get_gdpr_config.php").size(), 4u)
      << "the list and three images: nothing more";
}

struct CacheCase {
  const char* name;
  double age;            // seconds since the cache was written
  bool missing_image;    // the cache names a game whose image is not there
  bool expect_request;
};

class V2Cache : public PromoTest, public testing::WithParamInterface<CacheCase> {};

TEST_P(V2Cache, AskAgainOnlyWhenADayOldOrAnImageIsMissing) {
  const CacheCase& k = GetParam();
  testing_support::TempDir docs;
  // The first two games ship with the app, so their pictures are present without a download. The
  // third does not, which makes its image missing in an empty documents folder.
  engine::Value list(Json::arrayValue);
  list.append(entry("bubble_bakery"));
  list.append(entry("puppy_parade"));
  if (k.missing_image) list.append(entry("cookie_castle"));
  write_file(docs.path() / "crosspromo.json", engine::json_encode(list));
  // The age is taken off the clock's starting value: 1800000000 - 86400 gives 1799913600 for the
  // day-old case.
  write_file(docs.path() / "crosspromo_version.json",
             R"({"version": 7, "last_update": )" + std::to_string(1'800'000'000 - k.age) + R"(, "rotate_time": 30})");
  server.set_fault(kList, body(list_answer({})));  // an empty games list
  Harness& h = start("play", true, docs.path());
  h.advance(300);
  const auto asked = requests(kList);
  ASSERT_EQ(asked.size(), k.expect_request ? 1u : 0u);
  // The cached games are on screen in all three cases, whether or not the list is asked for again.
  ASSERT_TRUE(v2().carousel());
  if (!k.expect_request) {
    EXPECT_EQ(v2().rotation_period(), 30) << "the period of the version file";
    return;
  }
  // The saved version is sent along, and the answer's version replaces it even when it is lower: 7
  // goes out and 5 is stored.
  EXPECT_EQ(asked[0].value("version"), "7");
  EXPECT_EQ(json(read_file(h.documents() / "crosspromo.json")), list) << "an empty games list keeps the cache";
  const engine::Value version = json(read_file(h.documents() / "crosspromo_version.json"));
  // An empty games list still renews the stamp, so the cache counts as fresh for another day.
  EXPECT_NEAR(version["last_update"].asDouble(), h.rt().system_time(), 1);
  EXPECT_EQ(version["version"].asInt(), 5);
}

// The day-old case sits exactly on the limit of 86400 s, so a full day already counts as too old.
INSTANTIATE_TEST_SUITE_P(Ages, V2Cache,
                         testing::Values(CacheCase{"fresh", 1000, false, false}, CacheCase{"day_old", 86400, false, true},
                                         CacheCase{"fresh_image_missing", 1000, true, true}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

struct RotateCase {
  const char* name;
  // Kept as a JSON value because the server may send a number, a text, or nothing at all.
  engine::Value rotate_time;
  double period;
};

class V2Rotate : public PromoTest, public testing::WithParamInterface<RotateCase> {};

TEST_P(V2Rotate, PeriodFromTheAnswer) {
  const RotateCase& k = GetParam();
  // Both games are shipped, so two records exist at once and the timer starts without waiting for
  // downloads.
  server.set_fault(kList, body(list_answer({entry("bubble_bakery"), entry("puppy_parade")}, k.rotate_time)));
  Harness& h = start("play");
  h.advance(200);
  promo::Carousel* c = v2().carousel();
  ASSERT_TRUE(c);
  EXPECT_EQ(v2().rotation_period(), k.period);
  // With 200 ms gone, a period of 20 is checked at 19900 ms and again at 20300 ms. The timer
  // started within those first 200 ms, so it fires between the two checks.
  h.advance(k.period * 1000 - 300);
  EXPECT_EQ(c->current_id, 1);
  h.advance(400);
  EXPECT_EQ(c->current_id, 2);
}

// A number or a text that reads as a positive number is taken; zero, a negative value, other text
// and no value fall back to 15.
INSTANTIATE_TEST_SUITE_P(Values, V2Rotate,
                         testing::Values(RotateCase{"number", 20, 20}, RotateCase{"numeric_text", "20", 20},
                                         RotateCase{"text", "soon", 15}, RotateCase{"absent", engine::Value(), 15},
                                         RotateCase{"zero", 0, 15}, RotateCase{"negative", -5, 15}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(V2Test, HostileEntriesWriteAndOpenNothing) {
  auto named = [](const std::string& id, const engine::Value& hd) {
    engine::Value e = entry(id);
    e["url_icon_hd"] = hd;
    return e;
  };
  // This link has a space, but its picture is a shipped one, so the game may be shown and just its
  // link must be refused.
  engine::Value bad_link = entry("bubble_bakery");
  bad_link["url_store"] = "evil.example/x?id=a b";
  // The four middle entries fail by their picture address: a space in the name, a parent folder,
  // the same in percent encoding, and a number in place of text.
  const std::string answer = list_answer({bad_link, named("a", "games.pimvel.example/icons/a b.png"),
                                          named("b", "games.pimvel.example/icons/.."),
                                          named("c", "games.pimvel.example/icons/%2e%2e%2fx"),
                                          named("d", 5), entry("puppy_parade")});
  server.set_fault(kList, body(answer));
  Harness& h = start("play");
  const std::string session = read_file(h.documents() / "session.dat");
  // Images are fetched one a second, so three seconds give later entries their turn as well.
  h.advance(3000);
  for (const auto& r : server.requests())
    EXPECT_TRUE(r.path == kList || r.path == "/get_gdpr_config.php") << "fetched " << r.path;
  EXPECT_EQ(read_file(h.documents() / "session.dat"), session);
  promo::Carousel* c = v2().carousel();
  ASSERT_TRUE(c);
  // Entries without a usable picture vanish from the carousel; those before and after them are
  // unaffected.
  EXPECT_EQ(record_images(*c), (std::vector<std::string>{"cross_v2/v2_bubble_bakery.png", "cross_v2/v2_puppy_parade.png"}));
  tap_object(h, c->item("banner")->display);
  EXPECT_TRUE(opened().empty()) << "a link with a space opens nothing";
}

struct FailCase {
  const char* name;
  maker_server::Fault fault;
};

class V2FailedDownload : public PromoTest, public testing::WithParamInterface<FailCase> {};

// The first image of the list fails, which ends the walk, so the later images are not tried until
// the menu is entered again.
TEST_P(V2FailedDownload, KeepsNoFileAndRetriesAtTheNextVisit) {
  const std::string image = "/crosspromo/v2_cookie_castle-hd.png";
  server.set_fault(image, GetParam().fault);
  Harness& h = start("play");
  h.advance(3000);
  EXPECT_FALSE(has_document("v2_cookie_castle-hd.png"));
  // The search looks for the prefix anywhere in a name, so a partial or temporary file left by the
  // download would be found too.
  for (const auto& file : fs::directory_iterator(h.documents()))
    EXPECT_EQ(file.path().filename().string().find("v2_"), std::string::npos) << file.path();
  ASSERT_TRUE(v2().carousel()) << "built from what is present";
  EXPECT_TRUE(v2().carousel()->data.empty());
  EXPECT_TRUE(requests("/crosspromo/v2_pony_picnic-hd.png").empty()) << "the walk ends for this visit";

  server.clear_faults();
  // The menu is left and entered within the same game, so the retry does not depend on a restart.
  leave_menu();
  back_to_menu();
  h.advance(3000);
  EXPECT_EQ(requests(kList).size(), 2u) << "an image is missing, so the list is asked for again";
  EXPECT_TRUE(has_document("v2_cookie_castle-hd.png"));
  // Three seconds are enough for three images: one soon after the list and two more at intervals
  // of a second.
  EXPECT_EQ(v2().carousel()->data.size(), 3u);
}

maker_server::Fault cut_short() {
  maker_server::Fault f;
  f.cutShort = true;
  return f;
}

INSTANTIATE_TEST_SUITE_P(Faults, V2FailedDownload,
                         testing::Values(FailCase{"not_found", status(404)}, FailCase{"server_error", status(500)},
                                         FailCase{"cut_short", cut_short()}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A reply that can't be parsed is not treated like a missing network: the dots go, but the shipped
// games do not step in.
TEST_F(V2Test, AnUndecodableAnswerLeavesTheVisitWithoutABanner) {
  server.set_fault(kList, body("<html>busy</html>"));
  Harness& h = start("play");
  h.advance(500);
  EXPECT_FALSE(v2().loading_dots());
  EXPECT_FALSE(v2().carousel());
}

TEST_F(V2Test, LeavingTheMenuDuringADownloadBuildsAndFetchesNothingMore) {
  Harness& h = start("play");
  h.advance(70);  // the list is in, the first image on its way
  // Makes sure a download really is under way; otherwise the departure below would test nothing.
  ASSERT_GT(h.rt().net().pending(), 0u);
  // No effect and no duration, so the menu ends without a transition in which the image could
  // still arrive.
  h.rt().scenes().goto_scene("choose_menu", engine::SceneEffect::None, 0);
  h.advance(4000);
  EXPECT_FALSE(v2().carousel());
  EXPECT_FALSE(v2().active());
  // The server logs a request when it gets it, which may come after the frame that sent it: the log is
  // read only once everything has settled.
  EXPECT_EQ(requests("/crosspromo/v2_cookie_castle-hd.png").size(), 1u);
  EXPECT_TRUE(requests("/crosspromo/v2_pony_picnic-hd.png").empty());
}

struct InstalledCase {
  const char* name;
  const char* packages;
  // How many games the carousel holds out of the four shipped ones.
  std::size_t shown;
};

class V2Installed : public PromoTest, public testing::WithParamInterface<InstalledCase> {};

TEST_P(V2Installed, InstalledGamesAreLeftOut) {
  Harness& h = start("play", false);
  // The hook belongs to a running game, so it can be set just after the start; leaving and
  // entering the menu makes the strip read it. The lambda keeps its own copy of the package text,
  // since it is called later.
  promo().Packages = [p = std::string(GetParam().packages)](const std::string& command) -> std::optional<std::string> {
    EXPECT_EQ(command, "get");
    return p;
  };
  leave_menu();
  back_to_menu();
  h.advance(200);
  ASSERT_TRUE(v2().carousel());
  EXPECT_EQ(v2().carousel()->data.size(), GetParam().shown);
}

// Installed games are left out unless that would empty the strip: with all four installed, all
// four are shown again.
INSTANTIATE_TEST_SUITE_P(
    Sets, V2Installed,
    testing::Values(InstalledCase{"two", "com.pimvel.bubblebakery;com.pimvel.tinytugboats;", 2},
                    InstalledCase{"none", "", 4},
                    InstalledCase{"all", "com.pimvel.bubblebakery;com.pimvel.puppyparade;com.pimvel.rainbowgarden;"
                                         "com.pimvel.tinytugboats;", 4}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(V2Test, ThePartnerEditionStartsNoStrip) {
  Harness& h = start("tarvessa");
  h.advance(500);
  EXPECT_TRUE(requests(kList).empty());
  EXPECT_FALSE(v2().active());
  // Ending a strip that was not started has to work too, since the menu ends it without regard to
  // the edition.
  leave_menu();  // the menu's end still ends the strip
  EXPECT_FALSE(v2().carousel());
}

struct LinkCase {
  const char* target;
  // No value stands for an entry without the field; in opened it means that nothing may be opened.
  std::optional<std::string> url_store;
  std::optional<std::string> opened;
};

TEST(StoreLink, SchemesByTargetAndUnsafeLinks) {
  const std::vector<LinkCase> cases = {
      {"play", "games.pimvel.example/store/play?id=a", "https://games.pimvel.example/store/play?id=a"},
      {"windows", "navigate?appid=42", "zune:navigate?appid=42"},
      {"play", std::nullopt, std::nullopt},
      {"play", "", std::nullopt},
      {"play", "javascript://x", std::nullopt},
      {"play", "javascript:alert(1)", std::nullopt},
      {"play", "tel:+15555550100", std::nullopt},
      {"play", "games.pimvel.example:/x", std::nullopt},
      {"play", "games.pimvel.example:8443/x?id=a:b", "https://games.pimvel.example:8443/x?id=a:b"},
      {"windows", "navigate?appid=a:b", "zune:navigate?appid=a:b"},
      {"play", "/etc/passwd", std::nullopt},
      {"play", "a b", std::nullopt},
      {"play", "a\nb", std::nullopt},
  };
  for (const auto& c : cases) {
    const app::Settings s = app::make_settings(c.target, "Android", 28);
    EXPECT_EQ(promo::store_link(s, c.url_store), c.opened) << c.target << " " << c.url_store.value_or("(none)");
  }
}

TEST(ImageFileName, PlainForeignNamesOnly) {
  // The file name is the part after the last slash with the prefix put in front; an empty part, a
  // parent folder, a space or a control character gives no name.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"h/icons/game-hd.png", "v2_game-hd.png"}, {"h/icons/..", std::nullopt}, {"h/icons/", std::nullopt},
      {"h/icons/a b.png", std::nullopt},         {"h/icons/\x01.png", std::nullopt},
  };
  for (const auto& [address, name] : cases) EXPECT_EQ(promo::image_file_name(address, "v2_"), name) << address;
  // Without a prefix the app's own files are refused too.
  for (const char* own : {"h/session.dat", "h/crossPromo.data", "h/crosspromo_version.json", "h/gdpr_notice.json",
                          "h/eu_policy.data", "h/options.data", "h/adid.json", "h/lap_ref.json"})
    EXPECT_EQ(promo::image_file_name(own), std::nullopt) << own;
}

}  // namespace
}  // namespace promo_test
