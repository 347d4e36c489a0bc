// What the Mobvista and myTarget adapters add to the contract: Mobvista's one-time start with the
// build's SDK key and its rewarded show by two ids; myTarget's banner by placement and alignment and
// its banner operations on a plugin that lacks them.
#include <gtest/gtest.h>

#include "lib_ads/lib_ads_mobvista.hpp"
#include "lib_ads/lib_ads_mytarget.hpp"
#include "native/plugins.hpp"
#include "tests/lib_ads/plugin_adapter_fixture.hpp"

namespace {

using adapter_test::hook_with_ids;
using adapter_test::ids;
using strings = std::vector<std::string>;

struct Mobvista : adapter_test::plugin_adapter<ads::lib_ads_mobvista> {
  // The optional callback lets a test change the build's settings before the adapter starts, as
  // the keyless case below does with the SDK key.
  explicit Mobvista(std::function<void(app::Settings&)> settings = nullptr)
      : plugin_adapter("mobvista", "MobvistaEvent", "itunes", std::move(settings)) {}
};
struct Mytarget : adapter_test::plugin_adapter<ads::lib_ads_mytarget> {
  Mytarget() : plugin_adapter("mytarget", "MyTargetEvent", "play") {}
};

TEST(Mobvista, StartsOnceWithTheBuildsSdkKey) {
  Mobvista t;
  // The key is read from the running build so that the expected init call further down is composed
  // from it and follows any change of the setting.
  const std::string key = t.run.game.app().settings().mobvista_sdk_key;
  ASSERT_EQ(key.size(), 32u);
  // The start without an app id logs "init" and sets debug mode, and by that uses up the only
  // attempt. The second call adds neither an analytics entry nor a plugin call.
  t.adapter().init(ids(std::nullopt));
  t.adapter().init(ids("app-1"));
  EXPECT_EQ(t.run.take_analytics(), strings{"init"});
  EXPECT_EQ(t.take_calls(), strings{"SetDebugMode(true)"}) << "a first start without app id is never retried";

  Mobvista started;
  started.adapter().init(ids("app-1"));
  EXPECT_EQ(started.take_calls(), (strings{"SetDebugMode(true)", "init(\"app-1\", \"" + key + "\", false, false)"}));

  // An empty key blocks the plugin's init even though the app id is there, but the event listener
  // is still registered exactly once.
  Mobvista keyless([](app::Settings& s) { s.mobvista_sdk_key.clear(); });
  keyless.adapter().init(ids("app-1"));
  EXPECT_EQ(keyless.take_calls(), strings{"SetDebugMode(true)"});
  EXPECT_EQ(keyless.run.game.rt().events().count("MobvistaEvent"), 1u) << "it listens all the same";
}

TEST(Mobvista, RewardedShowNeedsBothIdsAndALoadedVideo) {
  Mobvista t;
  t.adapter().init(ids("app-1"));
  ads::hook h = hook_with_ids("rewarded_video");
  t.adapter().load_rewarded_video(h);
  t.run.game.advance(1000);
  ads::hook no_tid = h;
  // Only the tid is blanked in the copy, so a refused show can be put down to that one id and not
  // to the video, which is loaded by now.
  no_tid.tid = engine::Value();
  // Calls and analytics of the start and the load are dropped here, but the events are kept on
  // purpose: the last check expects the preload event from the load as well.
  t.take_calls();
  t.run.take_analytics();

  t.adapter().show_rewarded_video(no_tid);
  // The show is logged before the ids are checked, so an attempt that shows nothing still counts
  // in analytics.
  EXPECT_EQ(t.run.take_analytics(), strings{"rewarded_show"});
  EXPECT_TRUE(t.take_calls().empty()) << "nothing shown without tid";
  t.adapter().show_rewarded_video(h);
  // Readiness is asked for by placement alone, while the show names the unit first and the
  // placement second.
  EXPECT_EQ(t.take_calls(),
            (strings{"is_video_loaded(\"placement-1\")", "show_video(\"unit-2\", \"placement-1\")"}));
  t.run.game.advance(100);
  EXPECT_EQ(t.take_events(), (strings{"video_event preload true", "video_event displayed"}));
}

TEST(Mytarget, BannerLoadsByPlacementAtTheTopUnlessAligned) {
  Mytarget t;
  // A null value is enough to start this adapter: it takes no ids from its parameters, and its
  // init call carries two flags only.
  t.adapter().init(engine::Value());
  ads::hook h = hook_with_ids("banner");
  t.adapter().load_banner(h);
  h.par["yAlign"] = "bottom";
  t.adapter().load_banner(h);
  // The hide comes before the clock has moved, yet both loads still report their banner below, so
  // hiding does not cancel a pending load.
  t.adapter().hide_banner(h);
  EXPECT_EQ(t.take_calls(), (strings{"SetDebugMode(true)", "init(false, false)",
                                     "load_banner(\"placement-1\", \"top\")",
                                     "load_banner(\"placement-1\", \"bottom\")", "hide_banner()"}));
  t.run.game.advance(1000);
  EXPECT_EQ(t.take_events(), (strings{"banner_event show true", "banner_event show true"}));
}

TEST(Mytarget, APluginWithoutBannersGetsNoBannerCalls) {
  Mytarget t;
  native::AdNetwork& network = t.run.game.app().plugins->ad_network();
  // The current configuration is copied and put back with just the missing methods changed, so the
  // rest of the simulated network behaves as usual.
  native::NetworkConfig config = network.config("mytarget");
  config.missing = {"load_banner", "show_banner", "hide_banner"};
  network.configure("mytarget", config);
  t.adapter().init(engine::Value());
  t.take_calls();
  t.adapter().load_banner(hook_with_ids("banner"));
  t.adapter().show_banner();
  t.adapter().hide_banner();
  t.run.game.advance(1000);
  EXPECT_TRUE(t.take_calls().empty());
  EXPECT_TRUE(t.run.events.empty());
  // The log lines show that each operation got as far as looking for the plugin's method. Empty
  // call and event lists alone would also fit an adapter that returned early.
  for (const char* line : {"load_banner not implemented", "show_banner not implemented", "hide_banner not implemented"})
    EXPECT_TRUE(t.run.game.logged(line)) << line;
}

}  // namespace
