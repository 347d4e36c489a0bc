// The developer tools of `utils` that no screen calls.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/utils.hpp"
#include "engine/events.hpp"
#include "engine/timers.hpp"
#include "tests/app/utils_fixture.hpp"

namespace {

using utils_test::enc;
using utils_test::Game;
namespace fs = std::filesystem;

bool log_has(const Game& g, const std::string& line) { return g.logged(line); }

// The strip is 320 x 50 with its centre at (0, 0), so on screen it covers x from 0 to 160 and y
// from 0 to 25. A touch at y = 20 therefore hits it and one at y = 40 goes past. Three touches hit
// the strip but two files appear, because the "ended" phase is consumed without saving a shot.
TEST(UtilsScreenshots, EachTouchOfTheStripSavesTheNextNumberedShot) {
  Game g;
  g.utils().screenshotButton();
  auto strip = engine::find_by_name(g.rt->stage_ptr(), "screenshot_strip");
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->width, 320);
  EXPECT_EQ(strip->height, 50);
  EXPECT_EQ(strip->x, 0) << "centred on the visible area's top-left corner";
  EXPECT_EQ(strip->y, 0);
  // The strip is almost transparent yet must still take touches, which the dispatches below rely
  // on.
  EXPECT_DOUBLE_EQ(strip->alpha, 0.01);

  EXPECT_TRUE(g.rt->input().dispatch_touch(engine::TouchPhase::Began, 20, 10));
  EXPECT_TRUE(g.rt->input().dispatch_touch(engine::TouchPhase::Ended, 20, 10)) << "every phase is consumed";
  EXPECT_TRUE(g.rt->input().dispatch_touch(engine::TouchPhase::Began, 100, 20));
  EXPECT_TRUE(fs::file_size(g.documents.path() / "shots_android_1.jpg") > 0);
  EXPECT_TRUE(fs::exists(g.documents.path() / "shots_android_2.jpg"));
  EXPECT_FALSE(fs::exists(g.documents.path() / "shots_android_3.jpg"));
  EXPECT_TRUE(log_has(g, "taking screenshot: shots_android_2.jpg"));
  EXPECT_FALSE(g.rt->input().dispatch_touch(engine::TouchPhase::Began, 100, 40)) << "below the strip";
}

TEST(UtilsScreenshots, StageAndSceneModesSaveToo) {
  // Each mode gets a fresh Game with an empty documents folder. With a shared one, the file left
  // by mode 2 would satisfy the check for mode 3.
  for (const int mode : {2, 3}) {
    Game g;
    g.rt->newRect(&g.rt->stage(), 160, 240, 100, 100);
    g.utils().screenshotButton(mode);
    g.rt->input().dispatch_touch(engine::TouchPhase::Began, 5, 5);
    EXPECT_TRUE(fs::exists(g.documents.path() / "shots_android_1.jpg")) << mode;
  }
}

