// Scene objects on a headless runtime: ownership, release order, pause, layers and groups, pictures
// and sounds.
#include "app/lib_object.hpp"

#include <gtest/gtest.h>

#include "engine/audio.hpp"
#include "engine/timers.hpp"
#include "tests/app/shell_fixture.hpp"

namespace {

using app::ImageDef;
using app::Item;
using app::SceneObject;
using app::SceneObjectPtr;

// Tests start work of a known length, act on the object, then advance the clock past that length,
// so a counter still at zero means the work was cancelled and not merely early. The helpers come
// in two forms because an object's main slots take owning handles, while its named tables take
// bare ids.
class SceneObjectTest : public shell_test::ShellTest {
 protected:
  // new_object() returns a group without a parent, so the group is put on the stage here. The
  // search by name from the stage and the index_of() check rely on that. Nested objects are built
  // with new_object() directly, since their owner holds them instead.
  SceneObjectPtr make(const app::ObjectParams& p = {}) {
    auto o = app::lib_object::new_object(app(), p);
    rt().stage().insert(o->group);
    return o;
  }
  // A one-shot timer that counts its firings into `fired`.
  engine::TimerId count_after(double ms, int& fired) {
    // The callback keeps a reference to `fired`, so the caller's counter must live until the timer
    // has fired or been cancelled.
    return rt().timers().after(ms, [&fired](int) { ++fired; });
  }
  // The count rises only when the move completes, so a cancelled tween leaves `done` where it was.
  // `done` is held by reference and has to outlive the tween.
  engine::TweenId move_to(const engine::ObjectPtr& o, double x, double ms, int& done) {
    engine::TweenTo to;
    to.x = x;
    engine::TweenOptions opt;
    opt.time = ms;
    opt.onComplete = [&done] { ++done; };
    return rt().transitions().to(o, to, opt);
  }
  // The same, owned: for the named fields of a record.
  engine::Timer owned_count_after(double ms, int& fired) { return engine::own(rt().timers(), count_after(ms, fired)); }
  // Wraps the id from move_to() in an owning handle, the form set_transition() takes for the main
  // slot of an object or an item.
  engine::Tween owned_move_to(const engine::ObjectPtr& o, double x, double ms, int& done) {
    return engine::own(rt().transitions(), move_to(o, x, ms, done));
  }
};

TEST_F(SceneObjectTest, NewObjectIsAGroupOrAClippingContainer) {
  // A clipping container needs the flag and both sizes. With the height missing, or the flag off,
  // the same call falls back to a plain group without an error.
  struct Case {
    app::ObjectParams params;
    std::string type;
  } cases[] = {
      {{}, "group"},
      {{true, 100, 50}, "container"},
      {{true, 100, std::nullopt}, "group"},
      {{false, 100, 50}, "group"},
  };
  for (const auto& c : cases) {
    auto o = app::lib_object::new_object(app(), c.params);
    EXPECT_EQ(o->group->type(), c.type);
    EXPECT_EQ(o->display, o->group);
    // The caller decides where the object is shown; nothing is inserted for it.
    EXPECT_EQ(o->group->parent(), nullptr);
    EXPECT_TRUE(o->items.empty() && o->groups.empty() && o->layers.empty() && o->timers.empty());
  }
}

// Pins the order inside destroy(): the hook comes first, and only then are the sound, timers,
// items and group released. A hook may therefore still read any of them through `self`.
TEST_F(SceneObjectTest, OnDestroyRunsFirstWhileEverythingStillExists) {
  auto o = make();
  auto pic = o->add_item("pic", o->add_image({.image = "images/pic.png", .width = 40, .height = 20}, o->group.get()));
  ASSERT_TRUE(pic);
  int fired = 0;
  o->timers["tick"] = count_after(100, fired);
  o->play_sound("shower");
  ASSERT_TRUE(o->sound_channel);
  // Copied now because destroy() clears sound_channel, while the checks after it still need the
  // number.
  const int channel = *o->sound_channel;

  bool seen = false;
  o->on_destroy = [&](SceneObject& self) {
    seen = true;
    EXPECT_TRUE(self.items.contains("pic"));
    EXPECT_TRUE(self.timers.contains("tick"));
    // An entry in the table does not prove that the timer is still running, so the runtime is
    // asked as well.
    EXPECT_TRUE(rt().timers().active(self.timers.get("tick")));
    EXPECT_EQ(self.sound_channel, channel);
    EXPECT_TRUE(rt().audio().is_playing(channel));
    EXPECT_TRUE(pic->display->is_live());
  };
  o->destroy();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(o->sound_channel);
  EXPECT_FALSE(rt().audio().is_playing(channel));
  EXPECT_TRUE(o->items.empty());
  EXPECT_TRUE(o->timers.empty());
  EXPECT_FALSE(o->group->is_live());
  EXPECT_FALSE(pic->display->is_live());
  // The timer was due at 100 ms; going to 200 shows that it was cancelled, not just dropped from
  // the table.
  rt().advance(200);
  EXPECT_EQ(fired, 0);
}

// Fills every kind of slot the object has, then checks that one destroy() empties them all,
// including those of its items, layers and nested objects.
TEST_F(SceneObjectTest, DestroyReleasesEveryTableAndTheMainSlots) {
  auto o = make();
  auto outside = rt().newGroup(&rt().stage());  // an item shown outside the record
  // This rectangle is not below o->group, so removing that group would not take it away. Only the
  // release of each entry in `items` can reach it.
  auto stray = rt().newRect(outside.get(), 0, 0, 10, 10);
  o->add_item("stray", stray);
  auto layer = o->add_layer("back");
  auto grp = o->add_group("front");
  auto nested = app::lib_object::new_object(app());
  o->group->insert(nested->group);
  o->add_item("nested", nested);
  int nested_destroyed = 0;
  // Counts how often destruction reaches the nested object's own hook, which shows that it is
  // destroyed through destroy() and not simply taken off the screen.
  nested->on_destroy = [&](SceneObject&) { ++nested_destroyed; };

  int fired = 0, done = 0;
  // From here on, three timers and three tweens are all due at 50 ms, spread over the object, an
  // item and a layer. The advance to 200 ms below would let any survivor raise a counter.
  o->set_timer(owned_count_after(50, fired));
  o->timers["named"] = count_after(50, fired);
  o->set_transition(owned_move_to(o->group, 100, 50, done));
  o->transitions["named"] = move_to(o->group, 100, 50, done);
  o->items["stray"]->set_transition(owned_move_to(stray, 50, 50, done));
  o->layers["back"]->set_timer(owned_count_after(50, fired));
  o->data["k"] = 1;
  o->params["p"] = 2;
  o->channels["c"] = 3;

  o->destroy();
  rt().advance(200);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(nested_destroyed, 1);
  EXPECT_FALSE(nested->group->is_live());
  EXPECT_FALSE(stray->is_live());
  // The outside group itself does not belong to the object: it loses the item but is not
  // destroyed.
  EXPECT_EQ(outside->numChildren(), 0);
  EXPECT_FALSE(layer->is_live());
  EXPECT_FALSE(grp->is_live());
  EXPECT_FALSE(o->held("transition"));
  EXPECT_FALSE(o->held("timer"));
  EXPECT_TRUE(o->transitions.empty() && o->groups.empty() && o->layers.empty() && o->channels.empty());
  EXPECT_TRUE(o->data.isNull());
  EXPECT_TRUE(o->params.isNull());
  // Children are counted from 1, so index 0 means the stage no longer holds the group.
  EXPECT_EQ(rt().stage().index_of(o->group.get()), 0);

  // A second destroy runs the hook again and finds nothing else.
  int hook = 0;
  // The hook is set again so that the count covers the second call alone. No flag stops a repeated
  // destroy(), so a hook must cope with running twice; the nested count stays at 1 because `items`
  // is already empty.
  o->on_destroy = [&](SceneObject&) { ++hook; };
  o->destroy();
  EXPECT_EQ(hook, 1);
  EXPECT_EQ(nested_destroyed, 1);
}

// The unnamed slot and the named tables are separate: cancelling without a name must not sweep up
// named work, and an unknown name must do nothing.
TEST_F(SceneObjectTest, CancelWithoutANameTouchesOnlyTheMainSlot) {
  auto o = make();
  int main_fired = 0, named_fired = 0, main_done = 0, named_done = 0;
  o->set_timer(owned_count_after(50, main_fired));
  o->timers["t"] = count_after(50, named_fired);
  o->set_transition(owned_move_to(o->group, 10, 50, main_done));
  o->transitions["t"] = move_to(o->group, 10, 50, named_done);

  o->cancel_timer();
  o->cancel_transition();
  o->cancel_timer("missing");
  o->cancel_transition("missing");
  // All four pieces of work were due at 50 ms. After 100 ms the two in the main slots have been
  // stopped and the two named "t" have run to their end.
  rt().advance(100);
  EXPECT_EQ(main_fired, 0);
  EXPECT_EQ(main_done, 0);
  EXPECT_EQ(named_fired, 1);
  EXPECT_EQ(named_done, 1);

  // A fresh name is used since "t" has finished. Cancelling by name must stop the work and also
  // take the entry out of its table, and both counts must stay at 1.
  o->timers["u"] = count_after(50, named_fired);
  o->transitions["u"] = move_to(o->group, 20, 50, named_done);
  o->cancel_timer("u");
  o->cancel_transition("u");
  EXPECT_FALSE(o->timers.contains("u"));
  EXPECT_FALSE(o->transitions.contains("u"));
  rt().advance(100);
  EXPECT_EQ(named_fired, 1);
  EXPECT_EQ(named_done, 1);
}

TEST_F(SceneObjectTest, DestroyItemReleasesOneItemAndIgnoresUnknownNames) {
  auto o = make();
  auto a = o->add_item("a", o->add_image({.image = "images/pic.png", .width = 40, .height = 20}, o->group.get()));
  auto b = o->add_item("b", o->add_image({.image = "images/pic.png", .width = 40, .height = 20}, o->group.get()));
  ASSERT_TRUE(a && b);
  // add_item() writes the key onto the display object as its name, which is what lets the search
  // from the stage find "b" on the next line.
  EXPECT_EQ(a->display->name, "a");
  EXPECT_EQ(engine::find_by_name(rt().stage_ptr(), "b"), b->display);

  // A default-named bounce and a sequence named "transition" end with their item.
  int callbacks = 0;
  // The bounce lasts 100 + 100 = 200 ms and the alpha sequence 100 ms, both inside the 300 ms
  // advanced below. A callback count of 0 therefore means that neither effect outlived the item.
  app::ui_effects::bounce(app(), a, {.times = {100, 100}, .scales = {2, 3}, .callback = [&] { ++callbacks; }});
  app::ui_effects::bounce_alpha(app(), a, {.name = "transition", .times = {100}, .values = {0}, .callback = [&] { ++callbacks; }});
  int fired = 0;
  a->set_timer(owned_count_after(50, fired));

  // An unknown name is ignored and leaves both entries in place.
  o->destroy_item("missing");
  EXPECT_EQ(o->items.size(), 2u);
  o->destroy_item("a");
  rt().advance(300);
  EXPECT_FALSE(o->items.contains("a"));
  EXPECT_FALSE(a->display->is_live());
  // The neighbour made from the same picture file must not be affected.
  EXPECT_TRUE(b->display->is_live());
  EXPECT_FALSE(a->held("bounce"));
  EXPECT_FALSE(a->held("transition"));
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(callbacks, 0);
}

// on_pause reports changes only. Callers may repeat a flag freely, and a hook can count on true
// and false taking turns, starting with true.
TEST_F(SceneObjectTest, PauseRepeatedFlagsDoNothing) {
  auto o = make();
  std::vector<bool> calls;
  o->on_pause = [&](SceneObject&, bool flag) { calls.push_back(flag); };
  o->pause(false);  // not paused: nothing
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(o->is_paused);
  o->pause(true);
  o->pause(true);
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_EQ(o->is_paused, true);
  o->pause(false);
  o->pause(false);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(o->is_paused, false);
}

// Pausing spreads from the object to its own timers and tweens, to those of its items and on to
// nested objects, except where an item asks to ignore it. Everything started here lasts 100 ms and
// is paused halfway, so 50 ms remain when it resumes.
TEST_F(SceneObjectTest, PauseHoldsTimersTransitionsAndNestedObjects) {
  auto o = make();
  int fired = 0, done = 0, nested_fired = 0, ignored_fired = 0, item_fired = 0;
  o->set_timer(owned_count_after(100, fired));
  o->timers["named"] = count_after(100, fired);
  o->transitions["move"] = move_to(o->group, 100, 100, done);
  auto pic = o->add_item("pic", rt().newRect(o->group.get(), 0, 0, 5, 5));
  pic->set_timer(owned_count_after(100, item_fired));

  // The nested group is never inserted into o->group, so the pause can only arrive through the
  // `items` table, not through the display tree.
  auto nested = app::lib_object::new_object(app());
  nested->set_timer(owned_count_after(100, nested_fired));
  int nested_pauses = 0;
  nested->on_pause = [&](SceneObject&, bool) { ++nested_pauses; };
  o->add_item("nested", nested);

  auto ignoring = app::lib_object::new_object(app());
  ignoring->ignore_pause = true;
  ignoring->set_timer(owned_count_after(100, ignored_fired));
  o->add_item("ignoring", ignoring);

  rt().advance(50);
  o->pause(true);
  EXPECT_EQ(nested->is_paused, true);
  EXPECT_FALSE(ignoring->is_paused);
  EXPECT_EQ(nested_pauses, 1);
  // Read instead of computed, so that the check does not depend on the easing curve of the tween.
  const double x_at_pause = o->group->x;
  rt().advance(200);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(item_fired, 0);
  EXPECT_EQ(nested_fired, 0);
  EXPECT_EQ(ignored_fired, 1);  // keeps running while its owner is paused
  EXPECT_DOUBLE_EQ(o->group->x, x_at_pause);

  o->pause(false);
  EXPECT_EQ(nested->is_paused, false);
  EXPECT_EQ(nested_pauses, 2);
  // The 50 ms left over fit into this step. `fired` reaches 2 because the main timer and the named
  // one share that counter.
  rt().advance(100);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(item_fired, 1);
  EXPECT_EQ(nested_fired, 1);
  EXPECT_DOUBLE_EQ(o->group->x, 100);
}

TEST_F(SceneObjectTest, PausePausesAndResumesTheRecordsSound) {
  auto o = make();
  auto channel = o->play_sound("shower");
  ASSERT_TRUE(channel);
  o->pause(true);
  EXPECT_TRUE(rt().audio().is_paused(*channel));
  rt().advance(1000);  // a paused channel does not run out
  EXPECT_EQ(o->sound_channel, channel);
  o->pause(false);
  EXPECT_TRUE(rt().audio().is_playing(*channel));
  // The same 1000 ms that changed nothing during the pause now carry the sound to its end, which
  // clears sound_channel.
  rt().advance(1000);
  EXPECT_FALSE(o->sound_channel);
}

TEST_F(SceneObjectTest, AddLayerRefusesMissingAndRepeatedNames) {
  auto o = make();
  EXPECT_EQ(o->add_layer(""), nullptr);
  EXPECT_TRUE(logged("): ERROR - add_layer: missing parameters"));
  auto back = o->add_layer("back");
  auto front = o->add_layer("front");
  ASSERT_TRUE(back && front);
  EXPECT_EQ(back->name, "back");
  // child() counts from 1, so the first layer added is the lowest.
  EXPECT_EQ(o->group->child(1), back);
  EXPECT_EQ(o->group->child(2), front);  // the last added on top

  // This child marks the original layer. If the refused call below replaced the layer with a new
  // one, the count of 1 would be lost.
  rt().newRect(back.get(), 0, 0, 1, 1);
  EXPECT_EQ(o->add_layer("back"), nullptr);
  EXPECT_TRUE(logged("OBJECT (0.000): ERROR - layer already exists: back"));
  EXPECT_EQ(o->layers.at("back")->display, back);
  EXPECT_EQ(back->numChildren(), 1);
  // The refused calls must not leave an unused group behind.
  EXPECT_EQ(o->group->numChildren(), 2);
}

// A missing layer is treated differently by the two paths: a new group causes the layer to be
// created, while for an existing group the unknown layer is only ignored and the group stays where
// it is.
TEST_F(SceneObjectTest, AddGroupReturnsExistingGroupsAndMakesMissingLayers) {
  auto o = make();
  EXPECT_EQ(o->add_group(""), nullptr);
  EXPECT_TRUE(logged("ERROR - add_group: missing parameters"));

  auto loose = o->add_group("g");
  EXPECT_EQ(loose->parent(), o->group.get());

  auto in_new_layer = o->add_group("h", "top");
  EXPECT_TRUE(logged("WARNING - creating groups parent layer: top"));
  ASSERT_TRUE(o->layers.contains("top"));
  EXPECT_EQ(in_new_layer->parent(), o->layers.at("top")->display.get());

  // An existing name: the same group, moved only into a known layer.
  EXPECT_EQ(o->add_group("g", "nowhere"), loose);
  EXPECT_TRUE(logged("WARNING - group already exists: g"));
  EXPECT_EQ(loose->parent(), o->group.get());
  EXPECT_FALSE(o->layers.contains("nowhere"));
  EXPECT_EQ(o->add_group("g", "top"), loose);
  EXPECT_TRUE(logged("WARNING - group reinserted to new parent: top"));
  EXPECT_EQ(loose->parent(), o->layers.at("top")->display.get());
}

class QuietSceneObjectTest : public shell_test::ShellTest {
 protected:
  // Passes false to the fixture to switch the debug setting off.
  QuietSceneObjectTest() : ShellTest(false) {}
};

// Both calls write a line when debugging is on, as other tests show, so an empty log proves that
// the setting silences errors as well as plain messages.
TEST_F(QuietSceneObjectTest, DebugLinesOnlyWithTheDebugSetting) {
  auto o = app::lib_object::new_object(app());
  EXPECT_EQ(o->add_layer(""), nullptr);
  o->play_sound("shower");
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(SceneObjectTest, AddImageAppliesTheDefinition) {
  auto o = make();
  engine::Value params(Json::objectValue);
  // Entries in `params` go to different places: `name` reaches the display object and
  // `ignore_pause` the item, while an unknown property must not make the call fail.
  params["name"] = "painted";
  params["ignore_pause"] = true;
  params["no_such_property"] = 5;
  // Tint channels run from 0 to 255 and are divided by 255 for the fill, so 51 becomes 0.2.
  engine::Value tint(Json::arrayValue);
  tint.append(255);
  tint.append(0);
  tint.append(51);
  auto item = o->add_image({.image = "images/pic.png",
                            .width = 30,
                            .height = 10,
                            .anchor_x = 0,
                            .anchor_y = 1,
                            .x = 5,
                            .y = 6,
                            .rotation = 45,
                            .alpha = 0.5,
                            .visible = false,
                            .scale_x = 2,
                            .scale = 3,
                            .blend = "add",
                            .tint = tint,
                            .params = params},
                           o->group.get());
  ASSERT_TRUE(item);
  auto& d = *item->display;
  EXPECT_STREQ(d.type(), "image");
  EXPECT_EQ(d.parent(), o->group.get());
  EXPECT_EQ(d.width, 30);
  EXPECT_EQ(d.height, 10);
  // Zero is a real value here, unlike the default of 0.5, so the code must tell a given 0 from an
  // anchor that was left out.
  EXPECT_EQ(d.anchorX, 0);
  EXPECT_EQ(d.anchorY, 1);
  EXPECT_EQ(d.x, 5);
  EXPECT_EQ(d.y, 6);
  EXPECT_EQ(d.rotation, 45);
  EXPECT_EQ(d.alpha, 0.5);
  EXPECT_FALSE(d.isVisible);
  EXPECT_EQ(d.xScale, 2);  // scale_x wins over scale
  EXPECT_EQ(d.yScale, 3);
  EXPECT_EQ(d.blendMode, engine::BlendMode::Add);
  EXPECT_DOUBLE_EQ(d.fill.r, 1);
  EXPECT_DOUBLE_EQ(d.fill.g, 0);
  EXPECT_DOUBLE_EQ(d.fill.b, 0.2);
  EXPECT_EQ(d.name, "painted");
  EXPECT_TRUE(item->ignore_pause);

  // Defaults, and no parent.
  auto plain = o->add_image({.image = "images/pic.png", .width = 4, .height = 4});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->display->parent(), nullptr);
  EXPECT_EQ(plain->display->anchorX, 0.5);
  EXPECT_EQ(plain->display->xScale, 1);
  EXPECT_TRUE(plain->display->isVisible);
  EXPECT_EQ(plain->display->blendMode, engine::BlendMode::Normal);
}

// Each row lacks one thing: the picture file, the height, the picture's name or the sprite data.
// The result is null and not an exception, so callers have to test it.
TEST_F(SceneObjectTest, AddImageGivesNothingForAPictureItCannotMake) {
  auto o = make();
  EXPECT_EQ(o->add_image({.image = "images/missing.png", .width = 4, .height = 4}, o->group.get()), nullptr);
  EXPECT_EQ(o->add_image({.image = "images/pic.png", .width = 4}, o->group.get()), nullptr);
  EXPECT_EQ(o->add_image({.image = "", .width = 4, .height = 4}, o->group.get()), nullptr);
  EXPECT_EQ(o->add_image({.image = "images/pic.png", .sprite_data = "sprites/missing"}, o->group.get()), nullptr);
  // A failed call must not leave a half-made object in the parent.
  EXPECT_EQ(o->group->numChildren(), 0);
  // add_item() passes a null item through without storing it. That is what allows add_item(name,
  // add_image(...)) to be written in one go with a single check on the result.
  EXPECT_EQ(o->add_item("x", app::ItemPtr()), nullptr);
  EXPECT_FALSE(o->items.contains("x"));
}

TEST_F(SceneObjectTest, SpritesPlayTheirSequenceAndFollowPause) {
  // The stream is a temporary that closes at the end of this statement, so the data is on disk
  // before add_image() reads it. Sequence "all" shows three frames in 300 ms, 100 ms each; "tail"
  // runs once over sheet frames 2 and 3.
  std::ofstream(res() / "sprites/three.json")
      << R"({"frames": [{"x": 0, "y": 0, "width": 20, "height": 20}, {"x": 20, "y": 0, "width": 20, "height": 20},
                       {"x": 40, "y": 0, "width": 20, "height": 20}],
            "sequences": [{"name": "all", "start": 1, "count": 3, "time": 300},
                          {"name": "tail", "start": 2, "count": 2, "time": 200, "loopCount": 1}]})";
  auto o = make();
  // The cast gives null if add_image() made an ordinary picture, so the assertion below also
  // proves that sprite_data selects a Sprite.
  auto sprite = std::dynamic_pointer_cast<app::Sprite>(
      o->add_image({.image = "images/sheet.png", .sprite_data = "sprites/three"}, o->group.get()));
  ASSERT_TRUE(sprite);
  o->add_item("s", sprite);
  auto image = std::static_pointer_cast<engine::ImageRect>(sprite->display);
  EXPECT_EQ(sprite->sequence(), "all");
  EXPECT_TRUE(sprite->isPlaying());
  EXPECT_EQ(image->frame->x, 0);
  // At 110 ms the first frame's 100 ms are over, so frame 2 shows, whose cut-out starts at x = 20.
  rt().advance(110);
  EXPECT_EQ(sprite->frame(), 2);
  EXPECT_EQ(image->frame->x, 20);

  o->pause(true);
  EXPECT_FALSE(sprite->isPlaying());
  rt().advance(300);
  EXPECT_EQ(sprite->frame(), 2);
  o->pause(false);
  EXPECT_TRUE(sprite->isPlaying());

  auto still = std::dynamic_pointer_cast<app::Sprite>(o->add_image(
      {.image = "images/sheet.png", .sprite_data = "sprites/three", .sequence = "tail", .no_autoplay = true}));
  ASSERT_TRUE(still);
  EXPECT_FALSE(still->isPlaying());
  // Without autoplay the sprite already rests on the first frame of its sequence, which for "tail"
  // is sheet frame 2.
  EXPECT_EQ(std::static_pointer_cast<engine::ImageRect>(still->display)->frame->x, 20);
  still->play();
  rt().advance(400);  // one pass of two frames, then it rests on the last
  EXPECT_FALSE(still->isPlaying());
  // frame() counts within the sequence, not on the sheet: frame 2 of "tail" is sheet frame 3, at x
  // = 40.
  EXPECT_EQ(still->frame(), 2);
  EXPECT_EQ(std::static_pointer_cast<engine::ImageRect>(still->display)->frame->x, 40);
}

