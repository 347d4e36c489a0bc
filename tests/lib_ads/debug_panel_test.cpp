// The manager's developer aids: the panel of buttons, tapped through the harness, its rewarded-video
// listener with the native alerts, the debug overrides (debug builds only), and the simulation aids,
// which only a switch that is off in every build reaches.
#include "engine/widgets.hpp"
#include "tests/lib_ads/units_fixture.hpp"

namespace {

using ads::ad_unit;
using ads_test::Game;
using ads_test::GameOptions;
using ads_test::unit_entry;
using ads_test::Units;

// Drives the debug panel by tapping its buttons on screen, then reads the outcome from the
// manager, the scripted network and the log. Panel puts the group returned by test() on the stage
// and finds buttons by their current label, so a relabelled button has to be looked up under its
// new text. Within a test, Units holds the shared state: apply() sets up the units, `net` records
// the calls made to it, and report() sends a provider's result back. The last two tests set a
// debug build against a release one, and the simulation switch on against off.
const std::string kBannerAndVideo = unit_entry("admob", 1, "banner") + ", " + unit_entry("admob", 2, "rewarded_video");

// Keeps only a reference to the Units, so the Units must be declared first and outlive the panel.
struct Panel {
  explicit Panel(Units& units, double x = 0, double y = 0) : u(units), group(u.ads().test(x, y)) {
    u.game.rt().stage().insert(group);
  }
  // Compares the text each button carries now, so null can mean that a button was relabelled as
  // well as that it was never built. Only direct children of the group are searched, and the first
  // match wins.
  std::shared_ptr<engine::PushButton> button(const std::string& label) {
    for (const auto& child : group->children())
      if (auto b = std::dynamic_pointer_cast<engine::PushButton>(child); b && b->options.label == label) return b;
    return nullptr;
  }
  void tap(const std::string& label) {
    const auto b = button(label);
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE(b) << label;
    // A button's origin is its centre (x is 75 for a width of 150), so local 0, 0 puts the touch
    // in the middle wherever the panel stands.
    const engine::Point p = b->localToContent(0, 0);
    u.game.harness().tap(p.x, p.y);
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& child : group->children())
      if (auto b = std::dynamic_pointer_cast<engine::PushButton>(child)) out.push_back(b->options.label);
    return out;
  }
  Units& u;
  std::shared_ptr<engine::Group> group;
};

TEST(DebugPanel, AColumnOfButtonsInGroupsAtTheGivenPlace) {
  Units u;
  Panel panel(u, 12, 34);
  EXPECT_EQ(panel.group->x, 12);
  EXPECT_EQ(panel.group->y, 34);
  EXPECT_EQ(panel.labels(),
            (std::vector<std::string>{"Init", "Preload interstitial", "Show interstitial", "Interstitial BAD HOOK",
                                      "Show banner", "Hide banner", "Show NEXT banner", "Keep banner hidden false",
                                      "Pimvel banner", "Show Panel", "Hide Panel", "Load video", "Video not available",
                                      "Change scene", "Reset times", "Print roadmap", "Download settings"}));
  // 25 apart, 10 more between groups; each 150 x 30 with a label of size 12, in the Android look.
  const std::vector<double> ys = {15, 50, 75, 100, 135, 160, 185, 210, 235, 270, 295, 330, 355, 390, 415, 440, 475};
  const auto& children = panel.group->children();
  ASSERT_EQ(children.size(), ys.size());
  // The size check above keeps children[i] in range. The first centre is 15, half of a 30 high
  // button; the next group starts at 15 + 25 + 10 = 50, and within it come 75 and 100.
  for (std::size_t i = 0; i < ys.size(); ++i) {
    auto b = std::dynamic_pointer_cast<engine::PushButton>(children[i]);
    EXPECT_EQ(b->y, ys[i]) << b->options.label;
    // Positions are relative to the group, so the panel's own offset of 12, 34 does not show here.
    EXPECT_EQ(b->x, 75);
    EXPECT_EQ(b->default_view->width, 150);
    EXPECT_EQ(b->default_view->height, 30);
    EXPECT_EQ(b->options.fontSize, 12);
    EXPECT_TRUE(b->over_view) << "a pressed face";
  }
  EXPECT_FALSE(panel.button("Interstitial success")) << "the simulation column is off";
}

