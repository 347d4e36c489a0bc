#pragma once
// Input and event delivery: touches (hit-tested), keys, system events, frame listeners and the global
// bus of named events. Dispatch is synchronous; listeners removed during a dispatch are skipped and
// listeners added during it wait for the next event.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/callback.hpp"
#include "engine/display.hpp"
#include "engine/json.hpp"
#include "engine/listener_list.hpp"

namespace engine {

enum class KeyPhase : std::uint8_t { Down, Up };
const char* phase_name(KeyPhase phase);  // "down", "up"

struct KeyEvent {
  KeyPhase phase = KeyPhase::Down;
  std::string keyName;  // "back" for Escape and Backspace; letters by their name
};
// The names keys arrive under: "back" and the lowercase letters "a" to "z".
bool is_key_name(std::string_view name);
// True: consumed.
using KeyListener = std::function<bool(const KeyEvent&)>;

// "applicationStart", "applicationExit", "applicationSuspend", "applicationResume".
using SystemListener = std::function<void(const std::string& type)>;
using BusListener = std::function<void(const Value& event)>;

struct InputConfig {
  std::function<double()> clock;  // milliseconds, for the events' time; the runtime's clock
  Guard guard;                    // the callback boundary
};

// Touch dispatch. Without focus, each event is hit-tested at its own point: from the frontmost drawn
// object down (a group's children front to back), each object in its own transformed frame; invisible
// or fully transparent objects take touches only when hit-testable, and a hidden group hides its
// children (unless it is hit-testable itself); a group counts as hit where one of its children is;
// containers clip; objects without listeners never block. Every listener of a hit object runs
// in the order added; when one of them returned true the walk stops after that object. Unconsumed
// events then go to all global listeners. With focus set, events go only to the focused object's listeners (then the global
// ones if none consumed); a removed focus object drops the focus, and so does the end of the touch
// ("ended" or "cancelled"), so a forgotten focus cannot swallow the next touch.
//
// Key listeners and system listeners are all called, in the order added; a key event is consumed when
// any key listener returned true.
class Input {
 public:
  explicit Input(std::shared_ptr<Group> stage, InputConfig config = {})
      : stage_(std::move(stage)), clock_(std::move(config.clock)), guard_(std::move(config.guard)) {}

  // Queues a touch in content units; the runtime delivers queued input at the start of the next frame.
  void queue_touch(TouchPhase phase, double x, double y);
  void queue_key(KeyPhase phase, const std::string& keyName);
  void queue_system(const std::string& type);

  // Delivers at once (used by the runtime for queued input, and by tests that need one exact event).
  bool dispatch_touch(TouchPhase phase, double x, double y);
  bool dispatch_key(const KeyEvent& event);
  void dispatch_system(const std::string& type);

  void setFocus(const std::shared_ptr<DisplayObject>& object);  // null releases
  std::shared_ptr<DisplayObject> focus() const { return focus_.lock(); }

  ListenerId addGlobalTouchListener(TouchListener listener);
  void removeGlobalTouchListener(ListenerId id);
  ListenerId addKeyListener(KeyListener listener);
  void removeKeyListener(ListenerId id);
  ListenerId addSystemListener(SystemListener listener);
  void removeSystemListener(ListenerId id);
  // Any of the three kinds; for Listening<Input>.
  void cancel(ListenerId id);
  bool active(ListenerId id) const;
  std::weak_ptr<const void> lifeline() const { return life_; }

  // The objects a touch at (x, y) would reach, in the order they would be asked (those with touch
  // listeners).
  std::vector<std::shared_ptr<DisplayObject>> hit_test(double x, double y) const;

  void deliver_queued();  // called by the runtime at the start of each frame
  // Global touch, key and system listeners in all.
  std::size_t listener_count() const { return global_touch_.size() + keys_.size() + system_.size(); }
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }
  bool touch_down() const { return down_; }

 private:
  enum class QueuedKind : std::uint8_t { Touch, Key, System };
  struct Queued {
    QueuedKind kind;
    TouchPhase touch_phase = TouchPhase::Began;
    KeyPhase key_phase = KeyPhase::Down;
    std::string name;  // the key's name or the system event's type
    double x = 0, y = 0;
  };
  struct Hit {
    std::shared_ptr<DisplayObject> object;
    ListenerSerial serial;  // listeners added after the hit test wait for the next event
  };
  bool collect_hits(const std::shared_ptr<DisplayObject>& object, const Affine& parent, double x, double y,
                    std::vector<Hit>& hits) const;
  template <class F>
  ListenerId add(ListenerList<F>& list, F listener);
  bool deliver_global(TouchEvent& event, ListenerSerial serial);
  std::shared_ptr<Group> stage_;
  std::weak_ptr<DisplayObject> focus_;
  std::vector<Queued> queue_;
  // Kept between touches so that a dispatch allocates nothing once warm; a nested dispatch finds it
  // taken and uses one of its own.
  std::vector<Hit> hit_scratch_;
  ListenerList<TouchListener> global_touch_;
  ListenerList<KeyListener> keys_;
  ListenerList<SystemListener> system_;
  ListenerSerial next_id_ = 1;  // shared by the three lists, so one serial orders them all
  bool down_ = false;
  double x_start_ = 0, y_start_ = 0;
  std::function<double()> clock_;
  Guard guard_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

struct BusConfig {
  Guard guard;  // the callback boundary
};

// The global bus of named events; payloads are dynamic values. Dispatch is synchronous and re-entrant.
class EventBus {
 public:
  explicit EventBus(BusConfig config = {}) : guard_(std::move(config.guard)) {}
  ListenerId add(const std::string& name, BusListener listener);
  void remove(ListenerId id);
  void cancel(ListenerId id) { remove(id); }  // for Listening<EventBus>
  bool active(ListenerId id) const;
  std::weak_ptr<const void> lifeline() const { return life_; }
  // Calls every listener of `name` with `event` (whose "name" field is set to `name`).
  void dispatch(const std::string& name, Value event = Value(Json::objectValue));
  std::size_t count(const std::string& name) const;
  std::size_t listener_count() const;  // of every name

 private:
  std::map<std::string, ListenerList<BusListener>, std::less<>> lists_;  // by event name
  ListenerSerial next_id_ = 1;
  Guard guard_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace engine
