#include "app/settings.hpp"

namespace app {

Settings make_settings(const std::string& targetPlatform, const std::string& platform, int apiLevel,
                       bool debug, const StoreFacts& facts) {
  (void)platform;
  (void)apiLevel;
  Settings s;
  const std::string& t = targetPlatform;

  s.app_version = "1.15";
  s.targetPlatform = t;
  s.orvaneEnterprise = true;
  s.debug = debug;

  if (t == "play" || t == "itunes") s.showAds = true;
  else if (t == "amazon") s.showAds = false;
  // "windows" (and the partner edition) leave showAds absent.

  s.child_directed = true;
  s.dff = false;
  s.ads_free = !is_true(s.showAds);
  s.ads_test_mode = s.debug && true;
  s.orientation = "portrait";

  if (t == "play") {
    s.google_analytics = false;
    s.google_firebase = true;
  } else {
    s.google_analytics = true;
  }

  s.rateDialog = true;
  // Every request to the maker's servers goes over https, old Android devices included: over plain
  // http anyone on the network could rewrite the ad settings, creatives and links the game opens.
  s.network_mode = "https://";
  s.ads_server_host = facts.ads_server_host;
  s.rate_after_days = 1;
  s.rate_after_first_run = 600;

  if (t == "amazon") {
    s.ads_offset = 0;
    s.banners_disabled = true;
  } else if (t == "play") {
    s.ads_provider_mode = "config";
    s.ads_offset = 0;
    s.banners_disabled = true;
    s.crosspromo_version = "v2";
  } else if (t == "itunes") {
    s.ads_provider_mode = "config";
    s.ads_offset = 50;
    s.banners_disabled = false;
    if (s.ads_free) {
      s.parental_gate = true;
      s.rate_after_first_run = 3600;
    }
  }

  if (s.ads_free) {
    s.ads_provider_mode.reset();
    s.ads_offset = 0;
  }

  s.data_file = "data.dat";
  s.session_data_file = "session.dat";
  s.sku = "com.pimvel.tressimo";
  s.appName = "Tressimo";
  s.appLongName = facts.long_name;
  s.appURL = facts.maker_url;
  s.more_games_app_id = "tressimo";
  s.AndroidURL = "https://" + facts.play_host + "/store/apps/details?id=" + s.sku;
  s.IOSURL = "https://" + facts.app_store_host + "/us/app/" + facts.app_store_slug + "/id" + facts.app_store_id +
             "?ls=1&mt=8";
  if (s.ads_free) s.IOSURL = "https://" + facts.app_store_host + "/us/app/";
  s.AmazonURL = "https://" + facts.amazon_host + "/gp/mas/dl/android?p=" + s.sku;
  s.WindowsURL = "zune:navigate?appid=" + facts.windows_app_id;
  s.WindowsReviewURL = "zune:reviewapp?appid=" + facts.windows_app_id;
  s.shortURL = "";
  s.shortAndroidURL = s.AndroidURL;
  s.shortIOSURL = s.IOSURL;
  s.shortAmazonURL = s.AmazonURL;
  s.shortWindowsURL = s.WindowsURL;
  s.attachment_filename = "tressimo.jpg";
  s.email_subject = "Tressimo";
  s.email_message = "iPad and iPhone game download URL:\n" + s.IOSURL + "\n\nAndroid game download URL:\n" +
                    s.AndroidURL + "\n\nAmazon Kindle Fire game download URL:\n" + s.AmazonURL;
  s.gallery_save_message = "Image of your art was saved to Photo library";
  s.rate_dialog_title = "Rate Tressimo";
  s.rate_dialog_message =
      "If you enjoy using Tressimo, would you mind taking a moment to rate it? It wouldn't take more than a "
      "minute. Thanks for your support!";

  if (t == "play") {
    s.ReviewURL = s.AndroidURL;
    s.shortURL = s.shortAndroidURL;
    s.gaId = facts.tracking_id;
  } else if (t == "itunes") {
    s.ReviewURL = s.IOSURL;
    s.shortURL = s.shortIOSURL;
    s.gaId = facts.tracking_id;
  } else if (t == "amazon") {
    s.ReviewURL = s.AmazonURL;
    s.shortURL = s.shortAmazonURL;
    s.gaId = facts.tracking_id;
  } else if (t == "windows") {
    s.ReviewURL = s.WindowsReviewURL;
    s.shortURL = s.shortWindowsURL;
    s.gaId = "";
  }
  // The partner edition gets the "windows" values otherwise, with shortURL empty and no ReviewURL or gaId.

  s.inmobi_sdk_id = facts.inmobi_sdk_id;
  s.mobvista_sdk_key = facts.mobvista_sdk_key;
  return s;
}

}  // namespace app
