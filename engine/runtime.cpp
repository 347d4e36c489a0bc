/*
 * Owns the services of one running program and drives them frame by frame. The constructor starts
 * SDL, settles folders and screen geometry, then builds the services, giving them a shared clock
 * and guard() as the boundary around callbacks. run() and advance() repeat step(), which sets the
 * frame's time, delivers input, updates the services, calls the frame listeners and draws. With a
 * window, events are pumped before each step and pace() sleeps after it; headless, time is
 * computed from the frame count and steps follow each other without waiting. Teardown order
 * matters, as later services use earlier ones.
 */
#include "engine/runtime.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <execinfo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "engine/audio.hpp"
#include "engine/events.hpp"
#include "engine/files.hpp"
#include "engine/net.hpp"
#include "engine/particles.hpp"
#include "engine/renderer.hpp"
#include "engine/scenes.hpp"
#include "engine/system.hpp"
#include "engine/timers.hpp"
#include "engine/user_dirs.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The call path to the error boundary, one frame a line.
std::string stack_trace() {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  // The strings come in one allocated block, so a single free releases them all. It can be null
  // when memory runs out; the trace then shows "?" for each frame, and freeing null does nothing.
  char** symbols = ::backtrace_symbols(frames, count);
  std::string trace = "stack traceback:";
  for (int i = 1; i < count; ++i) {  // frame 0 is this function
    trace += "\n\t";
    trace += symbols ? symbols[i] : "?";
  }
  std::free(symbols);
  return trace;
}

// The runtime's clock and error boundary, as the clocked services take them.
ClockConfig wired(Runtime& rt) {
  // Both lambdas refer to the runtime itself, so whatever keeps this config must not outlive it.
  return {[&rt] { return rt.now_ms(); }, [&rt](const char* where, const std::function<void()>& fn) { rt.guard(where, fn); }};
}

}  // namespace

