#pragma once
// Scene objects: the records behind every screen element (scene roots, the shelf, the character, the
// dots, the creative view, the promo strips). A scene object is a display group, or a clipping
// container, that owns named display children, named timers and transitions and one sound channel,
// and releases all of them in a fixed order on destroy, so that tearing an element down leaves nothing
// running. Owners derive from it or fill its tables with what they make.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_effects.hpp"
#include "engine/display.hpp"
#include "engine/json.hpp"

namespace app {

struct App;

// A member of a scene object's tables: a display object with the fields the scene object consults when
// it pauses or releases it (the fields "transition" and "timer", the sound channel, the mask).
class Item : public Animated {
 public:
  enum class Kind { plain, sprite, scene_object };
  using Animated::Animated;
  virtual Kind kind() const { return Kind::plain; }

  // The display object as a group; null when it is none.
  std::shared_ptr<engine::Group> as_group() const {
    engine::Group* group = display ? engine::as_group(*display) : nullptr;
    return group ? std::shared_ptr<engine::Group>(display, group) : nullptr;
  }

  // The record's current sound (the sound functions below keep these).
  std::optional<int> sound_channel;
  bool sound_fading = false;      // the sound is fading out
  bool dont_nil_channel = false;  // the next completion notice leaves sound_channel alone
  engine::ObjectPtr mask;         // a mask applied to the object; releasing the item drops it
  bool ignore_pause = false;      // pausing the owner leaves this item's own playback alone
};

using ItemPtr = std::shared_ptr<Item>;

// An image sheet cut from one picture, with its named sequences, read from a sprite definition file
// among the resources: {"frames": [{x, y, width, height}, ...], "sequences": [{name, start, count, time,
// loopCount}, ...]}; without sequences the whole sheet is one.
struct SheetSequence {
  std::string name{};
  int start = 1;       // first frame of the sheet, counted from 1
  int count = 1;       // frames in the sequence
  double time = 1000;  // ms for the whole sequence
  int loopCount = 0;   // 0 loops forever
};

struct ImageSheet {
  std::string image{};
  std::vector<engine::SheetFrame> frames{};
  std::vector<SheetSequence> sequences{};
};

// An animated picture: frames of an image sheet shown in turn on a timer.
class Sprite : public Item {
 public:
  Sprite(App& app, std::shared_ptr<engine::ImageRect> image, std::shared_ptr<const ImageSheet> frames);
  Kind kind() const override { return Kind::sprite; }

  // Selects a sequence by name (unknown names are ignored) and shows its first frame; stops playback.
  void setSequence(const std::string& name);
  void play();
  void pause();
  bool isPlaying() const { return static_cast<bool>(timer_.get()); }
  const std::string& sequence() const;
  int frame() const { return frame_; }  // within the sequence, from 1

  std::shared_ptr<const ImageSheet> sheet;

 private:
  void show_frame();
  void advance();
  engine::Runtime& rt_;  // not the App: a sprite may be dropped with a scene after the App has gone
  // The frame timer, endless while playing: owned, so the sprite's end stops it (also after the
  // runtime has gone).
  std::size_t sequence_ = 0;
  int frame_ = 1;
  int loops_done_ = 0;
  engine::Timer timer_;
};

// How add_image builds a picture. `image` is required; so are `width` and `height` unless the picture
// is a sprite (`sprite_data` names the sprite definition file among the resources).
struct ImageDef {
  std::string image{};
  std::optional<double> width{}, height{};
  std::optional<std::string> sprite_data{};
  std::optional<std::string> sequence{};  // default: the sheet's first
  bool no_autoplay = false;
  double anchor_x = 0.5, anchor_y = 0.5;
  double x = 0, y = 0;
  double rotation = 0;
  double alpha = 1;
  std::optional<bool> visible{};
  std::optional<double> scale_x{}, scale_y{}, scale{};
  std::optional<std::string> blend{};
  engine::Value tint{};  // 0-255 components; null: none
  engine::Value params{};  // an object; each entry set on the display object by name ("ignore_pause" on the item)
};

struct SoundOptions {
  int loops = 0;  // -1 loops forever
  std::optional<double> volume{};
  std::function<void()> callback{};  // when playback ends, also after a stop or fade-out
};

struct ObjectParams {
  bool is_container = false;
  std::optional<double> width{}, height{};  // a clipping container needs both
};

class SceneObject : public Item {
 public:
  SceneObject(App& app, const ObjectParams& options = {});
  Kind kind() const override { return Kind::scene_object; }

