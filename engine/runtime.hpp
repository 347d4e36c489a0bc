#pragma once
// One Runtime per game instance owns every engine service. Tests make as many as they like.
//
// Frame order (step): input, finished background work (alert answers, sound completions, network
// answers), timers, transitions, the scene fade, particles, frame listeners, render.
//
// The services are declared here only; include the header of each one used (timers.hpp, events.hpp,
// scenes.hpp, system.hpp, files.hpp, audio.hpp, particles.hpp, widgets.hpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/device.hpp"
#include "engine/dir.hpp"
#include "engine/display.hpp"
#include "engine/listener_list.hpp"

namespace engine {

class Alerts;
struct AlertRecord;
class Audio;
class EventBus;
class Files;
class Input;
class Particles;
class Net;
class PushButton;
class Renderer;
class SceneManager;
class System;
class Timers;
class Transitions;
struct ButtonOptions;

using FrameListener = std::function<void(double time_ms)>;

struct RuntimeConfig {
  // Content configuration: the logical screen, the frame rate and the "-hd" rule.
  int contentWidth = 320, contentHeight = 480;
  int fps = 60;
  double hdScale = 1.75;
  std::string hdSuffix = "-hd";
  // Resource pictures (the first scene's) whose decoding starts on helper threads the moment the
  // runtime has its files, ahead of the rest of the start-up.
  std::vector<std::string> startPictures;

  // The device screen in pixels. 0 x 0 in a window: fit the display.
  int screenWidth = 640, screenHeight = 960;
  bool headless = true;
  bool renderHeadless = false;  // draw every frame in headless runs too (benchmarks)
  std::string windowTitle = "Tressimo";

  // Empty folders are the runtime's to choose: documents in <user data folder>/<documentsFolder>,
  // the system's temporary folder, pictures in the user's pictures folder (headless: "Pictures" in
  // the run's documents, so headless runs never write into the user's own or a shared folder).
  std::filesystem::path resourceDir, documentsDir, temporaryDir, picturesDir;
  std::filesystem::path documentsFolder = "Tressimo";
  DeviceProfile device;
  std::uint64_t seed = 1;
  // Seconds of the system clock; injectable so tests can move days ahead. Empty: the real clock in a
  // window; headless, a clock that starts at `startTime` (empty: the real time at start) and advances
  // with the virtual clock.
  std::function<double()> systemTime;
  std::optional<double> startTime;

  // The network service: headless answer latency (virtual ms), an extra CA file, and "HOST:PORT" of a
  // server that stands in for every host (empty: none), and how long a whole request may take.
  double netLatencyMs = 50;
  double netTimeoutMs = 30000;
  std::filesystem::path caFile;
  std::string server;
};

// Content metrics of the letterboxed screen. Content units; (0, 0) is the top-left of the 320x480
// content area. The published origin is writable (the design area clamps it); touches and drawing
// always use the real one.
struct Screen {
  double contentWidth = 320, contentHeight = 480;
  double contentCenterX = 160, contentCenterY = 240;
  double actualContentWidth = 320, actualContentHeight = 480;  // visible content size
  double screenOriginX = 0, screenOriginY = 0;                 // published, writable
  double realOriginX = 0, realOriginY = 0;                     // the engine's own
  double scale = 1;                                            // device pixels per content unit
  int pixelWidth = 320, pixelHeight = 480;
};

// Called with the message and stack trace of an error that escaped a callback. Returning true lets the
// app go on; false (or no handler) logs it and ends the process.
using ErrorHandler = std::function<bool(const std::string& message, const std::string& trace)>;

class Runtime {
 public:
  explicit Runtime(RuntimeConfig config);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const RuntimeConfig& config() const { return config_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  // The content scale as the scripts know it: content units per device pixel (1 / scale).
  double contentScaleY() const { return 1.0 / screen_.scale; }
  bool use_hd() const { return screen_.scale >= config_.hdScale; }

  // Services.
  Group& stage() { return *stage_; }
  const std::shared_ptr<Group>& stage_ptr() const { return stage_; }
  Timers& timers() { return *timers_; }
  Transitions& transitions() { return *transitions_; }
  Input& input() { return *input_; }
  EventBus& events() { return *events_; }
  SceneManager& scenes() { return *scenes_; }
  Alerts& alerts() { return *alerts_; }
  System& system() { return *system_; }
  Files& files() { return *files_; }
  Audio& audio() { return *audio_; }
  Particles& particles() { return *particles_; }
  Net& net() { return *net_; }
  DeviceProfile& device() { return config_.device; }

  // Time: milliseconds since start (virtual in headless runs), seconds of the system clock.
  double now_ms() const { return now_ms_; }
  double system_time() const;
  std::uint64_t frame_count() const { return frames_; }

  // Uniform integer in [lo, hi] and real in [0, 1), from the seeded source.
  int random_int(int lo, int hi);
  double random_real();
  std::mt19937_64& random_engine() { return rng_; }

  ListenerId addFrameListener(FrameListener listener);
  void removeFrameListener(ListenerId id);
  // For Listening<Runtime>: an owned frame listener.
  void cancel(ListenerId id) { removeFrameListener(id); }
  bool active(ListenerId id) const { return frame_listeners_.contains(id); }
  std::weak_ptr<const void> lifeline() const { return life_; }
  std::size_t frame_listener_count() const { return frame_listeners_.size(); }

  // Display factories. Each inserts into `parent` when given one. Pictures are looked up with the
  // "-hd" rule in `dir`; a missing picture gives null.
  std::shared_ptr<Group> newGroup(Group* parent = nullptr);
  std::shared_ptr<Container> newContainer(Group* parent, double w, double h);
  std::shared_ptr<ImageRect> newImageRect(Group* parent, const std::string& image, double w, double h,
                                          Dir dir = Dir::Resource);
  // What newImageRect would draw for `image`, without making an object: the file (full path) and its
  // pixels per plain pixel; none for a missing picture.
  struct ResolvedImage {
    std::string file;
    double pixel_ratio = 1;
  };
  std::optional<ResolvedImage> resolve_image(const std::string& image, Dir dir = Dir::Resource);
  // Starts decoding these pictures (looked up with the "-hd" rule) on helper threads, so the scene
  // that shows them later finds them ready; missing ones are skipped without a word.
  void prefetch_images(const std::vector<std::string>& images, Dir dir = Dir::Resource);
  // A frame of an image sheet: `frame` in pixels of the plain picture, drawn at w x h.
  std::shared_ptr<ImageRect> newImageFrame(Group* parent, const std::string& image, SheetFrame frame, double w,
                                           double h, Dir dir = Dir::Resource);
  // A picture at its natural size (pixels of the plain picture = content units).
  std::shared_ptr<ImageRect> newImage(Group* parent, const std::string& image, Dir dir = Dir::Resource);
  std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h);
  std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius);
  std::shared_ptr<Line> newLine(Group* parent, double x1, double y1, double x2, double y2);
  std::shared_ptr<Text> newText(Group* parent, const std::string& text, double x, double y,
                                const std::string& font, double size, double wrapWidth = 0,
                                TextAlign align = TextAlign::Left);
  std::shared_ptr<BitmapText> newBitmapText(Group* parent, const std::string& text, const std::string& font,
                                            double size);
  std::shared_ptr<PushButton> newButton(Group* parent, ButtonOptions options);

