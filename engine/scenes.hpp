#pragma once
// Scenes registered by name. A change runs: old hide "will"; new create (when not yet made); new show
// "will"; the fade (the old scene fades out, then the new one in, over the change's time); old hide
// "did"; new show "did". A change asked for during a change waits for it to end; only the newest such
// request is kept.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/timers.hpp"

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

class SceneManager {
 public:
  using Factory = std::function<std::unique_ptr<Scene>()>;
  SceneManager(std::shared_ptr<Group> root, Transitions& transitions);

  void register_scene(const std::string& name, Factory factory);
  // time in ms; a fade of no time is an immediate change.
  void goto_scene(const std::string& name, SceneEffect effect = SceneEffect::Fade, double time_ms = 300);
  // Destroys a scene that is not the one being shown; it is made anew on its next visit.
  void remove_scene(const std::string& name);

  Scene* current() const;
  std::string current_name() const;
  Scene* find(const std::string& name) const;  // a made scene, or null
  bool changing() const { return changing_; }
  Group& root() { return *root_; }

 private:
  void start_change(const std::string& name, SceneEffect effect, double time_ms);
  void fade_in(double time_ms);
  void finish_change();
  void destroy_scene(const std::string& name);
  std::shared_ptr<Group> root_;
  Transitions& transitions_;
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::unique_ptr<Scene>> scenes_;
  std::string current_, previous_;
  bool changing_ = false;
  bool fading_ = false;           // the fade of a change is running
  bool remove_previous_ = false;  // the old scene was removed during the fade
  struct Pending {
    std::string name;
    SceneEffect effect;
    double time_ms;
  };
  std::vector<Pending> pending_;
  // Removed scenes live on until the runtime's frame ends: their own handler may have removed them.
  std::vector<std::unique_ptr<Scene>> removed_;
  std::function<void(const char*, const std::function<void()>&)> guard_;
  friend class Runtime;
};

}  // namespace engine
