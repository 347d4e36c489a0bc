/*
 * Checks when saving to external storage may go ahead and how the player is asked when it may not.
 * A check either answers true at once or opens a native popup and answers nothing; the outcome
 * then arrives as an event on a later frame. Each case therefore prepares the simulated device,
 * runs the check, answers through the popup or its desktop alert, and steps the runtime before
 * counting events. The last test drives the popup alone, to cover its lifetime.
 */
#include "app/lib_permissions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/events.hpp"
#include "engine/system.hpp"
#include "native/permissions.hpp"
#include "tests/app/utils_fixture.hpp"

namespace {

using utils_test::Game;
using utils_test::GameOptions;

// The full name of the permission. The device may also list the grant as "Storage", and the tests
// keep the two apart because they do not have the same effect everywhere.
constexpr const char* kWrite = "android.permission.WRITE_EXTERNAL_STORAGE";

// Counts "gotStoragePermissionEvent" and keeps the last one.
struct Approvals {
  int count = 0;
  engine::Value last;
  // The listener holds `this`, so the object must stay in place and alive whenever the runtime
  // dispatches events.
  explicit Approvals(Game& g) {
    g.rt->events().add("gotStoragePermissionEvent", [this](const engine::Value& e) {
      ++count;
      last = e;
    });
  }
};

TEST(LibPermissions, DevicesThatNeedNoPromptAnswerTrueAtOnce) {
  struct Case {
    const char* platform;
    const char* environment;
    int api;
    std::vector<std::string> granted;
  };
  // The first four rows hold no grant and pass because of the platform, the simulator or an API
  // level below 23. The last two need a grant and pass with either of its names.
  const Case cases[] = {
      {"iPhone OS", "device", 28, {}},
      {"WinPhone", "device", 28, {}},
      {"Android", "simulator", 28, {}},
      {"Android", "device", 22, {}},
      {"Android", "device", 23, {kWrite}},
      {"Android", "device", 30, {"Storage"}},
  };
  for (const Case& c : cases) {
    Game g;
    auto& device = g.rt->device();
    device.platform = c.platform;
    device.environment = c.environment;
    device.apiLevel = c.api;
    device.grantedPermissions = c.granted;
    EXPECT_EQ(app::lib_permissions::check_storage(*g.app), std::optional<bool>(true))
        << c.platform << " " << c.environment << " " << c.api;
    EXPECT_TRUE(g.rt->alerts().open().empty());
    // The popup is created on first use, so a null pointer shows that the request path was not
    // entered.
    EXPECT_EQ(g.app->permission_popup, nullptr) << "no popup was needed";
  }
}

TEST(LibPermissions, MissingPermissionShowsTheNativeRequestAndAnswersNothing) {
  Game g;
  g.rt->device().apiLevel = 23;
  // An unrelated grant must not count as storage access.
  g.rt->device().grantedPermissions = {"android.permission.INTERNET"};
  // An empty result means that the player has been asked, which a caller must not confuse with a
  // yes or a final no.
  EXPECT_EQ(app::lib_permissions::check_storage(*g.app), std::nullopt);

  // Held by reference, so the second check further down shows up in the same list.
  const auto& requests = app::lib_permissions::popup(*g.app).requests();
  ASSERT_EQ(requests.size(), 1u);
  const native::PermissionRequest& r = requests[0];
  EXPECT_EQ(r.appPermission, kWrite);
  EXPECT_EQ(r.urgency, "Critical");
  EXPECT_EQ(r.rationaleTitle, "Write external storage required");
  EXPECT_EQ(r.rationaleDescription, "This app needs to access your external storage to save image! Re-request now?");
  EXPECT_EQ(r.settingsRedirectTitle, "Alert");
  EXPECT_EQ(r.settingsRedirectDescription,
            "Without the ability to access external storage, this app can't function properly. Please grant write "
            "external storage within Settings.");
  EXPECT_EQ(g.rt->alerts().open().size(), 1u) << "the desktop shows the popup as an alert";

  // A second check while the first popup is open asks again.
  EXPECT_EQ(app::lib_permissions::check_storage(*g.app), std::nullopt);
  EXPECT_EQ(requests.size(), 2u);
}

// Although check_storage() accepts both names, the event depends on "Storage" being in the answer:
// the full name alone dispatches nothing.
TEST(LibPermissions, OnlyAGrantUnderStorageDispatchesTheEventOnALaterFrame) {
  struct Case {
    const char* what;
    std::vector<std::string> granted;
    int events;
  };
  const Case cases[] = {
      {"both names", {kWrite, "Storage"}, 1},
      {"group name", {"Storage"}, 1},
      {"full name only", {kWrite}, 0},
      {"refused", {}, 0},
  };
  for (const Case& c : cases) {
    Game g;
    Approvals approvals(g);
    ASSERT_EQ(app::lib_permissions::check_storage(*g.app), std::nullopt);
    ASSERT_TRUE(app::lib_permissions::popup(*g.app).answer(c.granted)) << c.what;
    // The answer is only queued by the call; step() delivers it, so callers never see the event in
    // the middle of their own code.
    EXPECT_EQ(approvals.count, 0) << c.what << ": answered inside the call";
    g.rt->step();
    EXPECT_EQ(approvals.count, c.events) << c.what;
    if (c.events) {
      EXPECT_EQ(approvals.last["status"], "approved");
    }
    EXPECT_EQ(app::lib_permissions::popup(*g.app).open(), 0u);
  }
}

TEST(LibPermissions, ThePlayersAllowIsRememberedByTheDevice) {
  Game g;
  Approvals approvals(g);
  ASSERT_EQ(app::lib_permissions::check_storage(*g.app), std::nullopt);
  ASSERT_TRUE(g.rt->alerts().answer(2));  // "Allow", as a person would press it
  g.rt->step();
  EXPECT_EQ(approvals.count, 1);
  // The caller tries again and may save now, without another prompt.
  EXPECT_EQ(app::lib_permissions::check_storage(*g.app), std::optional<bool>(true));
  // Still one request: the second check was settled by the grant now stored on the device.
  EXPECT_EQ(app::lib_permissions::popup(*g.app).requests().size(), 1u);
}

TEST(LibPermissions, DismissingThePopupIsARefusal) {
  Game g;
  Approvals approvals(g);
  ASSERT_EQ(app::lib_permissions::check_storage(*g.app), std::nullopt);
  // Index 0 closes the alert without choosing a button.
  ASSERT_TRUE(g.rt->alerts().answer(0));
  g.rt->step();
  EXPECT_EQ(approvals.count, 0);
  EXPECT_EQ(app::lib_permissions::check_storage(*g.app), std::nullopt) << "still not granted";
}

TEST(LibPermissions, DebugLinesCarryTheTagOnlyInDebugBuilds) {
  for (const bool debug : {false, true}) {
    // One game serves both messages: the first check takes the branch for other platforms, then
    // the switch to Android leads the second one to the popup.
    Game g({.target = "itunes", .debug = debug});
    app::lib_permissions::check_storage(*g.app);
    g.rt->device().platform = "Android";
    app::lib_permissions::check_storage(*g.app);
    // Compares the tag and the ending only, which skips the changing text inside the parentheses.
    auto has = [&](const std::string& tail) {
      for (const auto& line : g.log)
        if (line.rfind("LIB_PERMISSIONS (", 0) == 0 && line.ends_with("): " + tail)) return true;
      return false;
    };
    EXPECT_EQ(has("You're in the Orvane Simulator or not Android."), debug);
    EXPECT_EQ(has("NATIVE POPUP"), debug);
    if (!debug) {
      EXPECT_TRUE(g.log.empty());
    }
  }
}

TEST(PermissionPopup, AnswersWithNothingOpenAreRefusedAndLateAnswersAreDropped) {
  Game g;
  int heard = 0;
  {
    native::PermissionPopup popup(*g.rt);
    EXPECT_FALSE(popup.answer({"Storage"}));
    EXPECT_FALSE(popup.allow());
    popup.requestAppPermission({kWrite, "Critical", "", "", "", ""}, [&](const auto&) { ++heard; });
    ASSERT_TRUE(popup.allow());
    // The request counts as closed as soon as it is answered, even though its callback has not run
    // yet.
    EXPECT_FALSE(popup.deny()) << "already answered";
  }
  g.rt->step();  // the popup is gone: its answer goes nowhere
  EXPECT_EQ(heard, 0);
  EXPECT_TRUE(g.rt->alerts().open().empty());
}

}  // namespace
