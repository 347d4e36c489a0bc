// The older EU notice: shown until "Close message", details in the browser, a file without the flag.
#include "promo/eu_policy.hpp"

#include <gtest/gtest.h>

#include "tests/promo/promo_fixture.hpp"

namespace promo_test {
namespace {

// The folder and the options outlive the inner block, while the first harness ends with it. The
// second harness therefore knows of the closing just through the saved file.
TEST(EuPolicy, ShownUntilClosedAlsoAfterARestart) {
  testing_support::TempDir docs;
  HarnessOptions o;
  o.target = "play";
  o.documents = docs.path();
  {
    Harness h(o);
    // With no file yet, the flag reads as 1, which means the notice is due.
    EXPECT_EQ(promo::eu_policy::load_eu_privacy(h.app()), 1.0) << "a fresh install";
    promo::eu_policy::show(h.app());
    const engine::AlertRecord* alert = h.open_alert("Notice");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, promo::eu_policy::message(h.app()));
    EXPECT_NE(alert->message.find("social media"), std::string::npos) << "coppa is absent: the longer text";
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Close message", "See details"}));
    // Answers count from 1 in the order of the buttons, so 2 is "See details" and 1 below is
    // "Close message".
    h.answer(2);
    h.frames(2);
    EXPECT_EQ(h.rt().system().opened_urls(), std::vector<std::string>{"https://www.pimvel.example/eu-policy.shtml"});
    promo::eu_policy::show(h.app());
    ASSERT_TRUE(h.open_alert("Notice")) << "details leave the flag";
    h.answer(1);
    h.frames(2);
    EXPECT_EQ(promo::eu_policy::load_eu_privacy(h.app()), 0.0);
  }
  Harness again(o);
  promo::eu_policy::show(again.app());
  EXPECT_FALSE(again.open_alert("Notice"));
}

// A missing file and a file without the flag differ: the first reads as 1 and shows the notice,
// the second reads as no value and keeps it hidden.
TEST(EuPolicy, AFileWithoutTheFlagShowsNothing) {
  testing_support::TempDir docs;
  write_file(docs.path() / promo::eu_policy::kFile, "other<=>1~");
  HarnessOptions o;
  o.documents = docs.path();
  Harness h(o);
  EXPECT_EQ(promo::eu_policy::load_eu_privacy(h.app()), std::nullopt);
  promo::eu_policy::show(h.app());
  EXPECT_FALSE(h.open_alert("Notice"));
}

}  // namespace
}  // namespace promo_test
