#include "engine/scenes.hpp"

#include <stdexcept>

#include "engine/callback.hpp"

namespace engine {

const char* phase_name(Phase phase) { return phase == Phase::Will ? "will" : "did"; }

SceneManager::SceneManager(SceneManagerConfig config) : config_(std::move(config)) {}

void SceneManager::register_scene(const std::string& name, Factory factory, std::vector<std::string> pictures) {
  factories_[name] = {std::move(factory), std::move(pictures)};
}

void SceneManager::prefetch(const std::string& name) {
  const auto it = factories_.find(name);
  if (it == factories_.end() || find(name) || it->second.pictures.empty() || !config_.prefetch) return;
  config_.prefetch(it->second.pictures);
}

Scene* SceneManager::find(const std::string& name) const {
  const auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

Scene* SceneManager::current() const { return find(current_); }
std::string SceneManager::current_name() const { return current_; }

namespace {
void hide_scene(Scene& scene, Phase phase, const Guard& guard) {
  run_guarded(guard, "scene hide", [&] { scene.hide(phase); });
  // A copy: a listener may add or drop listeners of the scene.
  const auto listeners = scene.hide_listeners;
  for (const auto& listener : listeners)
    if (listener) run_guarded(guard, "scene hide listener", [&] { listener(phase); });
}
}  // namespace

void SceneManager::goto_scene(const std::string& name, SceneEffect effect, double time_ms) {
  if (changing_) {
    pending_.clear();  // only the newest request waits
    pending_.push_back({name, effect, time_ms});
    return;
  }
  start_change(name, effect, time_ms);
}

void SceneManager::start_change(const std::string& name, SceneEffect effect, double time_ms) {
  const auto factory = factories_.find(name);
  if (factory == factories_.end()) throw std::invalid_argument("no scene named \"" + name + "\"");
  if (name == current_) return;
  // Made before anything changes, so a failing factory leaves the shown scene as it was.
  std::unique_ptr<Scene> made;
  if (!find(name)) {
    prefetch(name);  // its largest pictures first, ahead of the rest that building it asks for
    made = factory->second.factory ? factory->second.factory() : nullptr;
    if (!made) throw std::runtime_error("the scene \"" + name + "\" could not be made");
  }
  changing_ = true;
  previous_ = current_;
  if (Scene* old = current()) hide_scene(*old, Phase::Will, config_.guard);
  current_ = name;

  Scene* next = find(name);
  if (made) {
    next = made.get();
    next->name = name;
    next->view = Group::make();
    config_.root->insert(next->view);
    scenes_[name] = std::move(made);
    run_guarded(config_.guard, "scene create", [next] { next->create(); });
  } else {
    next->view->isVisible = true;
    next->view->toFront();
  }
  next->view->alpha = 1;
  run_guarded(config_.guard, "scene show", [next] { next->show(Phase::Will); });

  // The show handlers may have removed the old scene already; the fade then only brings the new one in.
  Scene* old = find(previous_);
  if (effect != SceneEffect::Fade || !(time_ms > 0)) {
    finish_change();
    return;
  }
  if (Scene* shown = current()) shown->view->alpha = 0;
  fade_ = old ? Fade::Out : Fade::In;
  fade_from_ = old ? old->view->alpha : 1;
  fade_start_ms_ = now();
  fade_half_ms_ = time_ms / 2;
}

void SceneManager::update(double now_ms) {
  if (fade_ == Fade::None) return;
  const double t = (now_ms - fade_start_ms_) / fade_half_ms_;
  if (fade_ == Fade::Out) {
    if (Scene* old = find(previous_)) old->view->alpha = t >= 1 ? 0 : fade_from_ * (1 - t);
    if (t >= 1) {
      // The new scene comes in from the next frame on.
      fade_ = Fade::In;
      fade_start_ms_ = now_ms;
    }
    return;
  }
  if (Scene* next = current()) next->view->alpha = t >= 1 ? 1 : t;
  if (t >= 1) finish_change();
}

void SceneManager::finish_change() {
  fade_ = Fade::None;
  if (Scene* old = find(previous_)) {
    old->view->isVisible = false;
    old->view->alpha = 1;
    hide_scene(*old, Phase::Did, config_.guard);
  }
  if (remove_previous_) {
    remove_previous_ = false;
    destroy_scene(previous_);
  }
  if (Scene* next = current()) {
    next->view->alpha = 1;
    run_guarded(config_.guard, "scene show", [next] { next->show(Phase::Did); });
  }
  changing_ = false;
  if (!pending_.empty()) {
    const Pending request = pending_.back();
    pending_.clear();
    start_change(request.name, request.effect, request.time_ms);
  }
}

void SceneManager::remove_scene(const std::string& name) {
  if (name == current_ || !find(name)) return;  // the shown scene stays
  if (fade_ != Fade::None && name == previous_) {
    // Its view is fading out: removing it now would stop the fade half-way. It goes right after its
    // hide "did".
    remove_previous_ = true;
    return;
  }
  destroy_scene(name);
}

void SceneManager::destroy_scene(const std::string& name) {
  const auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  std::unique_ptr<Scene> scene = std::move(it->second);
  scenes_.erase(it);
  Scene* raw = scene.get();
  run_guarded(config_.guard, "scene destroy", [raw] { raw->destroy(); });
  if (raw->view) raw->view->removeSelf();
  removed_.push_back(std::move(scene));
}

}  // namespace engine
