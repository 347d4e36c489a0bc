#include "engine/particles.hpp"

#include <algorithm>
#include <cmath>


namespace engine {

namespace {

constexpr double kDegrees = M_PI / 180.0;
// Half a particle to begin with: over many starts the counts round to the nearest.
constexpr double kFirstCredit = 0.5;
// A longer pause between frames (a stalled window) moves particles as if only this much had passed.
constexpr double kMaxStepMs = 100;
// Pools are made ready for at most this many particles up front; busier ones grow as needed.
constexpr std::size_t kMaxReserve = 1024;

// Everything about a particle that the renderer does not need.
struct Motion {
  double x, y;    // the emitter's parent frame
  double vx, vy;  // units per second
  double age;     // ms
  double opacity, scale, spin;  // scale before the emitter's scale; spin before orienting to motion
  double r, g, b;
  double scale_factor;  // the emitter's scale at birth
  double next_push;     // age (ms) of the next random push
};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The heading of a vector in display degrees: 0 up the screen, 90 to the right.
double heading(double dx, double dy) { return std::atan2(dx, -dy) / kDegrees; }

}  // namespace

struct Particles::Type {
  ParticleTypeSettings settings;
  std::vector<std::string> files;       // every picture file the type has used, so old particles keep theirs
  std::vector<std::uint32_t> current;   // the current pictures, as indices into `files`
  std::string name;
};

struct Emitter::Attachment {
  std::shared_ptr<Particles::Type> type;
  double rate = 0, duration = 0, delay = 0;
  bool emitting = false;
  double elapsed = 0;             // ms since the start
  double credit = kFirstCredit;   // particles due but not yet emitted, with the fraction kept across starts
  bool first_out = false;         // the first particle of this start has gone
  std::size_t unborn = 0;         // the last ones, shot by a burst since the last update: not moved yet
  std::vector<ParticleSprite> sprites;
  std::vector<Motion> motion;     // parallel to sprites

