#pragma once
// The older cross-promotion strip, `crosspromo`: the maker's other games as a row of icons that the
// player drags or flings. The row moves with momentum, each icon shrinks with its distance from the
// screen centre, and the ends stop at the centre. The list comes from the maker's web server and is
// cached for seven days as text records with its icons; after ten seconds without icons the shipped
// list is shown.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lib_object.hpp"
#include "engine/events.hpp"
#include "engine/files.hpp"
#include "engine/listener_list.hpp"
#include "engine/net.hpp"
#include "engine/timers.hpp"
#include "promo/strip_params.hpp"

namespace promo {

class Crosspromo {
 public:
  static constexpr double kGap = 10;
  static constexpr double kSpeed = 30;
  static constexpr double kFriction = 0.9;
  static constexpr double kStopSpeed = 0.01;
  static constexpr double kFrameMs = 1000.0 / 30;
  static constexpr double kScaleDistance = 500;
  static constexpr double kAnchorY = 0.72;
  static constexpr double kTapDistance = 10;
  static constexpr int kPolls = 20;
  static constexpr double kPollMs = 500;
  static constexpr int kRefreshes = 20;
  static constexpr double kListAge = 604800;  // seconds

  struct Icon {
    std::shared_ptr<engine::ImageRect> image;
    int index = 0;       // among the icons, from 1
    int data_index = 0;  // in the list in use, from 1
    std::string app_name;
    engine::Listening<engine::DisplayObject> touch;  // removed with the icon
  };

  explicit Crosspromo(app::App& app);
  ~Crosspromo();
  Crosspromo(const Crosspromo&) = delete;
  Crosspromo& operator=(const Crosspromo&) = delete;

  // False without params.
  bool init(const std::optional<StripParams>& params);
  void destroy();
  void openDownloadURL(const engine::Value& index);
  bool newAppsExist();
  void addSlideListener() { stop_momentum(); }
  void removeSlideListener() { stop_momentum(); }

  bool newApps = false;
  double last_x = 0;

  // State, for tests.
  const std::vector<Icon>& icons() const { return icons_; }
  const engine::Value& list() const { return list_; }
  double velocity() const { return velocity_; }
  bool moving() const { return frame_listener_.active(); }
  const app::SceneObjectPtr& loading_dots() const { return dots_; }
  const std::shared_ptr<engine::Group>& group() const { return group_; }

 private:
  void generate();
  void askForDownload(bool reset);
  void send_list_request();
  void on_list_answer(const engine::NetAnswer& answer);
  void save_games(const engine::Value& games);
  bool every_icon_present();
  void poll(int tick);
  void build(engine::Dir dir);
  void layout(std::size_t around);
  double scale_of(const engine::ImageRect& icon) const;
  double content_x(const engine::DisplayObject& object) const;
  void pin_to_centre(std::size_t icon);
  bool touch(std::size_t icon, engine::TouchEvent& event);
  void start_momentum();
  void momentum_frame(double now_ms);
  void stop_momentum();
  void remove_dots();
  std::optional<double> version_field(const char* file, const char* key) const;
  void write_version(const char* file, const engine::Value& version);
  void prune_requests();

  app::App& app_;
  std::string suffix_;
  std::shared_ptr<engine::Group> group_;
  std::vector<Icon> icons_;
  engine::Value list_{Json::arrayValue};
  double size_x_ = 96, size_y_ = 130, next_x_ = 0, y_ = 0;
  std::function<void(const engine::Value&)> item_callback_;
  double velocity_ = 0;
  std::size_t leader_ = 0;
  std::optional<double> last_frame_ms_;
  double touch_offset_ = 0, touch_start_x_ = 0, touch_start_ms_ = 0;
  engine::Listening<engine::Runtime> frame_listener_;
  engine::Timer poll_timer_;
  int refreshes_ = 0;
  app::SceneObjectPtr dots_;
  bool suppress_downloads_ = false;
  std::vector<engine::NetRequest> requests_;  // list and version requests, never cancelled by the strip
  std::vector<engine::NetRequest> downloads_;
};

// Server values that the text-record format cannot hold as they are ("~", "<=>", ":" in keys, tables
// below the record's own level) are left out of an entry before it is saved.
engine::Value text_record_safe(const engine::Value& entry);

}  // namespace promo