Runtime::Runtime(RuntimeConfig config)
    : config_(std::move(config)),
      stage_(Group::make()),
      rng_(config_.seed) {
  if (config_.fps <= 0) config_.fps = 60;
  if (config_.contentWidth <= 0 || config_.contentHeight <= 0) throw std::invalid_argument("empty content area");

  // Headless runs draw with the software renderer on a surface: no video driver needed.
  sdl_subsystems_ = config_.headless ? 0 : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (sdl_subsystems_ && SDL_InitSubSystem(sdl_subsystems_) != 0)
    throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
  if (TTF_Init() != 0) {
    // Copied before the shutdown below, because SDL_ttf reports through SDL's own error text,
    // which a later SDL call may replace.
    const std::string error = TTF_GetError();
    if (sdl_subsystems_) SDL_QuitSubSystem(sdl_subsystems_);
    throw std::runtime_error("cannot start SDL_ttf: " + error);
  }
  // Not paired with IMG_Quit: it is not counted, and other runtimes of the process may still load pictures.
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

  // A constructor that throws does not run its destructor, so from here on the catch block has to
  // undo what was started.
  try {
    // Failures to find or create folders are not fatal here; ec only keeps these calls from
    // throwing.
    std::error_code ec;
    if (config_.temporaryDir.empty()) config_.temporaryDir = fs::temp_directory_path(ec);
    if (config_.documentsDir.empty()) config_.documentsDir = user_data_dir() / config_.documentsFolder;
    fs::create_directories(config_.documentsDir, ec);
    fs::create_directories(config_.temporaryDir, ec);
    // Headless runs keep their photos inside their own documents, never in a folder other runs share.
    if (config_.picturesDir.empty())
      config_.picturesDir = config_.headless ? config_.documentsDir / "Pictures" : user_pictures_dir();
    system_ = std::make_unique<System>();
    system_->pictures_dir = config_.picturesDir;
    system_->set_interactive(!config_.headless);

    // Needs SDL's video already started, to ask for the display's size, and must precede the
    // renderer, which reads the pixel sizes from screen_.
    compute_screen();

    // The local name hides the member function, hence this-> inside the lambda.
    const Guard guard = [this](const char* where, const std::function<void()>& fn) { this->guard(where, fn); };
    const auto clock = [this] { return now_ms_; };
    timers_ = std::make_unique<Timers>(wired(*this));
    transitions_ = std::make_unique<Transitions>(wired(*this));
    input_ = std::make_unique<Input>(stage_, InputConfig{.clock = clock, .guard = guard});
    events_ = std::make_unique<EventBus>(BusConfig{.guard = guard});
    alerts_ = std::make_unique<Alerts>(AlertsConfig{.guard = guard});
    auto scene_root = Group::make();
    stage_->insert(scene_root);
    scenes_ = std::make_unique<SceneManager>(SceneManagerConfig{
        scene_root, clock, guard, [this](const std::vector<std::string>& images) { prefetch_images(images); }});
    files_ = std::make_unique<Files>(config_.resourceDir, config_.documentsDir, config_.temporaryDir,
                                     config_.hdSuffix);
    files_->set_log([this](const std::string& line) { log(line); });
    prefetch_images(config_.startPictures);
    files_->remove_stale_temporaries();
    // Test-only: the kill-at-any-moment test learns from this log what the game may have written.
    if (const char* write_log = std::getenv("SALON_WRITE_LOG"); write_log && *write_log)
      files_->set_write_log(write_log);
    AudioConfig audio;
    audio.device = !config_.headless;
    audio.clock = clock;
    audio.guard = guard;
    audio.log = [this](const std::string& line) { log(line); };
    audio_ = std::make_unique<Audio>(std::move(audio));
    renderer_ = std::make_unique<Renderer>(config_, screen_, *files_, [this](const std::string& line) { log(line); });
    // Built on the renderer, so both teardown paths reset it first.
    text_metrics_ = make_text_metrics(*renderer_);
    ParticlesConfig particles;
    particles.seed = config_.seed;
    particles.clock = clock;
    particles.guard = guard;
    // Looks the file up when asked, so the choice follows use_hd() at that moment. An empty string
    // means no file was found.
    particles.picture_file = [this](const std::string& picture) {
      const auto chosen = files_->image_file(picture, Dir::Resource, use_hd());
      const auto path = chosen ? files_->path(*chosen, Dir::Resource) : std::nullopt;
      return path ? path->string() : std::string();
    };
    particles.visible_area = [this] {
      const Screen& s = screen_;
      return Bounds{s.realOriginX, s.realOriginY, s.realOriginX + s.actualContentWidth,
                    s.realOriginY + s.actualContentHeight};
    };
    particles_ = std::make_unique<Particles>(std::move(particles));
    NetConfig net;
    net.headless = config_.headless;
    net.latencyMs = config_.netLatencyMs;
    net.timeoutMs = config_.netTimeoutMs;
    net.caFile = config_.caFile;
    net.server = config_.server;
    net.clock = clock;
    net.guard = guard;
    net.log = [this](const std::string& line) { log(line); };
    net_ = std::make_unique<Net>(std::move(net));
    // Taken last, so time spent loading does not count and a window's clock starts near 0 in the
    // first step.
    start_wall_ms_ = wall_ms();
    start_epoch_ = config_.startTime
                       ? *config_.startTime
                       : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  } catch (...) {
    // Later services go before those they were built on, and the renderer before TTF_Quit, since
    // it closes its fonts.
    net_.reset();
    particles_.reset();
    text_metrics_.reset();
    renderer_.reset();
    audio_.reset();
    TTF_Quit();
    if (sdl_subsystems_) SDL_QuitSubSystem(sdl_subsystems_);
    throw;
  }
}

Runtime::~Runtime() {
  // Scenes and listeners may hold display objects and callbacks into the services; they go first,
  // and the renderer's fonts and textures before SDL itself.
  particles_.reset();
  // The services not reset in this body, such as the timers and the input, are still alive while
  // the scenes go, because members are destroyed after the body has run.
  scenes_.reset();
  frame_listeners_.clear();
  net_.reset();
  audio_.reset();
  text_metrics_.reset();
  renderer_.reset();
  TTF_Quit();
  if (sdl_subsystems_) SDL_QuitSubSystem(sdl_subsystems_);
}

