#pragma once
// The newer cross-promotion strip, `lib_crosspromo_v2`: one 255x57 banner of another game of the maker
// at a time, arrows to step through the games and an automatic rotation. The list comes from the
// maker's web server and is cached for a day with its images; without it the shipped list and images
// are shown. Installed games are left out when the device can tell.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lib_object.hpp"
#include "engine/files.hpp"
#include "engine/net.hpp"
#include "engine/timers.hpp"
#include "engine/events.hpp"
#include "promo/crosspromo_entry.hpp"
#include "promo/strip_params.hpp"

namespace promo {

class LibCrosspromoV2;

// One banner the carousel can show.
struct BannerRecord {
  std::string url;    // the game's `url_store`
  std::string image;  // the picture's name in image_dir
  engine::Dir image_dir = engine::Dir::Resource;
  std::string app_name, app_id;
  double width = 255, height = 57;
};

// `crosspromo_carousel`: layers "ui" and "banner", the title, the two arrows and the banner shown now.
class Carousel : public app::SceneObject {
 public:
  Carousel(app::App& app, LibCrosspromoV2& module) : SceneObject(app), module_(module) {}

  std::vector<BannerRecord> data;
  int current_id = 1;  // from 1
  bool enabled = false;

  void init();
  void create();
  void update_buttons();
  void enable(bool flag) { enabled = flag; }
  void touch(engine::TouchPhase phase, bool inside, const std::string& direction);
  void load_data_file();
  void parse_data(const std::optional<engine::Value>& list);
  void update_data();
  void load_banner(const std::string& direction = {});
  void set_autorotate();

 private:
  LibCrosspromoV2& module_;
};

class LibCrosspromoV2 {
 public:
  static constexpr const char* lib_version = "v2";
  static constexpr const char* kImagePrefix = "v2_";
  static constexpr double kCacheAge = 86400;        // seconds
  static constexpr double kDownloadPauseMs = 1000;  // between two image downloads

  LibCrosspromoV2(app::App& app, const PackagesSource& packages);
  ~LibCrosspromoV2();
  LibCrosspromoV2(const LibCrosspromoV2&) = delete;
  LibCrosspromoV2& operator=(const LibCrosspromoV2&) = delete;

  void init(const StripParams& params);
  void destroy();
  void openDownloadURL(const std::optional<std::string>& url_store);

  // State, for the carousel and for tests.
  bool active() const { return active_; }
  Carousel* carousel() const { return carousel_.get(); }
  const app::SceneObjectPtr& loading_dots() const { return dots_; }
  double rotation_period() const { return rotate_period_; }
  double default_period() const;
  const PackageSet& installed() const { return installed_; }

  // The lists as the strip uses them, filtered: the saved one and the shipped one (absent when missing).
  std::optional<engine::Value> saved_list() const;
  const std::optional<engine::Value>& shipped_list();
  // The file of the entry's image for the current suffix ("v2_" + last segment); none for a bad name.
  std::optional<std::string> image_file(const engine::Value& entry) const;
  bool is_shipped(const engine::Value& entry);
  bool has_image(const engine::Value& entry);

 private:
  friend class Carousel;
  struct VersionFile {
    engine::Value version = 0;
    double last_update = 0;
  };
  VersionFile read_version_file();
  void write_version_file(const engine::Value& version, const engine::Value& rotate_time);
  void set_period(const engine::Value& rotate_time);
  void load_data();
  bool check_download();
  void request_list(const engine::Value& version);
  void get_remote_data(const engine::NetAnswer& answer);
  void save_local_data(const engine::Value& games);
  void walk(int position);
  void download_image(const std::string& address, const std::string& file, int next_position);
  void generate();
  void remove_dots();
  void debug(const std::string& message) const;

  app::App& app_;
  PackagesSource packages_;
  std::shared_ptr<engine::Group> parent_;
  std::function<void(const engine::Value&)> item_callback_;
  double title_offset_y_ = 0;
  std::shared_ptr<Carousel> carousel_;
  app::SceneObjectPtr dots_;
  PackageSet installed_;
  std::optional<std::optional<engine::Value>> shipped_;  // read once per visit; the inner one may be absent
  bool active_ = false;
  engine::NetRequest list_request_, download_;
  engine::Timer next_download_;
  double rotate_period_ = 15;
  std::string suffix_;
};

}  // namespace promo
