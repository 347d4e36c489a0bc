/*
 * Builds, plays, pauses and tears down records that wrap display objects and keep their members in
 * tables by name. A caller makes a picture with add_image, which reads a sheet definition when the
 * picture is animated, and passes it to add_item so that pause and destroy can reach it. Both walk
 * the tables and descend into nested scene objects. Sound runs through free functions that keep
 * one channel number in the record, which the completion notice clears later. A sprite runs its
 * own frame timer, and the owner's pause stops and restarts it.
 */
#include "app/lib_object.hpp"

#include <utility>

#include "app/globals.hpp"
#include "app/log.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/files.hpp"
#include "engine/properties.hpp"
#include "engine/runtime.hpp"
#include "engine/timers.hpp"

namespace app {
namespace {

// Logs every member that destroy and pause handle; off in every build.
constexpr bool kTraceMembers = false;

void say(const App& app, const std::string& message) { debug_log(app, "OBJECT", message); }

void trace(const App& app, const std::string& message) {
  // The call compiles away when the constant is false, but callers still build the message string.
  if constexpr (kTraceMembers) say(app, message);
}

std::string number(double value) { return engine::format_number(value); }

// The sprite definition file named by `sprite_data`: {"frames": [{x, y, width, height}, ...],
// "sequences": [{name, start, count, time, loopCount}, ...]} among the resources. Without sequences the
// whole sheet is one.
std::shared_ptr<ImageSheet> load_sheet(App& app, const std::string& sprite_data, const std::string& image) {
  // Both "hero" and "hero.json" read "hero.json".
  const std::string file = sprite_data.ends_with(".json") ? sprite_data : sprite_data + ".json";
  const auto text = app.rt.files().read(file, engine::Dir::Resource);
  if (!text) return nullptr;
  const auto doc = engine::json_decode(*text);
  if (!doc || !doc->isObject() || !(*doc)["frames"].isArray()) return nullptr;
  auto sheet = std::make_shared<ImageSheet>();
  sheet->image = image;
  // Reads a number as an int, cutting off any fraction; a missing or non-numeric entry gives the
  // fallback.
  const auto whole = [](const engine::Value& v, const char* key, int fallback) {
    const auto n = engine::to_number(v[key]);
    return n ? static_cast<int>(*n) : fallback;
  };
  for (const auto& f : (*doc)["frames"]) {
    // One bad frame rejects the whole sheet. Sequences address frames by position, so skipping one
    // would shift all that follow.
    if (!f.isObject()) return nullptr;
    sheet->frames.push_back({whole(f, "x", 0), whole(f, "y", 0), whole(f, "width", 0), whole(f, "height", 0)});
  }
  if (sheet->frames.empty()) return nullptr;
  const int frames = static_cast<int>(sheet->frames.size());
  for (const auto& s : (*doc)["sequences"]) {
    if (!s.isObject()) continue;
    SheetSequence seq;
    seq.name = engine::to_text(s["name"]);
    seq.start = whole(s, "start", 1);
    seq.count = whole(s, "count", 1);
    seq.time = engine::to_number(s["time"]).value_or(1000);
    seq.loopCount = whole(s, "loopCount", 0);
    // With 8 frames, start 5 and count 4 end at frame 8 and pass; count 5 would end at 9 and is
    // dropped. show_frame indexes without a check and relies on this.
    if (seq.start < 1 || seq.count < 1 || seq.start + seq.count - 1 > frames) continue;  // frames it lacks
    sheet->sequences.push_back(std::move(seq));
  }
  // Keeps the list from being empty, since a new sprite starts at sequence index 0.
  if (sheet->sequences.empty()) sheet->sequences.push_back({"", 1, frames, 1000, 0});
  return sheet;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sprite

Sprite::Sprite(App& app, std::shared_ptr<engine::ImageRect> image, std::shared_ptr<const ImageSheet> frames)
    : Item(std::move(image)), sheet(std::move(frames)), rt_(app.rt) {
  // Gives the picture the size and cut of the first sequence's first frame before anything plays.
  show_frame();
}

const std::string& Sprite::sequence() const { return sheet->sequences[sequence_].name; }

void Sprite::setSequence(const std::string& name) {
  for (std::size_t i = 0; i < sheet->sequences.size(); ++i) {
    if (sheet->sequences[i].name != name) continue;
    // Stops the old timer because its interval was worked out from the old sequence. The caller
    // has to call play() to run the new one.
    pause();
    sequence_ = i;
    frame_ = 1;
    loops_done_ = 0;
    show_frame();
    return;
  }
}

void Sprite::show_frame() {
  auto* image = static_cast<engine::ImageRect*>(display.get());
  const SheetSequence& seq = sheet->sequences[sequence_];
  // start and frame_ both count from 1, hence the two subtractions: start 5 and frame_ 3 give
  // index 6, the seventh frame of the sheet.
  const engine::SheetFrame& f = sheet->frames[seq.start - 1 + frame_ - 1];
  image->frame = f;
  // Frames of one sheet may differ in size, so the picture is resized with each of them.
  image->width = f.w;
  image->height = f.h;
}

void Sprite::play() {
  // A running timer is kept, so repeated calls neither restart the frame interval nor speed up
  // playback.
  if (timer_.get()) return;
  const SheetSequence& seq = sheet->sequences[sequence_];
  // The timer must not keep the sprite alive. The weak handle works only once a shared pointer
  // owns the sprite, so play() cannot be called from the constructor.
  std::weak_ptr<Animated> weak = weak_from_this();
  // The delay is for one frame: 1000 ms over 4 frames gives a tick every 250 ms. load_sheet
  // ensures that count is at least 1.
  timer_ = engine::own(rt_.timers(), rt_.timers().after(
                                         seq.time / seq.count,
                                         [weak](int) {
                                           if (auto self = std::static_pointer_cast<Sprite>(weak.lock()))
                                             self->advance();
                                         },
                                         0));
}

void Sprite::pause() {
  timer_.reset();
}

void Sprite::advance() {
  // A sprite whose display object has been removed stops itself at the next tick.
  if (!display->is_live()) return pause();
  const SheetSequence& seq = sheet->sequences[sequence_];
  // With 4 frames and loopCount 2, the fourth tick wraps to frame 1 and the eighth ends on frame
  // 4. loops_done_ survives a pause and is cleared by setSequence.
  if (++frame_ > seq.count) {
    ++loops_done_;
    if (seq.loopCount > 0 && loops_done_ >= seq.loopCount) {
      frame_ = seq.count;  // rests on the last frame
      return pause();
    }
    frame_ = 1;
  }
  show_frame();
}

// ---------------------------------------------------------------------------------------------
// Sound functions

namespace lib_object {

void cancel_sound(App& app, Item& record) {
  if (!record.sound_channel || *record.sound_channel <= 0) return;
  const int channel = *record.sound_channel;
  say(app, "stop sound on channel " + std::to_string(channel));
  app.rt.audio().stop(channel);
  record.sound_channel.reset();
  // sound_fading is still true here only if the stop has not already delivered the completion
  // notice. The flag makes that later notice spare sound_channel, which may by then hold the
  // number of a newer sound.
  if (record.sound_fading) record.dont_nil_channel = true;
}

void fade_sound(App& app, Item& record, double ms) {
  if (!record.sound_channel) return;
  const int channel = *record.sound_channel;
  say(app, "fade sound on channel " + std::to_string(channel));
  app.rt.audio().fade_out(channel, ms);
  // The channel number stays in place during the fade, so cancel_sound can still cut it short; the
  // completion notice clears both fields.
  record.sound_fading = true;
}

std::optional<int> play_sound(App& app, Item& record, const std::string& name, const SoundOptions& options) {
  // With sound off or no sound service, the result is the channel already tracked, so a value here
  // does not prove that this sound started. The same holds when loading fails below.
  if (!is_true(app.session.sound) || !app.sounds) return record.sound_channel;
  Sounds& sounds = *app.sounds;
  if (!sounds.sounds.contains(name)) sounds.load_sound(name);
  const auto loaded = sounds.sounds.find(name);
  if (loaded == sounds.sounds.end()) return record.sound_channel;

  // The caller's volume wins over the one in the sound's definition; with neither, it is 1.
  double volume = 1;
  if (options.volume) {
    volume = *options.volume;
  } else if (auto def = sounds.sounds_def.find(name); def != sounds.sounds_def.end()) {
    volume = def->second.volume;
  }

  engine::PlayOptions play;
  play.loops = options.loops;
  std::weak_ptr<Animated> weak = record.weak_from_this();
  play.onComplete = [&app, weak, callback = options.callback](int channel, bool) {
    auto self = std::static_pointer_cast<Item>(weak.lock());
    // When the record is gone, the caller's callback is dropped too.
    if (!self) return;
    say(app, "playback finished on channel " + std::to_string(channel));
    self->sound_fading = false;
    if (self->dont_nil_channel) {
      self->dont_nil_channel = false;
    } else {
      self->sound_channel.reset();
    }
    // Runs last, once the fields are settled, so the callback can start another sound on this
    // record without its channel number being wiped.
    if (callback) callback();
  };
  // An earlier sound is not stopped, only no longer tracked. The result is empty when the sound
  // could not be played.
  record.sound_channel = sounds.play_on_free_channel(loaded->second, volume, std::move(play));
  const std::string tail =
      name + " on channel " + std::to_string(record.sound_channel.value_or(0)) + " at volume " + number(volume);
  say(app, (record.sound_channel ? "play sound " : "COULDNT play sound ") + tail);
  return record.sound_channel;
}

SceneObjectPtr new_object(App& app, const ObjectParams& params) { return std::make_shared<SceneObject>(app, params); }

}  // namespace lib_object

// ---------------------------------------------------------------------------------------------
// SceneObject

namespace {

std::shared_ptr<engine::Group> make_view(App& app, const ObjectParams& p) {
  if (p.is_container && p.width && p.height) return app.rt.newContainer(nullptr, *p.width, *p.height);
  return app.rt.newGroup(nullptr);
}

// The teardown form of cancel_sound: it writes no log line and leaves the fade flags alone.
void stop_channel(App& app, Item& member) {
  if (member.sound_channel) app.rt.audio().stop(*member.sound_channel);
  member.sound_channel.reset();
}

}  // namespace

SceneObject::SceneObject(App& app, const ObjectParams& options)
    : group(make_view(app, options)), timers(app.rt.timers()), transitions(app.rt.transitions()), app_(app) {
  display = group;
}

void SceneObject::cancel_transition() { cancel("transition"); }

void SceneObject::cancel_transition(std::string_view name) { transitions.cancel(name); }

void SceneObject::cancel_timer() { cancel("timer"); }

void SceneObject::cancel_timer(std::string_view name) { timers.cancel(name); }

void SceneObject::cancel_sound() { lib_object::cancel_sound(app_, *this); }
void SceneObject::fade_sound(double ms) { lib_object::fade_sound(app_, *this, ms); }
std::optional<int> SceneObject::play_sound(const std::string& name, const SoundOptions& options) {
  return lib_object::play_sound(app_, *this, name, options);
}

// Items: as groups and layers below, once a bounce on them has stopped; a nested scene object
// destroys itself instead.
void SceneObject::release_item(Item& item) {
  // These fields are cleared before the bounce is told to stop. shared_from_this needs the item to
  // be owned by a shared pointer, as the table entries are.
  item.cancel("transition");
  item.cancel("timer");
  ui_effects::BounceParams stop;
  stop.action = "stop";
  ui_effects::bounce(app_, item.shared_from_this(), stop);
  if (item.kind() == Kind::scene_object) return static_cast<SceneObject&>(item).destroy();
  release_member(item);
}

// Groups and layers: what runs on them stops, and they leave the display with their children.
void SceneObject::release_member(Item& member) {
  member.cancel("transition");
  member.cancel("timer");
  stop_channel(app_, member);
  member.mask.reset();
  if (member.display) member.display->removeSelf();
}

void SceneObject::destroy_item(std::string_view name) {
  auto it = items.find(name);
  if (it == items.end()) return;
  const ItemPtr item = it->second;  // kept alive while it is released
  release_item(*item);
  // Looks the name up again because a nested object's on_destroy hook may have erased or replaced
  // the entry. A replacement stays in the table.
  if (auto again = items.find(name); again != items.end() && again->second == item) items.erase(again);
}

void SceneObject::destroy() {
  // The hook sees the record whole, with its tables still filled.
  if (on_destroy) on_destroy(*this);

  stop_channel(app_, *this);
  cancel("transition");
  cancel("timer");

  transitions.for_each_name([this](const std::string& name) { trace(app_, "destroy transition " + name); });
  transitions.clear();
  timers.for_each_name([this](const std::string& name) { trace(app_, "destroy timer " + name); });
  timers.clear();
  mask.reset();

  // The table is emptied before the walk, so a nested hook that changes it cannot upset the loop.
  // Items go before groups and groups before layers, because a layer can contain groups.
  for (const auto& [name, item] : std::exchange(items, {})) {
    trace(app_, "destroy item " + name);
    release_item(*item);
  }
  for (const auto& [name, member] : std::exchange(groups, {})) {
    trace(app_, "destroy group " + name);
    release_member(*member);
  }
  for (const auto& [name, member] : std::exchange(layers, {})) {
    trace(app_, "destroy layer " + name);
    release_member(*member);
  }
  sprites.clear();

  group->removeSelf();
  data = engine::Value();
  channels.clear();
  params = engine::Value();
}

void SceneObject::pause(bool flag) {
  if (flag == is_true(is_paused)) return;
  if (on_pause) on_pause(*this, flag);
  engine::Runtime& rt = app_.rt;

  if (sound_channel) {
    engine::Audio& audio = rt.audio();
    // Acts only on a channel in the matching state, so a sound that has already ended is left
    // alone.
    if (flag && audio.is_playing(*sound_channel)) audio.pause(*sound_channel);
    if (!flag && audio.is_paused(*sound_channel)) audio.resume(*sound_channel);
  }

  set_paused(rt, "transition", flag);
  set_paused(rt, "timer", flag);
  // These are the named entries; the two lines above handle the single "transition" and "timer"
  // fields.
  transitions.for_each_active([flag](engine::Transitions& service, engine::TweenId id) {
    flag ? service.pause(id) : service.resume(id);
  });
  timers.for_each_active([flag](engine::Timers& service, engine::TimerId id) {
    flag ? service.pause(id) : service.resume(id);
  });

  // A snapshot: a nested object's hook may change this record's tables.
  const auto members = items;
  for (const auto& [name, item] : members) {
    trace(app_, (flag ? "pause item " : "resume item ") + name);
    switch (item->kind()) {
      case Kind::sprite: {
        auto& sprite = static_cast<Sprite&>(*item);
        // Resuming calls play() whether or not the sprite was running before the pause.
        // ignore_pause covers only the frame playback; the sprite's transition and timer follow
        // the flag regardless.
        if (!sprite.ignore_pause) flag ? sprite.pause() : sprite.play();
        item->set_paused(rt, "transition", flag);
        item->set_paused(rt, "timer", flag);
        break;
      }
      case Kind::scene_object:
        // Here ignore_pause exempts the nested object with everything it owns.
        if (!item->ignore_pause) static_cast<SceneObject&>(*item).pause(flag);
        break;
      case Kind::plain:
        item->set_paused(rt, "transition", flag);
        item->set_paused(rt, "timer", flag);
        break;
    }
  }
  for (const auto* table : {&groups, &layers}) {
    for (const auto& [name, member] : *table) {
      member->set_paused(rt, "transition", flag);
      member->set_paused(rt, "timer", flag);
    }
  }
  // Set last, so on_pause and the nested hooks still read the previous state.
  is_paused = flag;
}

void SceneObject::set_scale(double s) {
  group->xScale = s;
  group->yScale = s;
}

std::shared_ptr<engine::Group> SceneObject::add_layer(const std::string& name) {
  if (name.empty()) {
    say(app_, "ERROR - add_layer: missing parameters");
    return nullptr;
  }
  if (layers.contains(name)) {
    say(app_, "ERROR - layer already exists: " + name);
    return nullptr;
  }
  auto layer = app_.rt.newGroup(group.get());
  layer->name = name;
  // The Item wrapper gives the layer the fields that pause and release_member work on; the caller
  // gets the bare group.
  layers[name] = std::make_shared<Item>(layer);
  return layer;
}

std::shared_ptr<engine::Group> SceneObject::add_group(const std::string& name, const std::string& layer) {
  if (name.empty()) {
    say(app_, "ERROR - add_group: missing parameters");
    return nullptr;
  }
  if (auto existing = groups.find(name); existing != groups.end()) {
    say(app_, "WARNING - group already exists: " + name);
    auto g = existing->second->as_group();
    // A missing layer is not created on this path, and the group stays where it is.
    if (auto parent = layers.find(layer); !layer.empty() && parent != layers.end()) {
      parent->second->as_group()->insert(g);
      say(app_, "WARNING - group reinserted to new parent: " + layer);
    }
    return g;
  }
  engine::Group* parent = group.get();
  if (!layer.empty()) {
    if (!layers.contains(layer)) {
      say(app_, "WARNING - creating groups parent layer: " + layer);
      add_layer(layer);
    }
    // The lookup cannot fail: the name is not empty, so add_layer has just made the layer if it
    // was missing.
    parent = layers.at(layer)->as_group().get();
  }
  auto g = app_.rt.newGroup(parent);
  g->name = name;
  groups[name] = std::make_shared<Item>(g);
  return g;
}

// The picture enters no table here. Until the caller passes it to add_item, pause and destroy do
// not reach it.
ItemPtr SceneObject::add_image(const ImageDef& def, engine::Group* parent) {
  engine::Runtime& rt = app_.rt;
  if (def.image.empty()) return nullptr;
  ItemPtr item;
  std::shared_ptr<Sprite> sprite;
  if (def.sprite_data) {
    auto sheet = load_sheet(app_, *def.sprite_data, def.image);
    if (!sheet) return nullptr;
    const engine::SheetFrame& first = sheet->frames.front();
    auto image = rt.newImageFrame(nullptr, def.image, first, first.w, first.h);
    if (!image) return nullptr;
    sprite = std::make_shared<Sprite>(app_, image, std::move(sheet));
    // The sequence has to be chosen before play(), because setSequence stops playback.
    if (def.sequence) sprite->setSequence(*def.sequence);
    if (!def.no_autoplay) sprite->play();
    item = sprite;
  } else {
    if (!def.width || !def.height) return nullptr;
    auto image = rt.newImageRect(nullptr, def.image, *def.width, *def.height);
    if (!image) return nullptr;
    item = std::make_shared<Item>(image);
  }

  engine::DisplayObject& d = *item->display;
  d.anchorX = def.anchor_x;
  d.anchorY = def.anchor_y;
  d.x = def.x;
  d.y = def.y;
  d.rotation = def.rotation;
  d.alpha = def.alpha;
  if (def.visible) d.isVisible = *def.visible;
  // An axis scale wins over the common one: scale 2 with scale_x 3 gives 3 across and 2 down.
  d.xScale = def.scale_x ? *def.scale_x : def.scale.value_or(1);
  d.yScale = def.scale_y ? *def.scale_y : def.scale.value_or(1);
  if (def.blend) d.blendMode = engine::blend_from_name(*def.blend);
  if (!def.tint.isNull()) d.fill = Utils::rgb2unit(def.tint);
  // Applied after the fields above, so an entry for the same property overrides them.
  if (def.params.isObject()) {
    for (const auto& key : def.params.getMemberNames()) {
      const engine::Value& value = def.params[key];
      if (key == "ignore_pause") {
        // Only a JSON true turns this on; the number 1 does not.
        item->ignore_pause = value.isBool() && value.asBool();
      } else {
        engine::set_property(d, key, value);
      }
    }
  }
  // Without a parent the picture stays off the display; it does not default to this record's
  // group.
  if (parent) parent->insert(item->display);
  return item;
}

ItemPtr SceneObject::add_item(const std::string& name, ItemPtr item) {
  if (!item) return nullptr;
  if (item->display) item->display->name = name;
  // A name already in use is overwritten without releasing the old item, whose display object
  // stays where it is shown.
  items[name] = item;
  return item;
}

ItemPtr SceneObject::add_item(const std::string& name, engine::ObjectPtr object) {
  if (!object) return nullptr;
  return add_item(name, std::make_shared<Item>(std::move(object)));
}

// The pointer does not own the item and is good only while something, such as the table entry,
// still holds it.
Item* SceneObject::item(std::string_view name) const {
  auto it = items.find(name);
  return it == items.end() ? nullptr : it->second.get();
}

}  // namespace app