TEST_F(SceneObjectTest, IgnorePauseKeepsASpritePlaying) {
  std::ofstream(res() / "sprites/two.json")
      << R"({"frames": [{"x": 0, "y": 0, "width": 20, "height": 20}, {"x": 20, "y": 0, "width": 20, "height": 20}]})";
  auto o = make();
  auto sprite = o->add_item("s", o->add_image({.image = "images/sheet.png", .sprite_data = "sprites/two"}));
  ASSERT_TRUE(sprite);
  // Set after the item was added and started, so the flag has to be looked at when the pause
  // happens.
  sprite->ignore_pause = true;
  o->pause(true);
  EXPECT_TRUE(std::static_pointer_cast<app::Sprite>(sprite)->isPlaying());
}

TEST_F(SceneObjectTest, APlayingSpriteDroppedWithItsOwnerLeavesNoTimer) {
  std::ofstream(res() / "sprites/two.json")
      << R"({"frames": [{"x": 0, "y": 0, "width": 20, "height": 20}, {"x": 20, "y": 0, "width": 20, "height": 20}]})";
  // Taken as a baseline so that timers already in the runtime do not affect the comparison.
  const std::size_t before = rt().timers().list().size();
  {
    auto o = make();
    auto sprite = o->add_item("s", o->add_image({.image = "images/sheet.png", .sprite_data = "sprites/two"}));
    ASSERT_TRUE(sprite);
    frames(3);
    // A playing sprite costs one timer, which gives the final check something to miss.
    EXPECT_EQ(rt().timers().list().size(), before + 1);
    o->destroy();
  }
  frames(3);
  EXPECT_EQ(rt().timers().list().size(), before);
}