void Runtime::compute_screen() {
  const double cw = config_.contentWidth, ch = config_.contentHeight;
  int pw = config_.screenWidth, ph = config_.screenHeight;
  if (pw <= 0 || ph <= 0) {
    // Fit the content's shape into most of the display; headless runs use the content size.
    SDL_Rect usable{0, 0, static_cast<int>(cw), static_cast<int>(ch)};
    if (!config_.headless && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      // Keeps the content's shape within 90% of the usable area. For content of 320 x 480 on 1920
      // x 1080 the factors are 5.4 and 2.025; the smaller gives a screen of 648 x 972, and adding
      // 0.5 rounds to the nearest pixel.
      const double fit = std::min(usable.w * 0.9 / cw, usable.h * 0.9 / ch);
      pw = static_cast<int>(cw * fit + 0.5);
      ph = static_cast<int>(ch * fit + 0.5);
    } else {
      pw = static_cast<int>(cw);
      ph = static_cast<int>(ch);
    }
    // Written back so the config later handed to the renderer carries the size that was really
    // chosen.
    config_.screenWidth = pw;
    config_.screenHeight = ph;
  }
  Screen& s = screen_;
  s.contentWidth = cw;
  s.contentHeight = ch;
  s.contentCenterX = cw / 2;
  s.contentCenterY = ch / 2;
  s.pixelWidth = pw;
  s.pixelHeight = ph;
  // The smaller factor makes all the content fit, and the longer side then shows more than the
  // content. On 1080 x 1920 pixels, content of 320 x 480 gets scale 3.375 and a visible height of
  // about 568.9, so realOriginY is about -44.4 and the content sits in the middle.
  s.scale = std::min(pw / cw, ph / ch);
  s.actualContentWidth = pw / s.scale;
  s.actualContentHeight = ph / s.scale;
  s.realOriginX = -(s.actualContentWidth - cw) / 2;
  s.realOriginY = -(s.actualContentHeight - ch) / 2;
  s.screenOriginX = s.realOriginX;
  s.screenOriginY = s.realOriginY;
}

