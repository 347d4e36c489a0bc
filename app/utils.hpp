#pragma once
// The shared services module `utils`: JSON table files and the session record, analytics, the handler
// of errors that escape a callback, the rate dialog, screen geometry and a few small helpers, with the
// developer's tools beside them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "engine/runtime.hpp"
#include "engine/system.hpp"
#include "native/analytics.hpp"

namespace app {

// The image suffix with its size multiplier and the display scale it was chosen for.
struct ImageSuffix {
  std::string suffix;     // "" or "-hd"
  double multiplier = 1;  // 1, or 0.5 for "-hd" pictures
  double scale = 1;       // device pixels per content unit, to 10 decimals
  // Start-up keeps only the suffix.
  operator const std::string&() const { return suffix; }
};

// What the outline recorder takes (utils.create_polygon).
struct PolygonParams {
  std::optional<engine::Color> color;    // red when absent
  std::shared_ptr<engine::Group> group;  // points in its local coordinates, the line inside it
  bool terminal = false;                 // dump the points after each one
  std::optional<std::string> filename;   // saved as "<filename>.json" after each point
};

struct DevToolState;

// A session record from decoded JSON: nothing unless it is an object; fields of the wrong type are
// left absent.
std::optional<Session> decode_session(const engine::Value& value);
engine::Value encode_session(const Session& session);

// A value in its text form: texts as they are, numbers in "%.14g" form, "true"/"false", "nil" for
// null, tables as JSON.
std::string text_form(const engine::Value& value);

class Utils {
 public:
  explicit Utils(App& app);
  ~Utils();
  Utils(const Utils&) = delete;
  Utils& operator=(const Utils&) = delete;

  // --- JSON table files (documents directory unless another is named) ---
  // True when the file opens for reading and is a regular file (a pipe or a device in its place never
  // holds the game up). An empty name is an error ("fileName is missing").
  bool fileExists(const std::string& name, engine::Dir directory = engine::Dir::Documents) const;
  // The decoded file; nothing when it does not open or does not decode.
  std::optional<engine::Value> loadTable(const std::string& name,
                                         engine::Dir directory = engine::Dir::Documents) const;
  // Writes the JSON encoding into the documents directory, always; false when it cannot be written.
  bool saveTable(const engine::Value& table, const std::string& name) const;

  // --- Session record ---
  // Start-up: loads "session.dat", or creates it as music and sound on and saves it; then stamps
  // `first_run` when it is missing and saves again. A file that is there but cannot be read is left
  // alone: the new record then lives in memory only.
  void load_session();
  void saveSession();
  engine::Value session_value() const;

  // --- Analytics (only in builds with `showAds`) ---
  bool init_google_analytics();
  bool init_firebase_analytics();
  bool init_gameanalytics(const std::string& scene_manager_name = {});
  // `action` is a text or a table of parameters; null `action` or `label` is absent.
  bool logEvent(const std::optional<std::string>& category, const engine::Value& action,
                const engine::Value& label = engine::Value());
  bool logScreen(const std::optional<std::string>& name);
  // A game-analytics event; it must carry `event_id`. `category` defaults to "design".
  bool log(const engine::Value& event, const std::optional<std::string>& category = std::nullopt);
  // A value's text form for the app-analytics client: newlines as spaces, cut to 40 bytes for a
  // parameter name, 100 for a value. Nothing for null.
  std::optional<std::string> firebase_prep_string(const engine::Value& value, bool is_name) const;

  // The clients, once started (null before).
  const native::GoogleAnalytics* google_analytics() const { return google_analytics_.get(); }
  const native::FirebaseAnalytics* firebase_analytics() const { return firebase_analytics_.get(); }
  const native::GameAnalytics* gameanalytics() const { return gameanalytics_.get(); }
  // Clients started while this is true also append what they are sent to "analytics.log" in the
  // documents directory.
  bool analytics_log_to_file = true;

  // --- Errors that escape a callback ---
  void handleErrors(bool stop = false);
  // Reports the error as "errors"; in release builds always absorbs it; in debug builds shows it on the
  // console and absorbs ten, counting down from 9, then leaves the rest to the engine.
  bool on_unhandled_error(const std::string& message, const std::string& trace);

