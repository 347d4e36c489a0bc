/*
 * Checks the settings value that make_settings builds from a target, a platform name, an API level
 * and an optional debug flag. Every test builds its own values and compares fields, with no game
 * instance or shared state. One table covers the fields that vary by target, and the remaining
 * tests cover links, the network scheme, debug mode and the mail text.
 */
#include "app/settings.hpp"

#include <gtest/gtest.h>

namespace {

using app::make_settings;

// One expected column per target. The optional fields have three states, and an unset value does
// not compare equal to false, so a setting that changes from unset to false fails the test.
struct TargetRow {
  const char* target;
  std::optional<bool> showAds;
  bool ads_free;
  double ads_offset;
  std::optional<bool> banners_disabled;
  std::optional<std::string> provider_mode;
  std::optional<std::string> crosspromo_version;
  std::optional<bool> google_analytics, google_firebase;
};

TEST(Settings, EachTargetGetsItsColumn) {
  // Rows are filled by position, so their order must follow the fields of TargetRow. The last row
  // is a target that is none of the four stores, and it expects the same values as "windows".
  const TargetRow rows[] = {
      {"play", true, false, 0, true, "config", "v2", false, true},
      {"itunes", true, false, 50, false, "config", std::nullopt, true, std::nullopt},
      {"amazon", false, true, 0, true, std::nullopt, std::nullopt, true, std::nullopt},
      {"windows", std::nullopt, true, 0, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt},
      {"tarvessa", std::nullopt, true, 0, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt},
  };
  for (const auto& r : rows) {
    // The comparisons below print no target of their own, so the trace tells which row failed.
    SCOPED_TRACE(r.target);
    const auto s = make_settings(r.target, "Android", 28);
    EXPECT_EQ(s.targetPlatform, r.target);
    EXPECT_EQ(s.showAds, r.showAds);
    EXPECT_EQ(s.ads_free, r.ads_free);
    EXPECT_EQ(s.ads_offset, r.ads_offset);
    EXPECT_EQ(s.banners_disabled, r.banners_disabled);
    EXPECT_EQ(s.ads_provider_mode, r.provider_mode);
    EXPECT_EQ(s.crosspromo_version, r.crosspromo_version);
    EXPECT_EQ(s.google_analytics, r.google_analytics);
    EXPECT_EQ(s.google_firebase, r.google_firebase);
    // The gate rule for ad-free "itunes" builds never fires, so no build has the gate on.
    EXPECT_FALSE(s.parental_gate.has_value());
    EXPECT_EQ(s.rate_after_first_run, 600);
    EXPECT_FALSE(s.debug);
    EXPECT_FALSE(s.ads_test_mode);
    EXPECT_EQ(s.session_data_file, "session.dat");
    EXPECT_EQ(s.app_version, "1.15");
  }
}

TEST(Settings, ReviewLinkAndTrackingIdFollowTheStore) {
  const auto play = make_settings("play", "Android", 28);
  // ReviewURL is optional, and an empty optional never equals a string, so this also proves that
  // the link is set.
  EXPECT_EQ(play.ReviewURL, play.AndroidURL);
  EXPECT_NE(play.AndroidURL.find("/store/apps/details?id=com.pimvel.tressimo"), std::string::npos);
  const auto itunes = make_settings("itunes", "iPhone OS", 0);
  EXPECT_EQ(itunes.ReviewURL, itunes.IOSURL);
  EXPECT_NE(itunes.IOSURL.find("?ls=1&mt=8"), std::string::npos);
  const auto amazon = make_settings("amazon", "Android", 28);
  EXPECT_EQ(amazon.ReviewURL, amazon.AmazonURL);
  EXPECT_NE(amazon.AmazonURL.find("/gp/mas/dl/android?p=com.pimvel.tressimo"), std::string::npos);
  // Ad-free builds link the generic app path of the App Store.
  EXPECT_TRUE(amazon.IOSURL.ends_with("/us/app/"));
  const auto windows = make_settings("windows", "WinPhone", 0);
  EXPECT_EQ(windows.ReviewURL, windows.WindowsReviewURL);
  EXPECT_EQ(windows.gaId, "");
  EXPECT_TRUE(windows.WindowsReviewURL.starts_with("zune:reviewapp?appid="));
  // A target outside the four stores has no store page to review, so the link is unset and not
  // merely blank.
  const auto partner = make_settings("tarvessa", "Android", 28);
  EXPECT_FALSE(partner.ReviewURL.has_value());
  EXPECT_FALSE(partner.gaId.has_value());
  EXPECT_EQ(partner.shortURL, "");
}

TEST(Settings, EveryRequestUsesHttpsEvenOnOldAndroid) {
  // Three neighbouring API levels must give the same scheme, so a switch to plain HTTP at one of
  // them would show up here.
  for (int api : {18, 19, 20}) {
    EXPECT_EQ(make_settings("play", "Android", api).network_mode, "https://") << api;
  }
}

TEST(Settings, DebugSwitchesTestAds) {
  // The fourth argument turns on debug and test ads together. The table test leaves it out and
  // expects both to be off.
  const auto s = make_settings("play", "Android", 28, true);
  EXPECT_TRUE(s.debug);
  EXPECT_TRUE(s.ads_test_mode);
}

TEST(Settings, MailTextListsTheThreeStores) {
  const auto s = make_settings("play", "Android", 28);
  // The expected text is built from the links of the same settings, so a changed link needs no
  // edit here, while a change in wording, order or line breaks does.
  EXPECT_EQ(s.email_message, "iPad and iPhone game download URL:\n" + s.IOSURL + "\n\nAndroid game download URL:\n" +
                                 s.AndroidURL + "\n\nAmazon Kindle Fire game download URL:\n" + s.AmazonURL);
}

}  // namespace