// With sound off, play_sound() returns whatever channel the object already tracks. A returned
// number is therefore no proof that something new was started.
TEST_F(SceneObjectTest, PlaySoundWhileSoundIsOffPlaysNothing) {
  app().session.sound = false;
  auto o = make();
  rt().audio().clear_calls();
  EXPECT_EQ(o->play_sound("shower"), std::nullopt);
  // A made-up channel that nothing plays on; it only has to come back unchanged.
  o->sound_channel = 7;
  EXPECT_EQ(o->play_sound("shower"), 7);
  for (const auto& call : rt().audio().calls()) EXPECT_NE(call.op, engine::AudioOp::Play);
}

// Starting a second sound replaces the tracked channel but does not stop the first one, whose
// callback still has to run when it ends.
TEST_F(SceneObjectTest, PlaySoundTracksTheNewestChannelUntilPlaybackEnds) {
  auto o = make();
  int ended = 0;
  auto channel = o->play_sound("shower", {.callback = [&] { ++ended; }});
  ASSERT_TRUE(channel);
  EXPECT_EQ(o->sound_channel, channel);
  EXPECT_DOUBLE_EQ(rt().audio().volume(*channel), 0.8);  // the definition's volume
  EXPECT_TRUE(logged("play sound shower on channel " + std::to_string(*channel) + " at volume 0.8"));

  auto second = o->play_sound("shaver", {.volume = 0.3});
  ASSERT_TRUE(second);
  EXPECT_NE(second, channel);
  EXPECT_TRUE(rt().audio().is_playing(*channel));  // the first goes on, untracked
  EXPECT_DOUBLE_EQ(rt().audio().volume(*second), 0.3);
  // Long enough for both sounds to end. The newest one clears sound_channel, and the first one's
  // callback accounts for the count of 1.
  rt().advance(700);
  EXPECT_FALSE(o->sound_channel);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(logged("playback finished on channel " + std::to_string(*channel)));

  EXPECT_EQ(o->play_sound("no_such_sound"), std::nullopt);
}