TEST(DebugPanel, ButtonsDriveTheManager) {
  Units u;
  u.apply(kBannerAndVideo, {ad_unit::banner, ad_unit::video});
  Panel panel(u);

  panel.tap("Show banner");
  // The whole list is compared, so any other recorded call would fail this too.
  EXPECT_EQ(u.net->calls, std::vector<std::string>{"load_banner admob 1"});
  panel.tap("Hide banner");
  EXPECT_TRUE(u.ads().keep_banner_hidden);
  // The tap flips the flag itself, not what the label says: the hide made it true, so this tap
  // makes it false and the text comes out the same. The next tap makes it true and the label
  // changes with it.
  panel.tap("Keep banner hidden false");  // its label was made before the hide
  EXPECT_FALSE(u.ads().keep_banner_hidden);
  EXPECT_TRUE(panel.button("Keep banner hidden false"));
  panel.tap("Keep banner hidden false");
  EXPECT_TRUE(u.ads().keep_banner_hidden);
  EXPECT_TRUE(panel.button("Keep banner hidden true"));
  u.net->report("banner_event", "admob", "show", true);  // the loop rests on it
  panel.tap("Show NEXT banner");
  // The count includes the load from the "Show banner" tap above.
  EXPECT_EQ(u.net->count("load_banner"), 2);

  u.ads().global_last_ad_shown = u.now();
  u.ads().data.reward_views["hookname_1"] = {u.now()};
  // Puts the view on disk first, so that the check after the reset can tell clearing memory from
  // rewriting the file.
  u.ads().save_data_file();
  panel.tap("Reset times");
  EXPECT_EQ(u.ads().global_last_ad_shown, 0);
  EXPECT_TRUE(u.ads().data.reward_views.empty());
  EXPECT_TRUE(u.game.document("lib_ads_data.json").value()["hookname_1"].isArray()) << "the file is not written";

  panel.tap("Print roadmap");
  EXPECT_TRUE(u.game.logged("admob (rewarded_video)"));
  panel.tap("Pimvel banner");
  EXPECT_TRUE(u.game.logged("show_pimvel_banner - pimvel banner disabled"));

  // The video button shows the hookname_1 video once one is loaded.
  panel.tap("Video not available");
  EXPECT_EQ(u.net->count("show_rewarded_video"), 0);
  ads::road_map& video = u.map(ad_unit::video);
  // Marks the first hook as loaded by hand, with no provider event, so the button keeps its old
  // label and is tapped under it again.
  video.counter = 1;
  video.hooks[0].success = true;
  panel.tap("Video not available");
  EXPECT_EQ(u.net->count("show_rewarded_video"), 1);
  // The reset above emptied the views, so the single entry comes from this show.
  EXPECT_EQ(u.ads().data.reward_views["hookname_1"].size(), 1u);

  // Cleared so that a value found afterwards can only come from this tap.
  u.ads().last_settings_url.reset();
  panel.tap("Download settings");
  EXPECT_TRUE(u.ads().last_settings_url);
}

TEST(DebugPanel, RewardedResultsRelabelTheVideoButtonAndAnEndShowsAnAlert) {
  Units u;
  u.apply(kBannerAndVideo, {ad_unit::video});
  Panel panel(u);
  ads::road_map& video = u.map(ad_unit::video);
  video.counter = 1;
  video.listen_to = "admob";
  u.net->report("video_event", "admob", "preload", true);
  EXPECT_TRUE(panel.button("Show video"));

  // The playback result picks the alert and video_ready picks the label. The rows cross the two: a
  // success with nothing ready gives "Thanks" and "Video not available", a failure with a video
  // ready gives "Huh" and "Show video".
  const struct {
    bool success, ready;
    const char *title, *message, *button, *label;
  } ends[] = {
      {true, false, "Thanks", "Thanks for watching.", "No Problem", "Video not available"},
      {false, true, "Huh", "No prize for you", "Some other time", "Show video"},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.title);
    u.net->video_ready = e.ready;
    u.net->report("video_event", "admob", "playback_ended", e.success);
    const engine::AlertRecord* alert = u.game.harness().open_alert(e.title);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, e.message);
    EXPECT_EQ(alert->buttons, std::vector<std::string>{e.button});
    EXPECT_TRUE(panel.button(e.label));
    // Buttons count from 1. Answering closes the alert, which the final check for "Thanks" relies
    // on.
    u.game.harness().answer(1);
  }
  // A panel that was taken away hears nothing more.
  panel.group->removeSelf();
  // `panel` still holds the group, so the silence comes from its removal from the stage, not from
  // its destruction.
  u.net->report("video_event", "admob", "playback_ended", true);
  EXPECT_FALSE(u.game.harness().open_alert("Thanks"));
}

TEST(DebugParams, OnlyDebugBuildsTakeThem) {
  engine::Value params(Json::objectValue);
  params["download_settings_url"] = "https://127.0.0.1:9/elsewhere.php";
  params["get_remote_settings_disabled"] = true;
  params["skip_simulator_check"] = true;

  Game release(GameOptions().release().in_simulator());
  release.ads().set_debug_params(params);
  EXPECT_FALSE(release.ads().download_settings_url);
  EXPECT_FALSE(release.ads().get_remote_settings_disabled);
  EXPECT_FALSE(release.ads().skip_simulator_check);
  // Starting in the simulator shows the effect as well as the fields: the ignored skip leaves the
  // check in force and the library disabled.
  release.start();
  EXPECT_EQ(release.event_results(), std::vector<std::string>{"ads_disabled/is_simulator"});

  Game debug(GameOptions().in_simulator());
  debug.ads().set_debug_params(params);
  EXPECT_TRUE(debug.logged("lib_ads_v2 set_debug_params:"));
  debug.start();
  EXPECT_TRUE(debug.ads().initialized) << "the simulator check is skipped";
  EXPECT_TRUE(debug.logged("get_remote_settings FORCE DISABLED !!!"));
  EXPECT_FALSE(debug.ads().last_settings_url) << "no fetch: the current document applies at once";
  EXPECT_EQ(debug.event_results(), std::vector<std::string>{"initialized/"});
  // The override holds back only the fetch at start; a direct call still builds a request, now on
  // the overridden address.
  debug.ads().get_remote_settings();
  ASSERT_TRUE(debug.ads().last_settings_url);
  // rfind from position 0 that returns 0 is a prefix test, so the rest of the query is left open.
  EXPECT_EQ(debug.ads().last_settings_url->rfind("https://127.0.0.1:9/elsewhere.php?app=tressimo&store=play&", 0), 0u)
      << *debug.ads().last_settings_url;
}