  // The record's display group (a Container when it clips); the same object as `display`.
  std::shared_ptr<engine::Group> group;

  // Owned tables; empty again after destroy.
  engine::Value data;  // the owner's free-form state
  std::map<std::string, ItemPtr, std::less<>> items;   // display objects or nested scene objects
  std::map<std::string, ItemPtr, std::less<>> groups;  // display groups
  std::map<std::string, ItemPtr, std::less<>> layers;  // display groups, drawn in the order added
  std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites;  // kept by the owner
  // Named timers and transitions: setting a name cancels what it held; destroy() cancels them all.
  engine::TimerTable timers;
  engine::TweenTable transitions;
  std::map<std::string, int, std::less<>> channels;  // kept by the owner; forgotten, never stopped

  std::optional<bool> is_paused;  // the flag of the last effective pause
  engine::Value params;           // the owner's creation parameters, when it keeps them
  std::function<void(SceneObject&)> on_destroy;           // before anything is released
  std::function<void(SceneObject&, bool flag)> on_pause;  // by each effective pause

  // With a name: the entry of `transitions` / `timers`; without: the main transition / timer.
  // Missing entries are ignored.
  void cancel_transition();
  void cancel_transition(std::string_view name);
  void cancel_timer();
  void cancel_timer(std::string_view name);

  void cancel_sound();
  void fade_sound(double ms = 1000);
  // Plays a sound of the audio service on a channel of its own while sound is on; the newest channel
  // is tracked in sound_channel. Returns sound_channel.
  std::optional<int> play_sound(const std::string& name, const SoundOptions& options = {});

  // Releases one member of `items` from wherever it is shown; a missing name is ignored.
  void destroy_item(std::string_view name);
  // Runs on_destroy, then cancels and removes everything the record owns and the record itself.
  virtual void destroy();
  // true pauses, false resumes; a repeated flag does nothing.
  virtual void pause(bool flag);
  void set_scale(double s = 1);

  // A new empty group on top of the record's children, kept in `layers`. Null (and a debug line) for
  // an empty name or a name in use.
  std::shared_ptr<engine::Group> add_layer(const std::string& name);
  // A new empty group in the named layer (made when missing) or in the record, kept in `groups`. An
  // existing group is returned as it is, moved into `layer` when that layer exists.
  std::shared_ptr<engine::Group> add_group(const std::string& name, const std::string& layer = {});
  // Builds one picture from a definition and puts it into `parent` when given; null when the picture
  // cannot be made. Sprites come back as Sprite items.
  virtual ItemPtr add_image(const ImageDef& def, engine::Group* parent = nullptr);

  // Records `item` under `name` in `items` and gives its display object that name, so dumps and
  // lookups by name find it. Returns the item.
  ItemPtr add_item(const std::string& name, ItemPtr item);
  ItemPtr add_item(const std::string& name, engine::ObjectPtr object);
  // The member of `items` of that name, or null.
  Item* item(std::string_view name) const;

 protected:
  App& app_;

 private:
  void release_item(Item& item);
  void release_member(Item& member);
};

using SceneObjectPtr = std::shared_ptr<SceneObject>;

namespace lib_object {

// A new scene object: a clipping container when `is_container` is set with both sizes, else a group.
// It is on no parent yet; the owner places it.
SceneObjectPtr new_object(App& app, const ObjectParams& params = {});

// The sound functions work on any record with the sound fields; a scene object's methods call them.
// The completion notice reaches the record through a weak handle, so it needs a shared-pointer record
// and never touches one that is gone.
void cancel_sound(App& app, Item& record);
void fade_sound(App& app, Item& record, double ms = 1000);
std::optional<int> play_sound(App& app, Item& record, const std::string& name, const SoundOptions& options = {});

}  // namespace lib_object
}  // namespace app