// A release build refuses the tool and adds no listener to the object. In a debug build the same
// call makes the object draggable, and the end of the drag logs the position and puts labels on
// the stage.
TEST(UtilsCoords, OnlyDebugBuildsDragAndShowTheObject) {
  Game release;
  auto still = release.rt->newRect(&release.rt->stage(), 100, 100, 40, 40);
  EXPECT_FALSE(release.utils().show_coords(still));
  EXPECT_FALSE(still->has_touch_listeners());

  Game g({.debug = true});
  auto box = g.rt->newRect(&g.rt->stage(), 100, 100, 40, 40);
  box->id = "comb";
  ASSERT_TRUE(g.utils().show_coords(box));
  auto& input = g.rt->input();
  // The box covers 80 to 120 on both axes, and the grab lands 10 right of its centre and 5 above
  // it. Moving to (140, 115) with that offset kept puts the centre at (130, 120).
  EXPECT_TRUE(input.dispatch_touch(engine::TouchPhase::Began, 110, 95));
  // Focus matters for the next move: (140, 115) lies outside the box's old bounds, and the box
  // still has to receive it. The "ended" phase must give the focus back.
  EXPECT_EQ(input.focus(), box);
  EXPECT_TRUE(input.dispatch_touch(engine::TouchPhase::Moved, 140, 115));
  EXPECT_EQ(box->x, 130) << "keeps the grab offset";
  EXPECT_EQ(box->y, 120);
  EXPECT_TRUE(input.dispatch_touch(engine::TouchPhase::Ended, 140, 115));
  EXPECT_EQ(input.focus(), nullptr);
  EXPECT_TRUE(log_has(g, "coords: x = 130, y = 120"));

  std::vector<std::string> texts;
  // The labels are direct children of the stage, next to the box, so the cast picks out the text
  // objects. Their order on the stage is checked as well: id, x, y.
  for (const auto& child : g.rt->stage().children())
    if (auto t = std::dynamic_pointer_cast<engine::Text>(child)) {
      texts.push_back(t->text());
      EXPECT_EQ(t->x, 350);
      EXPECT_EQ(t->fill.b, 1);
    }
  EXPECT_EQ(texts, (std::vector<std::string>{"id: comb", "x: 130", "y: 120"}));

  // A new grab replaces the labels rather than adding more.
  input.dispatch_touch(engine::TouchPhase::Began, 130, 120);
  // This grab starts at the box's new centre and ends without a move. Labels left over from the
  // first drag would bring the count to six.
  input.dispatch_touch(engine::TouchPhase::Ended, 130, 120);
  int labels = 0;
  for (const auto& child : g.rt->stage().children()) labels += std::dynamic_pointer_cast<engine::Text>(child) != nullptr;
  EXPECT_EQ(labels, 3);
  // Touches that start elsewhere are not the tool's business.
  EXPECT_FALSE(input.dispatch_touch(engine::TouchPhase::Moved, 10, 10));
}

// The listener belongs to the object and can outlive the tools it was made by. It must then
// decline the touch and leave the object alone: the same gesture with live tools would have moved
// the box to x = 130.
TEST(UtilsCoords, AnObjectOutlivingTheToolsIsNoLongerDragged) {
  Game g({.debug = true});
  auto box = g.rt->newRect(&g.rt->stage(), 100, 100, 40, 40);
  ASSERT_TRUE(g.utils().show_coords(box));
  g.app->utils.reset();  // the listener stays on the object
  auto& input = g.rt->input();
  EXPECT_FALSE(input.dispatch_touch(engine::TouchPhase::Began, 110, 95));
  EXPECT_FALSE(input.dispatch_touch(engine::TouchPhase::Moved, 140, 115));
  EXPECT_EQ(box->x, 100);
}

TEST(UtilsOutlines, ConvertersAndTheDrawnLine) {
  const std::vector<double> flat{1, 2, 3, 4, 5, 6};
  const auto points = app::Utils::outline2polygon(flat);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[2].x, 5);
  EXPECT_EQ(points[2].y, 6);
  // Converting back must give the same flat list, so the two functions are inverses for lists of
  // even length.
  EXPECT_EQ(app::Utils::polygon2outline(points), flat);
  EXPECT_EQ(app::Utils::outline2polygon({1, 2, 3}).size(), 1u) << "a lone number makes no point";

  Game g;
  auto line = g.utils().draw_outline(flat);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->parent(), &g.rt->stage());
  ASSERT_EQ(line->points.size(), 3u);
  // A line's points are relative to its own position, so the two are added to get stage
  // coordinates. The last point must come back as (5, 6), wherever the line puts its origin.
  EXPECT_EQ(line->x + line->points[2].x, 5);
  EXPECT_EQ(line->y + line->points[2].y, 6);
  // Two numbers make one point, which is not enough for a line, so the result is null and callers
  // have to check for it.
  EXPECT_EQ(g.utils().draw_outline({1, 2}), nullptr);
}

