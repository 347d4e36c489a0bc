// The showcase view and the photo: Next fades to the showcase and Back returns to styling as it was;
// Photo saves the screen, with the small logo and without the buttons, to the pictures folder.
// SALON_KEEP_SHOTS=DIR keeps the saved photo and the screen it is compared with there, to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "app/lib_permissions.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "engine/audio.hpp"
#include "engine/files.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "engine/system.hpp"
#include "engine/widgets.hpp"
#include "game/effects.hpp"
#include "game/showcase.hpp"
#include "native/mail_form.hpp"
#include "native/permissions.hpp"
#include "tests/engine/pictures.hpp"
#include "tests/game/glasses_fixture.hpp"
#include "tests/support/audio_log.hpp"

namespace salon_test {
namespace {

namespace fs = std::filesystem;
using engine::Point;

class ShowcaseTest : public GlassesSalonTest {
 protected:
  void start(const std::string& target = "itunes") {
    HarnessOptions o;
    o.target = target;
    enter(4, o);
  }
  void press(const std::shared_ptr<engine::PushButton>& button) {
    ASSERT_TRUE(button->isVisible);
    const Point p = button->localToContent(0, 0);
    h->tap(p.x, p.y);
  }
  void next() {
    press(salon().next_button);
    h->advance(1050);
  }
  void back() {
    press(salon().back_button);
    h->advance(1050);
  }
  bool visible(const char* item) { return salon().current_scene->item(item)->display->isVisible; }
  std::vector<fs::path> photos() { return h->photos(); }
  const engine::AlertRecord* alert(const std::string& title) { return h->open_alert(title); }
  bool enabled(const std::shared_ptr<engine::PushButton>& b) { return b->enabled(); }
  // Something on the stage showing `image`, or a `width` wide rectangle.
  engine::ObjectPtr on_stage(const std::string& image, double width = -1) {
    for (const auto& child : h->rt().stage().children()) {
      if (auto picture = std::dynamic_pointer_cast<engine::ImageRect>(child); picture && picture->image() == image)
        return child;
      if (std::string(child->type()) == "rect" && child->width == width) return child;
    }
    return nullptr;
  }
};

TEST_F(ShowcaseTest, EachBuildShowsItsButtons) {
  struct Case {
    const char* target;
    bool photo;
    bool photo_on_top;
  };
  const Case cases[] = {
      {"play", false, false}, {"itunes", true, false}, {"amazon", true, false}, {"windows", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    start(c.target);
    game::Salon& s = salon();
    EXPECT_TRUE(s.next_button->isVisible);
    EXPECT_TRUE(s.home_button->isVisible);
    EXPECT_FALSE(s.back_button->isVisible);
    EXPECT_FALSE(s.photo_button->isVisible);

    press(s.next_button);
    h->advance(250);  // fading to black: no button shows or answers
    for (const auto& b : {s.next_button, s.back_button, s.home_button, s.photo_button}) {
      EXPECT_FALSE(b->isVisible);
      EXPECT_FALSE(b->enabled());
    }
    h->advance(800);
    EXPECT_FALSE(s.next_button->isVisible);
    EXPECT_TRUE(s.home_button->isVisible);
    EXPECT_TRUE(s.back_button->isVisible);
    EXPECT_EQ(s.photo_button->isVisible, c.photo);
    EXPECT_EQ(s.photo_button->y < 240, c.photo_on_top);
    for (const auto& b : {s.next_button, s.back_button, s.home_button, s.photo_button}) EXPECT_TRUE(b->enabled());

    back();
    EXPECT_TRUE(s.next_button->isVisible);
    EXPECT_TRUE(s.home_button->isVisible);
    EXPECT_FALSE(s.back_button->isVisible);
    EXPECT_FALSE(s.photo_button->isVisible);
  }
}

TEST_F(ShowcaseTest, TheShowcaseHidesTheSalonAndPresentsTheCharacter) {
  start();
  game::Salon& s = salon();
  press(s.next_button);
  h->advance(480);  // not black yet: nothing has changed behind the fade
  EXPECT_TRUE(s.navigator_group->isVisible);
  EXPECT_DOUBLE_EQ(s.character_group->xScale, 0.85);
  h->advance(100);
  EXPECT_FALSE(s.navigator_group->isVisible);
  EXPECT_FALSE(visible("back_overlay"));
  EXPECT_FALSE(visible("chair"));
  EXPECT_FALSE(visible("bg_light"));
  EXPECT_TRUE(visible("background"));
  EXPECT_DOUBLE_EQ(s.character_group->xScale, 1);
  EXPECT_DOUBLE_EQ(s.character_group->yScale, 1);
  EXPECT_DOUBLE_EQ(s.character_group->y, 480 - 130);
  EXPECT_TRUE(h->rt().particles().is_active(game::EndShineEmmiter));
  EXPECT_EQ(plays("success1"), 1);
  EXPECT_EQ(character().current_expression, "happy");
  EXPECT_DOUBLE_EQ(character().head_rise, 0.5);
  h->advance(500);
  EXPECT_FALSE(h->find("transition_rect"));

  back();
  EXPECT_TRUE(s.navigator_group->isVisible);
  EXPECT_TRUE(visible("back_overlay"));
  EXPECT_TRUE(visible("chair"));
  EXPECT_TRUE(visible("bg_light"));
  EXPECT_DOUBLE_EQ(s.character_group->xScale, 0.85);
  EXPECT_DOUBLE_EQ(s.character_group->y, 480 - 160);
  EXPECT_FALSE(h->rt().particles().get_emitter(game::EndShineEmmiter));
  EXPECT_EQ(character().current_expression, "normal");
  EXPECT_DOUBLE_EQ(character().head_rise, 1);
}

TEST_F(ShowcaseTest, NextTakesTheToolInUseOffBeforeTheScreenIsBlack) {
  start();
  const int scissors = 6;
  to_page(1);
  const Point p = on_screen(slot(scissors));
  h->tap(p.x, p.y + 10);
  h->advance(350);
  ASSERT_TRUE(slot(scissors).glow->isVisible);
  ASSERT_TRUE(h->rt().particles().get_emitter(game::HairCutEmmiter));
  // A tool sound still playing.
  salon().tool_channel = h->app().sounds->play_sound("shaver", std::nullopt, -1);
  ASSERT_TRUE(salon().tool_channel);
  const int channel = *salon().tool_channel;

  press(salon().next_button);
  auto black = h->find("transition_rect");
  ASSERT_TRUE(black);
  EXPECT_LT(black->alpha, 0.5);
  EXPECT_FALSE(salon().tool_channel);
  EXPECT_FALSE(h->rt().particles().get_emitter(game::HairCutEmmiter));
  EXPECT_FALSE(slot(scissors).glow->isVisible);
  EXPECT_TRUE(testing_support::faded(h->rt().audio(), channel));
}

TEST_F(ShowcaseTest, NothingBehindTheFadeCanBeTouched) {
  start();
  press(salon().next_button);
  h->advance(100);
  // A tap on a tool of the shelf while the screen darkens selects nothing.
  const Point p = on_screen(slot(1));
  h->tap(p.x, p.y + 20);
  EXPECT_FALSE(slot(1).glow->isVisible);
}

TEST_F(ShowcaseTest, WornGlassesCannotBeTouchedInTheShowcaseAndCanAgainAfterBack) {
  start();
  wear(kFirstGlasses);
  const auto g = glasses();
  ASSERT_TRUE(g);
  const Point styled = where(*g);
  to_page(0);
  next();
  const Point shown = where(*g);
  EXPECT_NE(shown.y, styled.y);  // the character stands larger and lower
  h->down(shown.x, shown.y);
  EXPECT_FALSE(g->isFocus);
  carry(shown, {shown.x + 50, shown.y + 50});
  h->up(shown.x + 50, shown.y + 50);
  h->advance(400);
  EXPECT_EQ(g->group, "head");
  EXPECT_EQ(g->display->parent(), character().hair_group.get());
  EXPECT_NEAR(where(*g).x, shown.x, 0.5);

  back();
  // Styling as it was: the shelf on its first page, the glasses on the face and the slot still away.
  EXPECT_EQ(nav().shelf_page, 0);
  EXPECT_FALSE(slot(kFirstGlasses).display->isVisible);
  EXPECT_NEAR(where(*g).x, styled.x, 0.5);
  EXPECT_NEAR(where(*g).y, styled.y, 1.5);
  const Point again = where(*g);
  h->down(again.x, again.y);
  EXPECT_TRUE(g->isFocus);
  EXPECT_EQ(g->display->parent(), salon().navigator_group.get());
  h->up(again.x, again.y);
}

TEST_F(ShowcaseTest, APhotoIsSavedWithTheSoundTheFlashAndTheSuccessAlert) {
  start();
  next();
  press(salon().photo_button);
  for (const auto& b : {salon().photo_button, salon().home_button, salon().back_button}) EXPECT_FALSE(enabled(b));
  h->advance(150);
  EXPECT_TRUE(photos().empty());  // the buttons come up first
  EXPECT_TRUE(salon().photo_button->isVisible);
  h->advance(100);
  ASSERT_EQ(photos().size(), 1u);
  EXPECT_EQ(photos()[0].extension(), ".png");
  EXPECT_EQ(plays("camera"), 1);
  EXPECT_TRUE(salon().photo_button->isVisible);  // shown again, not yet answering
  EXPECT_FALSE(enabled(salon().photo_button));
  EXPECT_FALSE(on_stage("images/UI/logo_small.png"));
  EXPECT_TRUE(on_stage("", 780));  // the flash
  EXPECT_FALSE(alert("Success"));

  h->advance(1000);
  const engine::AlertRecord* a = alert("Success");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->message, "Image of your art was saved to Photo library");
  EXPECT_EQ(a->buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(enabled(salon().photo_button));
  h->answer(1);
  h->frames(2);
  for (const auto& b : {salon().photo_button, salon().home_button, salon().back_button}) EXPECT_TRUE(enabled(b));
}

TEST_F(ShowcaseTest, TwoQuickPressesTakeOnePhoto) {
  start();
  next();
  press(salon().photo_button);
  h->advance(50);
  const Point p = salon().photo_button->localToContent(0, 0);
  h->tap(p.x, p.y);
  game::take_photo(salon());  // even a request that gets past the button
  h->advance(1500);
  EXPECT_EQ(photos().size(), 1u);
  EXPECT_EQ(plays("camera"), 1);
  EXPECT_EQ(h->rt().alerts().open().size(), 1u);
}

TEST_F(ShowcaseTest, AFailedSaveShowsNoSuccessAndGivesTheButtonsBack) {
  start();
  next();
  // The pictures folder cannot be made: a file stands in its way.
  const fs::path blocker = h->documents() / "not_a_folder";
  std::ofstream(blocker) << "x";
  h->rt().system().pictures_dir = blocker / "Pictures";
  press(salon().photo_button);
  h->advance(300);
  EXPECT_EQ(plays("camera"), 1);  // the flash and the sound still come
  h->advance(1000);
  EXPECT_FALSE(alert("Success"));
  for (const auto& b : {salon().photo_button, salon().home_button, salon().back_button}) EXPECT_TRUE(enabled(b));
}

TEST_F(ShowcaseTest, OnWindowsAPhotoOnlyFlashes) {
  start("windows");
  next();
  press(salon().photo_button);
  h->advance(250);
  EXPECT_EQ(plays("camera"), 1);
  EXPECT_TRUE(photos().empty());
  h->advance(1000);
  EXPECT_TRUE(h->rt().alerts().open().empty());
  for (const auto& b : {salon().photo_button, salon().home_button, salon().back_button}) EXPECT_TRUE(enabled(b));
}

TEST_F(ShowcaseTest, WithoutTheStorageGrantThePhotoWaitsForIt) {
  start("amazon");  // Android, API level 28, nothing granted
  next();
  press(salon().photo_button);
  h->advance(300);
  EXPECT_TRUE(photos().empty());
  EXPECT_EQ(plays("camera"), 0);
  ASSERT_EQ(app::lib_permissions::popup(h->app()).open(), 1u);
  ASSERT_TRUE(app::lib_permissions::popup(h->app()).allow());
  h->advance(300);
  EXPECT_EQ(photos().size(), 1u);
  EXPECT_EQ(plays("camera"), 1);
}

TEST_F(ShowcaseTest, AGrantThatArrivesAfterBackLeavesTheStylingButtonsAsTheyWere) {
  start("amazon");
  next();
  press(salon().photo_button);
  h->advance(50);
  back();
  ASSERT_TRUE(app::lib_permissions::popup(h->app()).allow());
  h->advance(300);
  EXPECT_EQ(photos().size(), 1u);
  EXPECT_TRUE(salon().next_button->isVisible);
  EXPECT_TRUE(salon().home_button->isVisible);
  EXPECT_FALSE(salon().back_button->isVisible);
  EXPECT_FALSE(salon().photo_button->isVisible);
}

TEST_F(ShowcaseTest, ARefusedGrantTakesNoPhoto) {
  start("amazon");
  next();
  press(salon().photo_button);
  h->advance(50);
  ASSERT_TRUE(app::lib_permissions::popup(h->app()).deny());
  h->advance(1500);
  EXPECT_TRUE(photos().empty());
  EXPECT_TRUE(h->rt().alerts().open().empty());
}

// The mean difference of the colour channels of two pictures over a rectangle of content units.
double difference(const engine_test::Picture& a, const engine_test::Picture& b, double x0, double y0, double x1,
                  double y1, double pixels_per_unit) {
  double sum = 0;
  int n = 0;
  for (int y = static_cast<int>(y0 * pixels_per_unit); y < static_cast<int>(y1 * pixels_per_unit); ++y)
    for (int x = static_cast<int>(x0 * pixels_per_unit); x < static_cast<int>(x1 * pixels_per_unit); ++x) {
      const engine_test::Rgba p = a.at(x, y), q = b.at(x, y);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      ++n;
    }
  return n ? sum / n : 0;
}

TEST_F(ShowcaseTest, TheSavedPictureHasTheLogoAndNoButtons) {
  start("itunes");
  next();
  h->advance(5500);  // the sparkles have faded
  const fs::path dir = h->documents() / "shots";
  fs::create_directories(dir);
  ASSERT_TRUE(h->screenshot(dir / "with_buttons.png"));
  press(salon().photo_button);
  h->advance(220);
  ASSERT_EQ(photos().size(), 1u);
  // The same screen without the buttons and the flash.
  for (const auto& b : {salon().photo_button, salon().home_button, salon().back_button}) b->isVisible = false;
  auto flash = on_stage("", 780);
  ASSERT_TRUE(flash);
  flash->isVisible = false;
  ASSERT_TRUE(h->screenshot(dir / "without_buttons.png"));

  if (const char* keep = std::getenv("SALON_KEEP_SHOTS")) {
    fs::copy_file(photos()[0], fs::path(keep) / "photo.png", fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "with_buttons.png", fs::path(keep) / "with_buttons.png", fs::copy_options::overwrite_existing);
  }
  const engine_test::Picture photo(photos()[0]), with(dir / "with_buttons.png"), without(dir / "without_buttons.png");
  ASSERT_TRUE(photo.ok());
  EXPECT_EQ(photo.width(), 640);
  EXPECT_EQ(photo.height(), 960);
  const double k = 2;  // pixels per content unit
  // Where each button is, the photo matches the screen without the buttons.
  for (const auto& b : {salon().photo_button, salon().home_button, salon().back_button}) {
    SCOPED_TRACE(b->name);
    const engine::Bounds r = b->contentBounds();
    ASSERT_GT(r.yMin, 55);  // clear of the logo
    EXPECT_LT(difference(photo, without, r.xMin + 4, r.yMin + 4, r.xMax - 4, r.yMax - 4, k), 4);
    EXPECT_GT(difference(photo, with, r.xMin + 4, r.yMin + 4, r.xMax - 4, r.yMax - 4, k), 20);
  }
  // The logo at the top left.
  EXPECT_GT(difference(photo, without, 5, 5, 117, 55, k), 20);
  // Away from the corners the photo is the screen.
  EXPECT_LT(difference(photo, without, 100, 300, 220, 340, k), 6);
}

// The share by mail, which no control asks for.
class MailShareTest : public ShowcaseTest {
 protected:
  fs::path attachment() { return h->rt().files().root(engine::Dir::Temporary) / "tressimo.jpg"; }
  const std::vector<native::MailRequest>& mails() { return game::mail_form(h->app()).shown(); }
  bool logo_in_interface() {
    for (const auto& child : salon().interface_group->children())
      if (auto picture = std::dynamic_pointer_cast<engine::ImageRect>(child);
          picture && picture->image() == "images/UI/logo_small.png")
        return true;
    return false;
  }
};

TEST_F(MailShareTest, TheSceneGoesToTheTemporaryFolderAndIntoTheMailForm) {
  start("itunes");
  next();
  h->advance(5500);  // the sparkles have faded
  game::Salon& s = salon();
  game::mail_share(s);
  game::mail_share(s);  // one share at a time
  for (const auto& b : {s.photo_button, s.home_button, s.back_button}) EXPECT_FALSE(b->isVisible);
  h->advance(150);
  EXPECT_FALSE(fs::exists(attachment()));  // the buttons go first
  EXPECT_TRUE(mails().empty());
  h->advance(100);

  ASSERT_EQ(mails().size(), 1u);
  const native::MailRequest& mail = mails()[0];
  EXPECT_EQ(mail.subject, "Tressimo");
  EXPECT_EQ(mail.body, h->app().settings().email_message);
  EXPECT_TRUE(mail.body.starts_with("iPad and iPhone game download URL:\nhttps://"));
  ASSERT_EQ(mail.attachments.size(), 1u);
  EXPECT_EQ(mail.attachments[0].file, attachment());
  EXPECT_EQ(mail.attachments[0].type, "image");
  for (const auto& b : {s.photo_button, s.home_button, s.back_button}) EXPECT_TRUE(b->isVisible);
  EXPECT_FALSE(logo_in_interface());
  EXPECT_TRUE(photos().empty());                        // not a photo
  EXPECT_TRUE(h->rt().system().opened_urls().empty());  // headless: no mail client
  EXPECT_EQ(plays("camera"), 0);

  // The picture is the screen with the logo and without the buttons (a JPEG: near, not equal).
  const fs::path with_buttons = h->documents() / "with_buttons.png", without_buttons = h->documents() / "without.png";
  ASSERT_TRUE(h->screenshot(with_buttons));
  for (const auto& b : {s.photo_button, s.home_button, s.back_button}) b->isVisible = false;
  ASSERT_TRUE(h->screenshot(without_buttons));
  for (const auto& b : {s.photo_button, s.home_button, s.back_button}) b->isVisible = true;
  if (const char* keep = std::getenv("SALON_KEEP_SHOTS"))
    fs::copy_file(attachment(), fs::path(keep) / "mail.jpg", fs::copy_options::overwrite_existing);
  const engine_test::Picture picture(attachment()), with(with_buttons), without(without_buttons);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.width(), 640);
  EXPECT_EQ(picture.height(), 960);
  const double k = 2;  // pixels per content unit
  for (const auto& b : {s.photo_button, s.home_button, s.back_button}) {
    SCOPED_TRACE(b->name);
    const engine::Bounds r = b->contentBounds();
    EXPECT_LT(difference(picture, without, r.xMin + 4, r.yMin + 4, r.xMax - 4, r.yMax - 4, k), 12);
    EXPECT_GT(difference(picture, with, r.xMin + 4, r.yMin + 4, r.xMax - 4, r.yMax - 4, k), 20);
  }
  EXPECT_GT(difference(picture, without, 5, 5, 117, 55, k), 20);  // the logo
  EXPECT_LT(difference(picture, without, 100, 300, 220, 340, k), 12);

  game::mail_share(s);  // the share is over: another may start
  h->advance(250);
  EXPECT_EQ(mails().size(), 2u);
}

TEST_F(MailShareTest, TheButtonsComeBackAsTheyWereAndAFailedSaveOpensNoForm) {
  start("play");
  game::Salon& s = salon();
  // Something that is no file stands in the attachment's place: the picture cannot be saved.
  fs::create_directories(attachment() / "blocker");
  game::mail_share(s);
  h->advance(250);
  EXPECT_TRUE(mails().empty());
  EXPECT_FALSE(logo_in_interface());
  // Styling, as it was: Next and Home.
  EXPECT_TRUE(s.next_button->isVisible);
  EXPECT_TRUE(s.home_button->isVisible);
  EXPECT_FALSE(s.back_button->isVisible);
  EXPECT_FALSE(s.photo_button->isVisible);

  fs::remove_all(attachment());
  game::mail_share(s);
  h->advance(250);
  EXPECT_EQ(mails().size(), 1u);
}

// The desktop's mail form opens the mail client with a link that carries the subject and the message.
TEST(MailLink, SubjectAndMessageArePercentEncodedWithCrLfLineBreaks) {
  struct Case {
    const char* subject;
    const char* body;
    const char* link;
  };
  const Case cases[] = {
      {"Tressimo", "", "mailto:?subject=Tressimo&body="},
      {"a b", "line\nnext", "mailto:?subject=a%20b&body=line%0D%0Anext"},
      {"x", "one\r\ntwo\rthree", "mailto:?subject=x&body=one%0D%0Atwo%0D%0Athree"},
      {"&=?#%+", "https://a.b/c?d=1&e", "mailto:?subject=%26%3D%3F%23%25%2B&body=https%3A%2F%2Fa.b%2Fc%3Fd%3D1%26e"},
      {"-._~", "\xC3\xA4", "mailto:?subject=-._~&body=%C3%A4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(native::mailto_link({c.subject, c.body, {}}), c.link);
  }
}

}  // namespace
}  // namespace salon_test
