#pragma once
// Eyes whose pupils look at the player's finger or at a moving object: a pupil, optionally over an eye
// white, that moves a short way from the eye's centre toward the point it looks at.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display.hpp"
#include "engine/timers.hpp"

namespace app {
struct App;
}

namespace engine {
class Input;
class Runtime;
}  // namespace engine

namespace game {

struct EyeOptions;
struct EyePairOptions;
class Eye;
class EyePair;

namespace eyes {
// A new eye, already listening: to every frame with a target or force_target_mode, else to the
// touches of touch_target, else to every touch on the screen. It is on no parent yet.
std::shared_ptr<Eye> new_eye(app::App& app, const EyeOptions& options);
// A pair of touching eyes with a blink, placed by its centre.
std::shared_ptr<EyePair> new_eyes(app::App& app, const EyePairOptions& options);
}  // namespace eyes

struct EyeOptions {
  double center_x = 0, center_y = 0;  // rest point of the pupil and of a white picture
  std::optional<std::string> white_image{};
  double white_width = 50, white_height = 50;
  std::optional<double> white_size{};  // radius of a white disc at (0, 0) when there is no white picture
  double stroke = 2;                   // outline of the white disc
  std::optional<std::string> black_image{};
  double black_width = 25, black_height = 25;
  double black_size = 25;  // radius of the black disc used when there is no pupil picture
  double follow_distance = 20;
  engine::ObjectPtr target{};        // followed frame by frame
  engine::ObjectPtr touch_target{};  // whose touches are followed
  bool force_target_mode = false;    // listen frame by frame even without a target
};

// One eye: a group whose origin is the eye's centre.
class Eye : public engine::Group {
 public:
  engine::ObjectPtr white;  // null when there is none
  engine::ObjectPtr black;
  engine::ObjectPtr target;
  engine::ObjectPtr touch_target;
  bool force_target_mode = false;
  std::optional<double> touch_x, touch_y;  // the last point to look at, on screen
  engine::TweenId transition{};         // the pupil's glide back to rest; empty when none runs
  double center_x = 0, center_y = 0;
  double follow_distance = 20;

  // Puts the pupil toward (touch_x, touch_y): under it when nearer than follow_distance, else at that
  // distance from the origin in its direction.
  void updateEye();
  // The pupil glides back to its rest point in 100 ms.
  void center_eye();
  // "target" with an object: follow it frame by frame; "touch" with an object: follow its touches;
  // anything else: listen to nothing until the next swap.
  void swap_target(const std::string& mode, const engine::ObjectPtr& object);
  // Stops all listening and removes the eye.
  void destroy();

  // The handlers as the engine calls them (public so tests can feed exact events).
  bool on_touch(const engine::TouchEvent& event);
  void on_frame();

 protected:
  explicit Eye(app::App& app);
  friend std::shared_ptr<Eye> eyes::new_eye(app::App& app, const EyeOptions& options);

 private:
  void listen_frames();
  void listen_global_touches();
  void listen_touches_of(const engine::ObjectPtr& object);
  void stop_listening();
  void cancel_return();

  app::App& app_;
  engine::Listening<engine::Runtime> frame_listener_;
  engine::Listening<engine::Input> global_listener_;
  engine::Listening<engine::DisplayObject> target_listener_;  // on the touch target, while it lives
};

using EyePtr = std::shared_ptr<Eye>;

// Options of an eye pair: disc sizes per side, and the picture options shared or per side (the per
// side value wins).
struct EyePairOptions {
  double left_white_size = 50, right_white_size = 50;
  double left_black_size = 25, right_black_size = 25;
  double left_follow_distance = 20, right_follow_distance = 20;
  double left_stroke = 2, right_stroke = 2;
  engine::ObjectPtr target{}, touch_target{};
  std::optional<std::string> white_image{}, left_white_image{}, right_white_image{};
  std::optional<double> white_width{}, left_white_width{}, right_white_width{};
  std::optional<double> white_height{}, left_white_height{}, right_white_height{};
  std::optional<std::string> black_image{}, left_black_image{}, right_black_image{};
  std::optional<double> black_width{}, left_black_width{}, right_black_width{};
  std::optional<double> black_height{}, left_black_height{}, right_black_height{};
};

// Two eyes that touch at the pair's centre line, with a blink that squeezes the pair.
class EyePair : public engine::Group {
 public:
  EyePtr left_eye, right_eye;
  engine::TweenId blink_transition{};

  // Closes and opens the pair; `callback` runs at the moment the eyes are closed.
  void blink(std::function<void()> callback = {});
  void destroy();

 protected:
  explicit EyePair(app::App& app) : app_(app) {}
  friend std::shared_ptr<EyePair> eyes::new_eyes(app::App& app, const EyePairOptions& options);

 private:
  app::App& app_;
};

}  // namespace game
