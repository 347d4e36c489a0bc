#pragma once
// Scenes registered by name. A change runs: old hide "will"; new create (when not yet made); new show
// "will"; the fade (the old scene fades out, then the new one in, over the change's time); old hide
// "did"; new show "did". A change asked for during a change waits for it to end; only the newest such
// request is kept. The manager runs the fade itself on the clock, so a change always ends on time,
// whatever happens meanwhile to the views or their transitions.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/callback.hpp"

namespace engine {

enum class Phase { Will, Did };
const char* phase_name(Phase phase);  // "will", "did"

// How a scene change looks: the fade, or an immediate change.
enum class SceneEffect { None, Fade };

class Scene {
 public:
  virtual ~Scene() = default;
  virtual void create() {}
  virtual void show(Phase) {}
  virtual void hide(Phase) {}
  virtual void destroy() {}
  // Scenes that decide the back key themselves override both.
  virtual bool has_back_handler() const { return false; }
  virtual void onBackButtonPressed() {}

  std::shared_ptr<Group> view;  // made by the manager before create()
  std::string name;
  // Outside listeners of this scene's hide phases, called after hide() itself.
  std::vector<std::function<void(Phase)>> hide_listeners;
};

struct SceneManagerConfig {
  std::shared_ptr<Group> root;      // the scenes' views go in here
  std::function<double()> clock;    // milliseconds; the runtime's clock
  Guard guard;                      // the callback boundary
  // Starts decoding pictures in the background (the runtime's prefetch_images); may be empty.
  std::function<void(const std::vector<std::string>&)> prefetch;
};

class SceneManager {
 public:
  using Factory = std::function<std::unique_ptr<Scene>()>;
  explicit SceneManager(SceneManagerConfig config);

  // `pictures` are the scene's largest pictures, decoded ahead of its building by prefetch().
  void register_scene(const std::string& name, Factory factory, std::vector<std::string> pictures = {});
  // Starts decoding the pictures of a scene that is not made yet, so that building and fading it in
  // need not wait for them; call it as soon as a change to it is likely (a button pressed).
  void prefetch(const std::string& name);
  // time in ms; a fade of no time is an immediate change.
  void goto_scene(const std::string& name, SceneEffect effect = SceneEffect::Fade, double time_ms = 300);
  // Destroys a scene that is not the one being shown; it is made anew on its next visit.
  void remove_scene(const std::string& name);

  Scene* current() const;
  std::string current_name() const;
  Scene* find(const std::string& name) const;  // a made scene, or null
  bool changing() const { return changing_; }
  Group& root() { return *config_.root; }

  // Moves the fade on to `now_ms` and ends the change when it is over (the runtime, once a frame).
  void update(double now_ms);
  // Releases the scenes removed so far (the runtime, at the end of a frame).
  void release_removed() { removed_.clear(); }

 private:
  enum class Fade { None, Out, In };
  void start_change(const std::string& name, SceneEffect effect, double time_ms);
  void finish_change();
  void destroy_scene(const std::string& name);
  double now() const { return config_.clock ? config_.clock() : 0; }
  SceneManagerConfig config_;
  struct Registration {
    Factory factory;
    std::vector<std::string> pictures;
  };
  std::map<std::string, Registration> factories_;
  std::map<std::string, std::unique_ptr<Scene>> scenes_;
  std::string current_, previous_;
  bool changing_ = false;
  Fade fade_ = Fade::None;        // the half of the fade that runs
  double fade_start_ms_ = 0, fade_half_ms_ = 0;
  double fade_from_ = 1;          // the old view's alpha when its fade began
  bool remove_previous_ = false;  // the old scene was removed during the fade
  struct Pending {
    std::string name;
    SceneEffect effect;
    double time_ms;
  };
  std::vector<Pending> pending_;
  // Removed scenes live on until the runtime's frame ends: their own handler may have removed them.
  std::vector<std::unique_ptr<Scene>> removed_;
};

}  // namespace engine
