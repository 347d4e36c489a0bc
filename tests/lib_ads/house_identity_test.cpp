// The house-ad network's identity values, installed-package text and query: what the house-ad server
// receives, checked against the peer (the openssl command and the stand-in).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/cipher.hpp"
#include "tests/lib_ads/house_fixture.hpp"
#include "tools/maker_server/identity.hpp"

namespace house_test {
namespace {

// The peer's reading: `openssl enc -d` on the Base64 value with the passphrase; nothing when it fails.
std::optional<std::string> openssl_decipher(const std::string& base64, const std::string& passphrase) {
  const std::string command = "printf %s '" + base64 + "' | openssl enc -d -aes-256-cbc -md md5 -a -A -pass pass:" +
                              passphrase + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

bool have_openssl() { return std::system("command -v openssl >/dev/null 2>&1") == 0; }

const std::string kNoAdid = "00000000-0000-0000-0000-000000000000";
const std::string kSku = "com.pimvel.tressimo";

TEST_F(HouseTest, IdentityValuesOpenWithTheOpensslCommand) {
  if (!have_openssl()) GTEST_SKIP() << "no openssl command on this machine";
  struct Case {
    std::optional<std::string> adid;
    std::string expected;
  };
  for (const Case& c : {Case{std::string(kAdid), kAdid}, Case{std::nullopt, kNoAdid}}) {
    GameSetup setup;
    setup.adid = c.adid;
    ads::lib_ads_pimvel& h = start(setup);
    EXPECT_EQ(h.ADID, c.expected);
    EXPECT_EQ(openssl_decipher(h.AAID, c.expected), c.expected);
    EXPECT_EQ(openssl_decipher(h.ASKU, c.expected), c.expected + kSku);
    EXPECT_EQ(openssl_decipher(h.AAID, "another passphrase"), std::nullopt);
    EXPECT_EQ(h.AAID.find('\n'), std::string::npos);
  }
  // A fresh salt every time: the same identity never travels twice alike.
  EXPECT_NE(engine::encipher_with_passphrase("same", "same"), engine::encipher_with_passphrase("same", "same"));
}

TEST_F(HouseTest, StandInDeciphersTheIdentityOfEveryRequest) {
  started();
  load();
  ASSERT_EQ(last_event(), "preload/true/");
  // The referrer and the creative request travel at once, so the log may hold them in either order.
  const auto creatives = creative_requests();
  ASSERT_EQ(creatives.size(), 1u);
  const auto& creative = creatives[0];
  ASSERT_EQ(creative.plain.size(), 1u);
  EXPECT_EQ(creative.plain[0], std::make_pair(std::string("aaid"), std::string(kAdid)));
  const auto requests = house_requests();
  const auto referrer_at = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.value("ref") == "ref"; });
  ASSERT_NE(referrer_at, requests.end());
  const auto& referrer = *referrer_at;
  ASSERT_EQ(referrer.plain.size(), 1u);
  EXPECT_EQ(referrer.plain[0].second, std::string(kAdid) + kSku);
  // The server's side on its own: a wrong passphrase opens nothing; an unknown id is not guessed.
  EXPECT_EQ(maker_server::decipher_identity(house->AAID, "wrong"), std::nullopt);
  EXPECT_EQ(maker_server::decipher_with_known_ids(house->AAID, {"11111111-0000-0000-0000-000000000000"}), std::nullopt);
  EXPECT_EQ(maker_server::decipher_identity("not base64!", kAdid), std::nullopt);
}

TEST(HousePackages, PrefixesShortenedAndTheTextCutBeforeTheFirstNameThatDoesNotFit) {
  const std::vector<ads::package_code> codes{{"com.pimvel.", "p"}, {"com.tarvessa.", "t"}};
  EXPECT_EQ(ads::shorten_packages({"com.pimvel.salon", "com.tarvessa.zoo", "org.other.app"}, codes),
            "p.salon;t.zoo;org.other.app;");
  EXPECT_EQ(ads::shorten_packages({}, codes), "");

  // 100 names of 24 characters (25 with ";"): 50 fit exactly into 1250; a shorter 51st is not tried.
  std::vector<std::string> names(100, std::string(24, 'a'));
  names[50] = "x";
  bool cut = false;
  const std::string text = ads::shorten_packages(names, {}, ads::kPackageTextLimit, &cut);
  EXPECT_EQ(text.size(), 1250u);
  EXPECT_TRUE(cut);
  EXPECT_EQ(text.back(), ';');
  EXPECT_EQ(text.find('x'), std::string::npos);
  // One character over: the 50th goes too.
  names.assign(100, std::string(25, 'a'));
  EXPECT_EQ(ads::shorten_packages(names, {}).size(), 48u * 26);
}

TEST_F(HouseTest, InstalledPackagesTravelShortenedOnlyWhenThereAreAny) {
  struct Case {
    std::optional<std::vector<std::string>> packages;
    std::string ia;  // "" : no "ia" key at all
  };
  const Case cases[] = {
      {std::vector<std::string>{"com.pimvel.salon", "com.tarvessa.zoo", "org.other.app"}, "p.salon;t.zoo;org.other.app;"},
      {std::vector<std::string>{}, ""},
      {std::nullopt, ""},  // the native library cannot tell
  };
  for (const Case& c : cases) {
    GameSetup setup;
    setup.packages = c.packages;
    server.clear_faults();
    started(setup);
    load();
    const auto creative = creative_requests().back();
    const bool has_ia = std::any_of(creative.query.begin(), creative.query.end(), [](auto& kv) { return kv.first == "ia"; });
    EXPECT_EQ(has_ia, !c.ia.empty());
    EXPECT_EQ(creative.value("ia"), c.ia);
  }
}

TEST_F(HouseTest, BaseQueryInItsOrderWithValuesAsTheyAre) {
  started();
  load(pimvel_hook("97", "&k=v+w/x=&p=1"));
  const auto creative = creative_requests().back();
  std::vector<std::string> keys;
  for (const auto& [k, v] : creative.query) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"o", "s", "aaid", "w", "h", "a", "q", "app_version", "app_version_string",
                                            "build", "api", "k", "p"}));
  EXPECT_EQ(creative.value("o"), "portrait");
  EXPECT_EQ(creative.value("s"), "play");
  EXPECT_EQ(creative.value("aaid"), house->AAID);  // Base64 "+", "/" and "=" unescaped
  EXPECT_EQ(creative.value("w"), "320");
  EXPECT_EQ(creative.value("h"), "480");
  EXPECT_EQ(creative.value("a"), "97");
  EXPECT_EQ(creative.value("q"), "-hd");
  EXPECT_EQ(creative.value("app_version"), "1.15");
  EXPECT_EQ(creative.value("app_version_string"), "1.15");
  EXPECT_EQ(creative.value("build"), "2026.1");
  EXPECT_EQ(creative.value("api"), "28");
  EXPECT_EQ(creative.value("k"), "v+w/x=");  // url_params verbatim
}

TEST_F(HouseTest, QueryValuesThatWouldChangeTheUrlArePercentEncoded) {
  EXPECT_EQ(ads::query_text("1.15 beta&x=1#y%"), "1.15%20beta%26x=1%23y%25");
  EXPECT_EQ(ads::query_text("p.salon;t.zoo;-hd_1.2+a/b=c"), "p.salon;t.zoo;-hd_1.2+a/b=c");
  EXPECT_EQ(ads::query_text(std::string("a\nb\x7f\xc3\xa9", 6)), "a%0Ab%7F%C3%A9");

  GameSetup setup;
  setup.app_version_string = "2.0 beta&evil=1";
  started(setup);
  load();
  const auto creative = creative_requests().back();
  EXPECT_EQ(creative.value("app_version_string"), "2.0%20beta%26evil=1");
  EXPECT_EQ(creative.value("evil"), "");
}

}  // namespace
}  // namespace house_test