// Each recorded touch is converted to the group's coordinates and the whole outline is written to
// the file again. With the group at (10, 20), a touch at (50, 50) is stored as 40,30 and one at
// (90, 70) as 80,50.
TEST(UtilsOutlines, TheRecorderTakesUnconsumedTouchesAsTheyEnd) {
  Game g;
  auto group = g.rt->newGroup(&g.rt->stage());
  group->x = 10;
  group->y = 20;
  app::PolygonParams params;
  params.group = group;
  params.filename = "outline";
  g.utils().create_polygon(params);

  auto& input = g.rt->input();
  input.dispatch_touch(engine::TouchPhase::Began, 50, 50);  // only "ended" counts
  input.dispatch_touch(engine::TouchPhase::Ended, 50, 50);
  EXPECT_EQ(group->numChildren(), 0) << "one point draws nothing";
  EXPECT_EQ(g.read("outline.json").value_or(""), "[40,30]");
  input.dispatch_touch(engine::TouchPhase::Ended, 60, 70);
  input.dispatch_touch(engine::TouchPhase::Ended, 90, 70);
  // After three points the group still holds one child, so the drawn outline does not pile up as
  // points are added. The child index starts at 1.
  ASSERT_EQ(group->numChildren(), 1);
  auto line = std::dynamic_pointer_cast<engine::Line>(group->child(1));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->points.size(), 3u);
  EXPECT_EQ(line->stroke.r, 1);
  EXPECT_EQ(line->stroke.g, 0);
  EXPECT_EQ(g.read("outline.json").value_or(""), "[40,30,50,50,80,50]");

  // A touch a display object consumes is not recorded.
  auto button = g.rt->newRect(&g.rt->stage(), 200, 200, 20, 20);
  // Returning true consumes the touch, so it does not reach the recorder.
  button->addTouchListener([](engine::TouchEvent&) { return true; });
  input.dispatch_touch(engine::TouchPhase::Ended, 200, 200);
  EXPECT_EQ(line->points.size(), 3u);

  // A second recorder replaces the first.
  app::PolygonParams other;
  other.filename = "second";
  g.utils().create_polygon(other);
  // Without a group the stage coordinates are stored unchanged. The first outline keeps its three
  // points, which shows that its recorder has stopped listening.
  input.dispatch_touch(engine::TouchPhase::Ended, 5, 5);
  EXPECT_EQ(line->points.size(), 3u);
  EXPECT_EQ(g.read("second.json").value_or(""), "[5,5]");
}

// The segment is cut into 100 equal steps, 2 along x and -1 along y, and the result must be one of
// the 101 step points. For example, x = 50 is step 25 and needs y = -25.
TEST(UtilsRandomPoint, FallsOnOneOfTheStepPoints) {
  Game g;
  const engine::Point a{0, 0}, b{200, -100};
  bool saw_a = false, saw_b = false;
  // If all points are equally likely, the chance that 2000 draws miss a given end is
  // (100/101)^2000, about 2 in a billion.
  for (int i = 0; i < 2000; ++i) {
    const engine::Point p = g.utils().random_point_on_line(a, b);
    const double steps = p.x / 2;  // 100 steps of 2 along x
    ASSERT_NEAR(steps, std::round(steps), 1e-9);
    ASSERT_GE(steps, 0);
    ASSERT_LE(steps, 100);
    ASSERT_NEAR(p.y, -steps, 1e-9);
    saw_a |= p.x == 0;
    saw_b |= p.x == 200;
  }
  EXPECT_TRUE(saw_a && saw_b) << "both ends are among the 101 points";
}