double Runtime::system_time() const {
  if (config_.systemTime) return config_.systemTime();
  // Headless runs derive the date from the frame clock, so it moves with simulated time: 2500 ms
  // into the run it is the start time plus 2.5 seconds.
  if (config_.headless) return start_epoch_ + now_ms_ / 1000.0;
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double Runtime::wall_ms() const {
  // A steady clock does not jump when the system's time is changed, but its zero is arbitrary:
  // only differences between two calls mean something.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int Runtime::random_int(int lo, int hi) {
  // The distribution requires its lower bound first. Both bounds can be drawn, so (1, 6) acts like
  // a die, as does (6, 1).
  if (hi < lo) std::swap(lo, hi);
  return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

double Runtime::random_real() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }

ListenerId Runtime::addFrameListener(FrameListener listener) {
  const ListenerId id = next_listener_id(next_frame_id_);
  frame_listeners_.add(id, std::move(listener));
  return id;
}

void Runtime::removeFrameListener(ListenerId id) { frame_listeners_.remove(id); }

// ---------------------------------------------------------------------------------------------
// The frame loop

void Runtime::step() {
  ++frames_;
  // Computed from the frame count and not by adding frame lengths, so rounding errors do not pile
  // up: at 60 fps the third frame is at exactly 50 ms.
  now_ms_ = config_.headless ? static_cast<double>(frames_) * 1000.0 / config_.fps : wall_ms() - start_wall_ms_;

  // Input goes first, so what it triggers is seen by the updates of the same frame. All services
  // that take a time get the same now_ms_.
  input_->deliver_queued();
  // Finished background work: alert answers (and the message boxes of a window), sound completions,
  // network answers.
  alerts_->update(!config_.headless);
  audio_->update();
  net_->poll(now_ms_);
  timers_->update(now_ms_);
  transitions_->update(now_ms_);
  scenes_->update(now_ms_);
  particles_->frame(now_ms_);

  // Listeners added by a listener first run next frame.
  const double now = now_ms_;
  frame_listeners_.for_each([this, now](FrameListener& fn) { guard("enterFrame", [&fn, now] { fn(now); }); });
  // Scenes removed during this frame are off every call stack now.
  scenes_->release_removed();

  // Only drawing stops while a window is suspended; the clock, timers and network keep going.
  // Headless runs draw only when the config asks for it.
  if ((!config_.headless && !suspended_) || (config_.headless && config_.renderHeadless)) render_frame();
}

void Runtime::render_frame() {
  renderer_->build_draw_list(*stage_);
  renderer_->rasterize();
  renderer_->present();
}

void Runtime::advance(double ms) {
  // Written this way round so that NaN is turned away as well as zero and negative times.
  if (!(ms > 0)) return;
  const double target = now_ms_ + ms;
  // Runs whole frames until the target is reached, so at 60 fps 20 ms take two frames and end at
  // 33.3. The small tolerance prevents an extra frame when rounding leaves the clock just below
  // the target.
  if (config_.headless) {
    while (now_ms_ + 1e-6 < target && !quit_) step();
    return;
  }
  double next = wall_ms();
  while (now_ms_ < target && !quit_) {
    pump_window_events();
    step();
    if (closing_) quit_ = true;
    pace(next);
  }
}

int Runtime::run() {
  // Only queued here; the first step delivers it.
  input_->queue_system("applicationStart");
  if (config_.headless) {
    while (!quit_) step();
    return exit_status_;
  }
  double next = wall_ms();
  while (!quit_) {
    pump_window_events();
    step();
    if (closing_) quit_ = true;  // the frame above delivered "applicationExit"
    pace(next);
  }
  return exit_status_;
}

void Runtime::pace(double& next_frame_wall_ms) {
  const double frame = 1000.0 / config_.fps;
  // The deadline moves by exact frame lengths while SDL_Delay takes whole milliseconds: with 12.7
  // ms left it sleeps 12, and the lost fraction does not add up over time. A loop that is slightly
  // late skips the sleep and catches up. At 60 fps, being more than about 67 ms late drops the
  // backlog, so no burst of frames follows.
  next_frame_wall_ms += frame;
  const double now = wall_ms();
  if (next_frame_wall_ms > now)
    SDL_Delay(static_cast<Uint32>(next_frame_wall_ms - now));
  else if (now - next_frame_wall_ms > 4 * frame)
    next_frame_wall_ms = now;  // after a stall (a message box), start the beat again
}

void Runtime::suspend() {
  // Several window events lead here, so repeated ones must not queue the event twice.
  if (suspended_) return;
  suspended_ = true;
  input_->queue_system("applicationSuspend");
}

void Runtime::resume() {
  // A window also reports being shown or maximized without having been suspended; no resume is
  // announced then.
  if (!suspended_) return;
  suspended_ = false;
  input_->queue_system("applicationResume");
}

void Runtime::quit(int status) {
  // Only sets a flag: the current step runs to its end before the loops see it. If called again,
  // the last status counts.
  quit_ = true;
  exit_status_ = status;
}

Point Runtime::window_to_content(int wx, int wy) const {
  const double pw = screen_.pixelWidth, ph = screen_.pixelHeight;
  double px = wx, py = wy;  // device pixels
  if (SDL_Window* window = renderer_ ? renderer_->window() : nullptr) {
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    int lw = 0, lh = 0;
    if (renderer) SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    // A logical size of 0 x 0 means none is set, and the window's own size has to be used.
    if (lw > 0 && lh > 0) {
      // SDL has already mapped the event into the renderer's logical size.
      px = wx * pw / lw;
      py = wy * ph / lh;
    } else {
      // The window shows the device screen scaled to fit and centred.
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window, &ww, &wh);
      // Undoes the centring. A 640 x 960 screen in an 800 x 600 window has fit 0.625 and is 400
      // wide, with bars of 200; window x 300 gives (300 - 200) / 0.625 = 160. A window without
      // area has fit 0 and skips the division.
      const double fit = std::min(ww / pw, wh / ph);
      if (fit > 0) {
        px = (wx - (ww - pw * fit) / 2) / fit;
        py = (wy - (wh - ph * fit) / 2) / fit;
      }
    }
  }
  // The inverse of the renderer's pixel transform: device pixel 0 is the visible area's origin,
  // not content 0.
  return {screen_.realOriginX + px / screen_.scale, screen_.realOriginY + py / screen_.scale};
}