TEST_F(SceneObjectTest, PlaySoundWithoutAFreeChannelGivesNone) {
  auto o = make();
  // The channels are taken through app().sounds, so the object tracks none of them and has no
  // channel of its own to return.
  for (int i = 0; i < engine::Audio::kChannels; ++i) ASSERT_TRUE(app().sounds->play_sound("shower", 1, -1));
  EXPECT_EQ(o->play_sound("shaver"), std::nullopt);
  EXPECT_TRUE(logged("COULDNT play sound shaver on channel 0 at volume 1"));
}

// A stopped sound reports its end only on a later frame, and by then the object may track a new
// one. cancel_sound() forgets the channel at once and sets dont_nil_channel, which tells that late
// notice to leave sound_channel alone.
TEST_F(SceneObjectTest, CancelSoundDuringAFadeKeepsTheNextChannel) {
  auto o = make();
  auto first = o->play_sound("shower", {.loops = -1});
  ASSERT_TRUE(first);
  o->fade_sound(500);
  EXPECT_TRUE(o->sound_fading);
  EXPECT_TRUE(logged("fade sound on channel " + std::to_string(*first)));
  o->cancel_sound();
  EXPECT_TRUE(logged("stop sound on channel " + std::to_string(*first)));
  EXPECT_FALSE(o->sound_channel);
  EXPECT_TRUE(o->dont_nil_channel);
  // A new sound starts before the stopped one's notice arrives; the notice must not forget it.
  auto next = o->play_sound("shower", {.loops = -1});
  ASSERT_TRUE(next);
  // Lets the late notice arrive. It uses up the flag, so that the end of the next sound can clear
  // the channel in the normal way, and the fading mark goes too.
  frames(2);
  EXPECT_EQ(o->sound_channel, next);
  EXPECT_FALSE(o->dont_nil_channel);
  EXPECT_FALSE(o->sound_fading);
}