TEST(UtilsTimers, ListsEveryRunningTimerBetweenRulers) {
  Game g;
  g.rt->timers().after(500, [](int) {}, 1, "blink");
  const auto cancelled = g.rt->timers().after(100, [](int) {});
  g.rt->timers().cancel(cancelled);
  // Clearing the log makes index 0 the first line of the listing, which the checks by position
  // depend on.
  g.log.clear();
  g.utils().list_timers();
  const std::string rule(41, '-');
  // This stops the test before a short log is indexed out of range.
  ASSERT_GE(g.log.size(), 4u);
  EXPECT_EQ(g.log[0], rule);
  EXPECT_EQ(g.log[1], "-- TIMER LIST ---------------------------");
  EXPECT_EQ(g.log[2], rule);
  EXPECT_EQ(g.log.back(), rule);
  EXPECT_EQ(g.log[g.log.size() - 2], rule);
  EXPECT_TRUE(g.logged("1\ttimer blink"));
  EXPECT_TRUE(g.logged("delay_ms\t500"));
  EXPECT_FALSE(g.logged("2\ttimer")) << "a cancelled timer is not running";
}

TEST(UtilsSpineExport, SplitsTheAnimationsIntoFilesOfTheirOwn) {
  Game g;
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the export reads it.
  std::ofstream(g.resources.path() / "hero.json")
      << R"({"skeleton":{"hash":"x"},"bones":[1,2],"animations":{"walk":{"t":1},"run":{"t":[2,3]}}})";
  g.log.clear();
  // The input comes from the resource folder and the results go to the documents folder, each
  // named prefix + animation + ".json". The last argument names a file for the rest of the
  // document, where "animations" stays as an empty object.
  g.utils().spine_export_animations("hero.json", "hero_", std::string("hero_rest.json"));
  EXPECT_EQ(g.read("hero_walk.json").value_or(""), R"({"t":1})");
  EXPECT_EQ(g.read("hero_run.json").value_or(""), R"({"t":[2,3]})");
  EXPECT_TRUE(g.logged("EXPORTING ANIMATION: hero_walk.json"));
  // Both sides are parsed and encoded again, so layout does not matter. The "null" fallback is
  // valid JSON, so a missing file shows up as a failed comparison.
  EXPECT_EQ(enc(utils_test::json(g.read("hero_rest.json").value_or("null"))),
            enc(R"({"skeleton":{"hash":"x"},"bones":[1,2],"animations":{}})"));

  Game plain;
  std::ofstream(plain.resources.path() / "hero.json") << R"({"animations":{"idle":{}}})";
  plain.utils().spine_export_animations("hero.json");
  EXPECT_TRUE(plain.read("idle.json"));
  // read() looks in the documents folder, so the input of the same name in the resource folder
  // does not count.
  EXPECT_FALSE(plain.read("hero.json")) << "no output name: the rest is not written";
}

// An empty name, an absent file and broken JSON must each return without throwing. No output may
// appear, even where an output name is given.
TEST(UtilsSpineExport, MissingOrUnreadableDocumentsDoNothing) {
  Game g;
  std::ofstream(g.resources.path() / "broken.json") << "{not json";
  g.utils().spine_export_animations("");
  g.utils().spine_export_animations("absent.json", "", std::string("out.json"));
  g.utils().spine_export_animations("broken.json", "", std::string("out.json"));
  EXPECT_TRUE(fs::is_empty(g.documents.path()));
}

TEST(UtilsOffScreen, OnlyWhollyOutsideCounts) {
  Game g;
  // An object whose edge just meets the screen's edge still counts as on screen. At x = -10 the
  // square spans -20 to 0 and is not off, while at -10.5 it ends at -0.5 and is. On the far side,
  // 330 starts exactly at 320 and 331 starts past it.
  struct Case {
    double x, y;
    bool off;
  };
  // A 20 x 20 square centred at (x, y) on a 320 x 480 screen.
  const Case cases[] = {
      {160, 240, false}, {-5, 240, false},  {-10, 240, false}, {-10.5, 240, true}, {330, 240, false},
      {331, 240, true},  {160, -11, true},  {160, 490, false}, {160, 491, true},   {-50, -50, true},
  };
  for (const Case& c : cases) {
    auto box = g.rt->newRect(&g.rt->stage(), c.x, c.y, 20, 20);
    EXPECT_EQ(g.utils().off_screen(*box), c.off) << c.x << "," << c.y;
  }
}

}  // namespace