  // --- Loading text and time helpers ---
  void show_loading(bool on);
  std::shared_ptr<engine::Text> loading_img;
  static std::string formatTime(double seconds);  // 3725 -> "1:02:05"
  double get_timezone() const;                     // local offset from UTC in seconds, east positive

  // --- Rate dialog ---
  bool rateDialog();
  bool showRateDialog = false;  // set by the menu each time it hides

  // --- Screen geometry ---
  double calcY(double y) const;
  double calcYBottom(double y) const;
  ImageSuffix getSuffix() const;

  // --- Small helpers ---
  bool testNetworkConnection() const { return true; }
  static engine::Value copy_table(const engine::Value& value);
  static std::optional<engine::Value> merge_tables(const engine::Value& a, const engine::Value& b);
  // Dumps a value to the log, each line led by `indent`; false (and silent) unless `debug` is true.
  bool print_r(const engine::Value& value, const std::optional<std::string>& indent = std::nullopt) const;
  // Up to four 0-255 components scaled to 0-1; missing ones (and a missing colour) are white.
  static engine::Color rgb2unit(const engine::Value& colour);

  // --- Developer tools ---
  void grid(double step_x = 20, double step_y = 20);
  void safe_frame();
  std::string memUsage(const std::optional<std::string>& prefix = std::nullopt);
  void monitorMem(bool stop = false);
  void displayMemUsage(bool stop = false);
  // The sound files' extension: ".caf" on "itunes", ".ogg" on every other target.
  std::string get_sfx_suffix() const;
  // A nearly invisible strip at the visible area's top-left corner; touching it saves
  // "shots_android_<n>.jpg" in the documents directory: mode 1 the screen, 2 the current scene, 3 the
  // stage.
  void screenshotButton(int mode = 1);
  // Debug builds only (else false): the object can be dragged and shows its id and position.
  bool show_coords(const std::shared_ptr<engine::DisplayObject>& object);
  // A line on the stage through x1, y1, x2, y2, ...; null for fewer than two points.
  std::shared_ptr<engine::Line> draw_outline(const std::vector<double>& flat) const;
  static std::vector<double> polygon2outline(const std::vector<engine::Point>& points);
  static std::vector<engine::Point> outline2polygon(const std::vector<double>& flat);
  // Records the points of unconsumed touches as they end and draws the outline through them; a new
  // call replaces the earlier recorder.
  void create_polygon(const PolygonParams& params = {});
  engine::Point random_point_on_line(engine::Point a, engine::Point b, int steps = 100);
  void list_timers() const;
  // Saves each animation of a skeleton-animation document among the resources as
  // "<prefix><name>.json" in the documents directory; with `output`, also the document without them.
  void spine_export_animations(const std::string& file, const std::string& prefix = "",
                               const std::optional<std::string>& output = std::nullopt) const;
  // True when the object lies wholly outside the visible area; touching an edge counts as inside.
  bool off_screen(const engine::DisplayObject& object) const;

 private:
  struct MemoryMarks {
    double memory_high = 0, texture_high = 0;
    double memory_low = 100, texture_low = 100;
  };
  struct MemoryPanel {
    std::shared_ptr<engine::Group> group;
    std::shared_ptr<engine::Text> memory, textures, memory_high, texture_high;
    engine::Listening<engine::Runtime> frame;
  };

  std::optional<std::filesystem::path> analytics_log_file() const;
  void measure_memory(double& memory, double& textures);
  void answer_rate_dialog(int index);

  App& app_;
  std::unique_ptr<native::GoogleAnalytics> google_analytics_;
  std::unique_ptr<native::FirebaseAnalytics> firebase_analytics_;
  std::unique_ptr<native::GameAnalytics> gameanalytics_;
  bool handling_errors_ = false;
  int error_counter_ = 9;
  engine::Alert rate_alert_;  // closed with the module
  MemoryMarks marks_;
  engine::Listening<engine::Runtime> monitor_listener_;
  std::unique_ptr<MemoryPanel> memory_panel_;
  std::shared_ptr<DevToolState> dev_tools_;  // made on first use; handlers hold it weakly
};

}  // namespace app