TEST_F(SceneObjectTest, SetScaleDefaultsToOne) {
  auto o = make();
  o->set_scale(0.5);
  EXPECT_EQ(o->group->xScale, 0.5);
  EXPECT_EQ(o->group->yScale, 0.5);
  // The scale is set and not multiplied: 0.5 followed by the default of 1 gives 1.
  o->set_scale();
  EXPECT_EQ(o->group->xScale, 1);
  EXPECT_EQ(o->group->yScale, 1);
}

// Covers the path without destroy(): letting go of the last reference must be enough to stop
// everything the object started.
TEST_F(SceneObjectTest, ADroppedSceneObjectRunsNoneOfItsTimersTransitionsOrSprites) {
  std::ofstream(res() / "sprites/two.json")
      << R"({"frames": [{"x": 0, "y": 0, "width": 20, "height": 20}, {"x": 20, "y": 0, "width": 20, "height": 20}]})";
  const std::size_t before = rt().timers().list().size();
  int fired = 0, done = 0;
  // Kept outside the block so that the runtime can still be asked about these ids once the object
  // is gone.
  engine::TimerId timer;
  engine::TweenId tween;
  {
    auto o = make();
    // Assignment runs from right to left, so `timer` receives the plain id before the table takes
    // it over.
    o->timers["t"] = timer = count_after(50, fired);
    o->transitions["m"] = tween = move_to(o->group, 100, 50, done);
    ASSERT_TRUE(o->add_item("s", o->add_image({.image = "images/sheet.png", .sprite_data = "sprites/two"})));
    // Setting a name again cancels what it held.
    const engine::TimerId first = o->timers["again"] = count_after(50, fired);
    o->timers["again"] = count_after(50, fired);
    EXPECT_FALSE(rt().timers().active(first));
    // Takes the group off the stage by hand, as destroy() is not called here.
    o->group->removeSelf();
  }  // dropped without destroy()
  EXPECT_FALSE(rt().timers().active(timer));
  EXPECT_FALSE(rt().transitions().active(tween));
  frames(10);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(rt().timers().list().size(), before);
}

}  // namespace