  // Emitting time (ms) within the first `t` ms of a start.
  double emitting_time(double t, bool loop) const {
    if (!loop) return std::clamp(t - delay, 0.0, duration);
    const double period = delay + duration;
    if (period <= 0) return t;
    const double cycles = std::floor(t / period);
    return cycles * duration + std::clamp(t - cycles * period - delay, 0.0, duration);
  }
};

// ---------------------------------------------------------------------------------------------
// Emitter

Emitter::Emitter(std::string emitter_name, bool loop) : name_(std::move(emitter_name)), loop_(loop) { name = name_; }

Emitter::~Emitter() = default;

std::size_t Emitter::batch_count() const { return attachments_.size(); }

ParticleBatch Emitter::batch(std::size_t index) const {
  if (index >= attachments_.size()) return {};
  const Attachment& a = *attachments_[index];
  const ParticleTypeSettings& s = a.type->settings;
  return {a.sprites, a.type->files, s.width, s.height, s.blend};
}

std::size_t Emitter::particle_count() const {
  std::size_t n = 0;
  for (const auto& a : attachments_) n += a->sprites.size();
  return n;
}

// ---------------------------------------------------------------------------------------------
// Types and emitters

Particles::Particles(ParticlesConfig config)
    : config_(std::move(config)), rng_(static_cast<std::uint32_t>(config_.seed * 2654435761u + 17)) {}

Particles::~Particles() = default;

void Particles::start_auto_update() {
  if (auto_update_) return;
  auto_update_ = true;
  last_frame_ms_ = config_.clock ? config_.clock() : 0;
}

void Particles::cleanup() {
  ++generation_;
  auto_update_ = false;
  const auto emitters = std::move(emitters_);
  emitters_.clear();
  types_.clear();
  for (const auto& e : emitters) {
    e->attachments_.clear();
    e->on_death_.reset();
    e->active_ = false;
    e->removeSelf();
  }
}

Particles::Type* Particles::find_type(std::string_view name) const {
  for (const auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

Emitter* Particles::find(std::string_view name) const {
  for (const auto& e : emitters_)
    if (e->name_ == name) return e.get();
  return nullptr;
}

void Particles::resolve_pictures(Type& type) {
  type.current.clear();
  for (const auto& picture : type.settings.pictures) {
    const std::string file = config_.picture_file ? config_.picture_file(picture) : std::string();
    auto it = std::find(type.files.begin(), type.files.end(), file);
    if (it == type.files.end()) it = type.files.insert(type.files.end(), file);
    type.current.push_back(static_cast<std::uint32_t>(it - type.files.begin()));
  }
}

void Particles::define_type(const std::string& name, const ParticleTypeSettings& settings) {
  Type* type = find_type(name);
  if (!type) {
    types_.push_back(std::make_shared<Type>());
    type = types_.back().get();
    type->name = name;
  }
  type->settings = settings;
  resolve_pictures(*type);
}

bool Particles::change_type_setting(std::string_view name,
                                    const std::function<void(ParticleTypeSettings&)>& change) {
  Type* type = find_type(name);
  if (!type) return false;
  change(type->settings);
  resolve_pictures(*type);
  return true;
}

const ParticleTypeSettings* Particles::type_settings(std::string_view name) const {
  const Type* type = find_type(name);
  return type ? &type->settings : nullptr;
}

std::shared_ptr<Emitter> Particles::create_emitter(const std::string& name, double x, double y, double rotation,
                                                   bool /*flag1*/, bool loop, bool /*flag3*/) {
  if (Emitter* old = find(name)) {
    ++generation_;
    const auto it = std::find_if(emitters_.begin(), emitters_.end(), [&](const auto& e) { return e.get() == old; });
    const auto keep = *it;
    emitters_.erase(it);
    keep->removeSelf();
  }
  auto emitter = std::shared_ptr<Emitter>(new Emitter(name, loop));
  emitter->x = x;
  emitter->y = y;
  emitter->rotation = rotation;
  emitters_.push_back(emitter);
  return emitter;
}

std::shared_ptr<Emitter> Particles::get_emitter(std::string_view name) const {
  for (const auto& e : emitters_)
    if (e->name_ == name) return e;
  return nullptr;
}

bool Particles::attach(std::string_view emitter, std::string_view type, double rate_per_s, double duration_ms,
                       double delay_ms) {
  Emitter* e = find(emitter);
  if (!e) return false;
  std::shared_ptr<Type> t;
  for (const auto& candidate : types_)
    if (candidate->name == type) t = candidate;
  if (!t) return false;
  auto a = std::make_unique<Emitter::Attachment>();
  a->type = std::move(t);
  a->rate = std::max(0.0, rate_per_s);
  a->duration = std::max(0.0, duration_ms);
  a->delay = std::max(0.0, delay_ms);
  // Room for the particles of a steady flow at this rate, so even the first run rarely allocates.
  const double steady = std::ceil(a->rate * a->type->settings.lifetime / 1000.0) + 1;
  const auto room = static_cast<std::size_t>(std::clamp(steady, 1.0, static_cast<double>(kMaxReserve)));
  a->sprites.reserve(room);
  a->motion.reserve(room);
  e->attachments_.push_back(std::move(a));  // takes part from the next start
  return true;
}

void Particles::start(std::string_view emitter, bool one_shot) {
  Emitter* e = find(emitter);
  if (!e) return;
  e->one_shot_ = one_shot;
  bool emitting = false;
  for (auto& a : e->attachments_) {
    a->emitting = true;
    a->first_out = false;
    a->elapsed = 0;
    // A burst without a delay goes now, from where the emitter stands, so that two bursts before
    // the next update are two bursts. Its particles start moving with the next update.
    if (one_shot && a->delay <= 0 && e->is_live()) {
      const int count = static_cast<int>(std::lround(a->rate));
      emit(*a, *e, count);
      a->unborn += static_cast<std::size_t>(count);
      a->emitting = false;
    }
    emitting = emitting || a->emitting;
  }
  e->active_ = emitting;
}

void Particles::stop(std::string_view emitter) {
  Emitter* e = find(emitter);
  if (!e) return;
  e->active_ = false;
  for (auto& a : e->attachments_) a->emitting = false;
}

bool Particles::is_active(std::string_view emitter) const {
  const Emitter* e = find(emitter);
  return e && e->active_;
}

void Particles::set_death_listener(std::string_view emitter, ParticleDeathListener listener) {
  if (Emitter* e = find(emitter))
    e->on_death_ = listener ? std::make_shared<ParticleDeathListener>(std::move(listener)) : nullptr;
}

std::size_t Particles::particle_count() const {
  std::size_t n = 0;
  for (const auto& e : emitters_) n += e->particle_count();
  return n;
}

std::size_t Particles::pool_capacity() const {
  std::size_t n = 0;
  for (const auto& e : emitters_)
    for (const auto& a : e->attachments_) n += std::min(a->sprites.capacity(), a->motion.capacity());
  return n;
}

// ---------------------------------------------------------------------------------------------
// The frame

double Particles::random() { return unit_(rng_); }

void Particles::frame(double now_ms) {
  if (!auto_update_) return;
  const double dt = now_ms - last_frame_ms_;
  last_frame_ms_ = now_ms;
  update(std::min(dt, kMaxStepMs));
}

void Particles::update(double dt_ms) {
  if (updating_ || !(dt_ms > 0)) return;  // a listener calling update() is ignored
  updating_ = true;
  const std::uint64_t generation = generation_;
  // By index, holding each emitter: listeners may create emitters while this runs.
  for (std::size_t i = 0; i < emitters_.size(); ++i) {
    const std::shared_ptr<Emitter> emitter = emitters_[i];
    update_emitter(*emitter, dt_ms);
    if (generation_ != generation) break;  // emitters went away under us
  }
  updating_ = false;
}

void Particles::update_emitter(Emitter& e, double dt_ms) {
  if (!e.is_live()) {  // taken off the display by its owner: nothing to draw any more
    for (auto& a : e.attachments_) {
      a->sprites.clear();
      a->motion.clear();
      a->unborn = 0;
      a->emitting = false;
    }
    e.active_ = false;
    return;
  }

  deaths_.clear();
  for (auto& a : e.attachments_) advance(*a, e, dt_ms);

  if (e.active_) {
    bool emitting = false;
    for (auto& ap : e.attachments_) {
      Emitter::Attachment& a = *ap;
      if (!a.emitting) continue;
      const double before = a.elapsed;
      a.elapsed += dt_ms;
      int count = 0;
      if (e.one_shot_) {
        if (a.elapsed >= a.delay) {
          count = static_cast<int>(std::lround(a.rate));
          a.emitting = false;
        }
      } else {
        const double due = a.rate * (a.emitting_time(a.elapsed, e.loop_) - a.emitting_time(before, e.loop_)) / 1000.0;
        a.credit += due;
        count = a.credit > 0 ? static_cast<int>(std::floor(a.credit)) : 0;
        // The first one goes at once, ahead of its time; the rest of the start pays it back.
        if (!a.first_out && due > 0) {
          count = std::max(count, 1);
          a.first_out = true;
        }
        a.credit = std::max(a.credit - count, -1.0);
        if (!e.loop_ && a.elapsed >= a.delay + a.duration - 1e-9) a.emitting = false;
      }
      emit(a, e, count);
      emitting = emitting || a.emitting;
    }
    e.active_ = emitting;
  }

  if (deaths_.empty() || !e.on_death_) return;
  const auto listener = e.on_death_;
  const std::uint64_t generation = generation_;
  for (const Death& d : deaths_) {
    run_guarded(config_.guard, "particle death listener", [&] { (*listener)(d.x, d.y, d.scale); });
    if (generation_ != generation) return;
  }
}

void Particles::advance(Emitter::Attachment& a, const Emitter& e, double dt_ms) {
  const ParticleTypeSettings& s = a.type->settings;
  const double sec = dt_ms / 1000.0;
  const double damping = s.speed_change != 0 ? std::exp(s.speed_change * sec) : 1.0;
  const double gravity = s.weight * kGravity * sec;
  const bool push = s.random_motion_mode == 2 && s.random_motion_interval > 0;

  // The visible screen in content units, and the way there from the particles' frame.
  const Bounds visible = config_.visible_area ? config_.visible_area() : Bounds{};
  Affine to_content;
  double frame_scale = 1;
  if (s.kill_outside_screen) {
    if (const Group* parent = e.parent()) to_content = parent->content_transform();
    frame_scale = std::sqrt(std::abs(to_content.determinant()));
  }
  const double half_diagonal = 0.5 * std::hypot(s.width, s.height);

  std::size_t kept = 0;
  const std::size_t n = a.sprites.size();
  const std::size_t moving = n - std::min(a.unborn, n);
  a.unborn = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Motion m = a.motion[i];
    ParticleSprite sprite = a.sprites[i];
    if (i >= moving) {  // shot by a burst since the last update: its life starts now
      a.motion[kept] = m;
      a.sprites[kept] = sprite;
      ++kept;
      continue;
    }
    m.age += dt_ms;
    bool dead = m.age >= s.lifetime;
    if (!dead) {
      while (push && m.age >= m.next_push) {
        m.vx += (random() * 2 - 1) * s.random_motion_amount;
        m.vy += (random() * 2 - 1) * s.random_motion_amount;
        m.next_push += s.random_motion_interval;
      }
      m.vx *= damping;
      m.vy = m.vy * damping + gravity;
      m.x += m.vx * sec;
      m.y += m.vy * sec;

      const bool fading_out = s.fade_out_speed != 0 && m.age >= s.fade_out_delay;
      m.opacity = std::clamp(m.opacity + (fading_out ? s.fade_out_speed : s.fade_in_speed) * sec, 0.0,
                             s.opacity_max);
      const bool shrinking = s.scale_out_speed != 0 && m.age >= s.scale_out_delay;
      m.scale = std::clamp(m.scale + (shrinking ? s.scale_out_speed : s.scale_in_speed) * sec, 0.0, s.scale_max);
      m.spin += s.rotation_speed * sec;
      m.r = clamp01(m.r + s.colour_change.r * sec);
      m.g = clamp01(m.g + s.colour_change.g * sec);
      m.b = clamp01(m.b + s.colour_change.b * sec);

      sprite.x = static_cast<float>(m.x);
      sprite.y = static_cast<float>(m.y);
      sprite.scale = static_cast<float>(m.scale * m.scale_factor);
      const bool in_motion = m.vx != 0 || m.vy != 0;
      sprite.rotation = static_cast<float>(s.orient_to_motion && in_motion ? heading(m.vx, m.vy) + m.spin
                                           : s.orient_to_motion         ? sprite.rotation
                                                                        : m.spin);
      sprite.alpha = static_cast<float>(m.opacity);
      sprite.r = static_cast<float>(m.r);
      sprite.g = static_cast<float>(m.g);
      sprite.b = static_cast<float>(m.b);

      if (s.kill_outside_screen) {
        const Point c = to_content.apply(m.x, m.y);
        const double margin = half_diagonal * std::abs(sprite.scale) * frame_scale;
        dead = c.x < visible.xMin - margin || c.x > visible.xMax + margin || c.y < visible.yMin - margin ||
               c.y > visible.yMax + margin;
      }
    }
    if (dead) {
      deaths_.push_back({m.x, m.y, a.sprites[i].scale});
      continue;
    }
    a.motion[kept] = m;
    a.sprites[kept] = sprite;
    ++kept;
  }
  // Shrinking keeps the capacity: the pool is reused by the next particles.
  a.motion.resize(kept);
  a.sprites.resize(kept);
}

void Particles::emit(Emitter::Attachment& a, const Emitter& e, int count) {
  const ParticleTypeSettings& s = a.type->settings;
  const auto& pictures = a.type->current;
  const double k = e.xScale;
  const Affine turn = Affine::rotate_degrees(e.rotation);
  for (int i = 0; i < count; ++i) {
    // Where on the emission shape, in the emitter's own frame.
    double ox = 0, oy = 0;
    switch (s.shape) {
      case EmissionShape::Point: break;
      case EmissionShape::Line: ox = (random() * 2 - 1) * s.radius; break;
      case EmissionShape::Ring:
      case EmissionShape::Disc: {
        const double angle = random() * 2 * M_PI;
        const double r = s.shape == EmissionShape::Ring ? s.radius : s.radius * std::sqrt(random());
        ox = r * std::cos(angle);
        oy = r * std::sin(angle);
        break;
      }
    }
    const Point offset = turn.apply(ox * k, oy * k);

    Motion m{};
    m.x = e.x + offset.x;
    m.y = e.y + offset.y;
    const double direction = (e.rotation + (random() - 0.5) * s.direction_spread) * kDegrees;
    const double speed = s.speed_start + random() * s.speed_variation;
    m.vx = speed * std::sin(direction);
    m.vy = -speed * std::cos(direction);
    m.opacity = std::clamp(s.opacity_start + random() * s.opacity_variation, 0.0, s.opacity_max);
    m.scale = std::clamp(s.scale_start + random() * s.scale_variation, 0.0, s.scale_max);
    m.scale_factor = k;
    m.spin = s.rotation_start + random() * s.rotation_variation;
    if (s.turn_with_emitter) m.spin += e.rotation;
    if (s.face_emitter && (offset.x != 0 || offset.y != 0)) m.spin += heading(offset.x, offset.y);
    m.r = clamp01(s.colour_start.r);
    m.g = clamp01(s.colour_start.g);
    m.b = clamp01(s.colour_start.b);
    if (s.random_motion_mode == 2 && s.random_motion_interval > 0) {
      m.vx += (random() * 2 - 1) * s.random_motion_amount;
      m.vy += (random() * 2 - 1) * s.random_motion_amount;
      m.next_push = s.random_motion_interval;
    }

    ParticleSprite sprite{};
    sprite.x = static_cast<float>(m.x);
    sprite.y = static_cast<float>(m.y);
    sprite.scale = static_cast<float>(m.scale * k);
    const bool moving = m.vx != 0 || m.vy != 0;
    sprite.rotation = static_cast<float>(s.orient_to_motion && moving ? heading(m.vx, m.vy) + m.spin : m.spin);
    sprite.alpha = static_cast<float>(m.opacity);
    sprite.r = static_cast<float>(m.r);
    sprite.g = static_cast<float>(m.g);
    sprite.b = static_cast<float>(m.b);
    if (!pictures.empty())
      sprite.picture = pictures[std::min(pictures.size() - 1, static_cast<std::size_t>(random() * pictures.size()))];

    a.motion.push_back(m);
    a.sprites.push_back(sprite);
  }
}

}  // namespace engine