namespace {
// "back" for Escape and Backspace (and a phone's back key); letters by their name; nothing else.
std::string key_name(SDL_Keycode key) {
  if (key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK) return "back";
  // SDL's codes for these keys equal the ASCII letters, so the cast gives the name, in lower case
  // even with Shift held.
  if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>(key));
  return {};
}
}  // namespace

void Runtime::pump_window_events() {
  if (config_.headless) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        // Closing twice queues the exit event once. The loop does not stop here, because the event
        // still needs a step to be delivered.
        if (!closing_) input_->queue_system("applicationExit");
        closing_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // The left button stands for a single finger: a press while one is down is ignored, so
        // each Began is followed by one Ended or Cancelled before the next.
        if (event.button.button != SDL_BUTTON_LEFT || mouse_down_) break;
        mouse_down_ = true;
        last_touch_ = window_to_content(event.button.x, event.button.y);
        input_->queue_touch(TouchPhase::Began, last_touch_.x, last_touch_.y);
        break;
      case SDL_MOUSEMOTION:
        // Movement without a pressed button is no touch.
        if (!mouse_down_) break;
        last_touch_ = window_to_content(event.motion.x, event.motion.y);
        input_->queue_touch(TouchPhase::Moved, last_touch_.x, last_touch_.y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || !mouse_down_) break;
        mouse_down_ = false;
        last_touch_ = window_to_content(event.button.x, event.button.y);
        input_->queue_touch(TouchPhase::Ended, last_touch_.x, last_touch_.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Holding a key down makes the system repeat it; listeners get one Down for each press.
        if (event.key.repeat) break;
        const std::string name = key_name(event.key.keysym.sym);
        if (!name.empty()) input_->queue_key(event.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up, name);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // The release may happen outside the window and never be reported, so the touch is
            // cancelled at its last known point. A release that does arrive later finds
            // mouse_down_ false and is ignored.
            if (mouse_down_) {
              mouse_down_ = false;
              input_->queue_touch(TouchPhase::Cancelled, last_touch_.x, last_touch_.y);
            }
            break;
          case SDL_WINDOWEVENT_MINIMIZED: suspend(); break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN: resume(); break;
          default: break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND: suspend(); break;
      case SDL_APP_DIDENTERFOREGROUND: resume(); break;
      default: break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Errors and logging

void Runtime::guard(const char* where, const std::function<void()>& fn) {
  // Runs fn and lets no exception out. An error goes to the error handler first; if there is none,
  // or it does not return true, the message and trace are logged and the process ends with status
  // 1.
  std::string message;
  try {
    fn();
    return;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown error";
  }
  // The stack is unwound by now, so the trace shows who called guard() and not where the exception
  // was thrown; the name in where narrows that down.
  const std::string trace = std::string("in ") + (where ? where : "callback") + "\n" + stack_trace();
  bool handled = false;
  if (const ErrorHandler handler = error_handler_) {  // a copy: the handler may replace itself
    try {
      handled = handler(message, trace);
    } catch (...) {
      // A handler that throws counts as not having handled the error, so the original message is
      // still logged.
      handled = false;
    }
  }
  if (handled) return;
  log("Runtime error: " + message);
  log(trace);
  std::exit(1);
}

void Runtime::log(const std::string& line) {
  if (log_sink_) {
    log_sink_(line);
    return;
  }
  // Writes by length, so a line containing a null character is not cut short. The flush makes each
  // line visible at once, even if the process dies soon after.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace engine