  // The frame loop. step() runs one frame (advancing the virtual clock by 1000/fps in headless runs).
  void step();
  void advance(double ms);  // steps frames until `ms` have passed
  // Runs the window until it is closed or quit() is called; returns the exit status.
  int run();
  void quit(int status = 0);
  bool quitting() const { return quit_; }
  // The app goes to the background and comes back ("applicationSuspend" / "applicationResume", delivered
  // next frame); minimising and restoring the window do the same. Repeats are ignored.
  void suspend();
  void resume();

  // Draws the current tree and writes it as PNG or JPEG (by the file's extension).
  bool screenshot(const std::filesystem::path& file);
  // Draws only `object`'s subtree into a picture of its content bounds within the screen (photo, shots).
  bool capture_object(const DisplayObject& object, const std::filesystem::path& file);

  // Every callback the engine runs goes through this boundary.
  void guard(const char* where, const std::function<void()>& fn);
  void set_error_handler(ErrorHandler handler) { error_handler_ = std::move(handler); }
  // Log lines (debug output and the error boundary's reports) go here; stdout by default.
  void log(const std::string& line);
  void set_log_sink(std::function<void(const std::string&)> sink) { log_sink_ = std::move(sink); }

  Renderer& renderer();

 private:
  static std::shared_ptr<const TextMetrics> make_text_metrics(Renderer& renderer);
  void compute_screen();
  void pump_window_events();
  void render_frame();
  // The dialog a headless screenshot draws for an open alert, over the whole visible screen.
  std::shared_ptr<Group> alert_view(const AlertRecord& alert);
  double wall_ms() const;
  // Sleeps until the next frame of the real-time loop is due.
  void pace(double& next_frame_wall_ms);
  // Window pixels to content units, through the window's fit and the letterbox.
  Point window_to_content(int wx, int wy) const;

  RuntimeConfig config_;
  Screen screen_;
  std::shared_ptr<Group> stage_;
  std::unique_ptr<Timers> timers_;
  std::unique_ptr<Transitions> transitions_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<EventBus> events_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Alerts> alerts_;
  std::unique_ptr<System> system_;
  std::unique_ptr<Files> files_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<Particles> particles_;
  std::unique_ptr<Net> net_;
  std::unique_ptr<Renderer> renderer_;
  std::shared_ptr<const TextMetrics> text_metrics_;  // texts hold it weakly: it goes before the renderer
  std::mt19937_64 rng_;
  double now_ms_ = 0;
  double start_epoch_ = 0;  // headless system clock at virtual time 0
  double start_wall_ms_ = 0;
  std::uint64_t frames_ = 0;
  bool quit_ = false;
  int exit_status_ = 0;
  std::uint32_t sdl_subsystems_ = 0;
  bool closing_ = false, suspended_ = false;
  bool mouse_down_ = false;  // the window's finger, as queued
  Point last_touch_;
  ListenerList<FrameListener> frame_listeners_;
  ListenerSerial next_frame_id_ = 1;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
  ErrorHandler error_handler_;
  std::function<void(const std::string&)> log_sink_;
};

}  // namespace engine