TEST(SimulationAids, OnlyTheSwitchReachesThem) {
  Units off;
  off.apply(unit_entry("admob", 1, "interstitial"), {ad_unit::interstitial});
  EXPECT_EQ(off.ads().providers_data.at("admob").lib, off.net) << "no simulation while the switch is off";
  Panel plain(off);
  EXPECT_FALSE(plain.button("Interstitial success"));

  Units u;
  // Set before apply(), after which the provider's lib is no longer `net`.
  u.ads().simulated_ads = true;
  u.apply(unit_entry("admob", 1, "interstitial") + ", " + unit_entry("admob", 2, "rewarded_video"),
          {ad_unit::interstitial, ad_unit::video});
  std::vector<std::string> heard;  // "event provider action success"
  for (const char* name : {"interstitial_event", "video_event"})
    u.game.rt().events().add(name, [&heard, name](const engine::Value& e) {
      // The "-" keeps an event without a success value, such as closed, apart from one that
      // reports false.
      heard.push_back(std::string(name) + " " + e["provider"].asString() + " " + e["action"].asString() + " " +
                      (e["success"].isBool() ? (e["success"].asBool() ? "true" : "false") : "-"));
    });
  const std::shared_ptr<ads::ad_provider> lib = u.ads().providers_data.at("admob").lib;
  ASSERT_NE(lib, u.net);

  // A load asks the developer; the answer comes back as the provider's preload result.
  const ads::hook& interstitial = u.map(ad_unit::interstitial).hooks[0];
  lib->load_interstitial(interstitial);
  const engine::AlertRecord* alert = u.game.harness().open_alert("Preload INTERSTITITAL");
  ASSERT_TRUE(alert);
  EXPECT_NE(alert->message.find("p : admob\n"), std::string::npos) << alert->message;
  EXPECT_NE(alert->message.find("ty : interstitial\n"), std::string::npos);
  EXPECT_NE(alert->message.find("pid : <hidden>\n"), std::string::npos) << "no app ids or keys on screen";
  EXPECT_EQ(alert->message.find(" : x\n"), std::string::npos) << alert->message;  // the entry's pid "x"
  EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Success", "Failed"}));
  u.game.harness().answer(1);
  // The answer is not expected to be heard at once; these frames give the event time to be
  // dispatched.
  u.game.harness().frames(3);
  EXPECT_EQ(heard, std::vector<std::string>{"interstitial_event admob preload true"});
  EXPECT_TRUE(u.game.logged("DISPATCHING TEST EVENT: interstitial, admob, preload, true"));

  // A rewarded show covers the screen until touched, then asks how the playback ended.
  heard.clear();
  lib->show_rewarded_video(u.map(ad_unit::video).hooks[0]);
  ASSERT_TRUE(u.game.harness().find("simulated_ad"));
  u.game.harness().tap(160, 240);
  EXPECT_FALSE(u.game.harness().find("simulated_ad"));
  // The question about the playback is looked for only after the touch has removed the cover and
  // some frames have run.
  u.game.harness().frames(2);
  ASSERT_TRUE(u.game.harness().open_alert("Playback"));
  u.game.harness().answer(2);
  u.game.harness().frames(3);
  // One show gives two events in this order: closed without a result, then playback_ended with the
  // answer, where the second button means false.
  EXPECT_EQ(heard, (std::vector<std::string>{"video_event admob closed -", "video_event admob playback_ended false"}));

  // The panel's second column dispatches test events in the awaited provider's name.
  heard.clear();
  Panel panel(u);
  ASSERT_TRUE(panel.button("Rewarded aborted"));
  // The second column starts at 160, 10 past the first one's 150 width, and 75 is again half a
  // button.
  EXPECT_EQ(panel.button("Interstitial success")->x, 160 + 75);
  u.map(ad_unit::interstitial).listen_to = "admob";
  panel.tap("Interstitial close");
  u.game.harness().frames(2);
  panel.tap("Rewarded finished");
  u.game.harness().frames(2);
  // Only the interstitial unit was given a provider to listen to, so the rewarded event goes out
  // under "undefined".
  EXPECT_EQ(heard, (std::vector<std::string>{"interstitial_event admob closed -",
                                             "video_event undefined playback_ended true"}));
}

}  // namespace
