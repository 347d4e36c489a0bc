#pragma once
// Particle effects: named particle types, named emitters that shoot them, and a motion model that the
// runtime steps once a frame (after transitions, before the frame listeners).
//
// Coordinates. An emitter is a display object; its x, y and rotation place the particles it makes, and
// its scale (xScale) scales them and its emission shape. Once made, particles live in the frame of the
// emitter's parent (content coordinates when it has none), so they stay where they were shot when the
// emitter moves on. The renderer draws them with the parent's transform, multiplied by the emitter's
// alpha; the emitter's own transform does not move them.
//
// Directions. An emitter's rotation is its direction: 0 points up the screen, 90 to the right
// (clockwise, as display rotations). A particle leaves along that direction, turned by a random angle
// within the type's spread; a negative speed sends it the opposite way. Weight pulls down the screen.
//
// Emission. attach() gives an emitter a type with a rate (particles per second), a duration and a delay
// (ms). start() emits rate x duration / 1000 particles over the duration after the delay; a looping
// emitter repeats that until stop(). A one-shot start emits the rate's number of particles at once:
// within the call, from where the emitter stands, so two starts before an update are two bursts (a
// type attached with a delay goes in the update that reaches it). They start moving with the next
// update.
// The first particle of a start comes in its first frame; fractions carry over from one start to the
// next, so bursts of 2.5 give 3, then 2, then 3.
//
// Particle pools grow to the busiest moment and are reused: a warm effect does not allocate.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/callback.hpp"
#include "engine/display.hpp"

namespace engine {

// What the particles need of the runtime.
struct ParticlesConfig {
  std::uint64_t seed = 1;          // of the particles' own random source
  std::function<double()> clock;   // milliseconds; the runtime's clock
  Guard guard;                     // the callback boundary (death listeners)
  // The full path of the file a particle picture is drawn from (the "-hd" rule); empty when missing.
  std::function<std::string(const std::string& picture)> picture_file;
  // The visible screen in content units; particles of types that die outside it are tested against it.
  std::function<Bounds()> visible_area;
};

enum class EmissionShape { Point = 0, Line = 1, Ring = 2, Disc = 3 };

// Every setting of a particle type. Speeds are in content units per second, angles in degrees, times
// in ms, opacity and scale speeds per second, colours 0..1. A "variation" adds a random amount between
// 0 and the variation to its start value.
struct ParticleTypeSettings {
  // Pictures (resource paths); each particle takes one at random. All are drawn at width x height.
  std::vector<std::string> pictures;
  double width = 16, height = 16;

  double speed_start = 0, speed_variation = 0;
  double speed_change = 0;        // damping per second: speed *= e^(speed_change * seconds)
  double direction_spread = 360;  // centred on the emitter's direction
  double weight = 0;              // times Particles::kGravity, down the screen; negative rises

  double opacity_start = 1, opacity_variation = 0, opacity_max = 1;
  double fade_in_speed = 0;  // until the fade-out begins, opacity grows by this (up to opacity_max)
  double fade_out_speed = 0, fade_out_delay = 0;  // from the delay on, opacity changes by this instead

  double scale_start = 1, scale_variation = 0, scale_max = 1;
  double scale_in_speed = 0;  // until the scale-out begins, scale grows by this (up to scale_max)
  double scale_out_speed = 0, scale_out_delay = 0;

  double rotation_start = 0, rotation_variation = 0, rotation_speed = 0;

  double lifetime = 1000;
  EmissionShape shape = EmissionShape::Point;
  double radius = 0;  // of the line (half its length), ring or disc
  BlendMode blend = BlendMode::Normal;
  bool kill_outside_screen = false;  // dies once wholly off the visible screen
  bool turn_with_emitter = false;    // starts turned by the emitter's rotation
  bool face_emitter = false;         // starts turned away from the emitter's centre
  bool orient_to_motion = false;     // turned along its velocity (its picture's top leads)

  // Random motion: mode 2 gives a random push of up to `amount` units/s on each axis at birth and every
  // `interval` ms after. Other modes: none.
  int random_motion_mode = 0;
  double random_motion_interval = 1000, random_motion_amount = 0;

  Color colour_start{1, 1, 1, 1};   // tint; alpha unused
  Color colour_change{0, 0, 0, 0};  // per second, each channel kept within 0..1
};

// A live particle as the renderer needs it, in the emitter's parent frame. `picture` indexes the
// batch's files (a type without pictures has none: nothing to draw). The picture is centred on (x, y),
// sized width x height x scale, turned by rotation, tinted by r, g, b and faded by alpha.
struct ParticleSprite {
  float x, y, scale, rotation, alpha, r, g, b;
  std::uint32_t picture;
};

// The particles of one attached type.
struct ParticleBatch {
  std::span<const ParticleSprite> sprites;
  // Full paths of the picture files ("-hd" twins chosen); empty for a missing picture. A type that
  // changes its pictures keeps the old ones here for the particles still showing them.
  std::span<const std::string> files;
  double width = 0, height = 0;
  BlendMode blend = BlendMode::Normal;
};

// Called for each dying particle with its position (the emitter's parent frame) and scale.
using ParticleDeathListener = std::function<void(double x, double y, double scale)>;

class Emitter : public DisplayObject {
 public:
  ~Emitter() override;
  ObjectKind kind() const override { return ObjectKind::Emitter; }
  const std::string& emitter_name() const { return name_; }
  void set_scale(double s) { xScale = yScale = s; }

  // What the renderer draws: one batch per attached type, in the order attached.
  std::size_t batch_count() const;
  ParticleBatch batch(std::size_t index) const;
  std::size_t particle_count() const;

 private:
  friend class Particles;
  struct Attachment;
  Emitter(std::string emitter_name, bool loop);

  std::string name_;
  bool loop_ = false;
  bool active_ = false;
  bool one_shot_ = false;
  std::vector<std::unique_ptr<Attachment>> attachments_;
  std::shared_ptr<ParticleDeathListener> on_death_;  // shared: it may replace itself while it runs
};

class Particles {
 public:
  // Weight 1 accelerates a particle down the screen by this many content units per second².
  static constexpr double kGravity = 600;

  explicit Particles(ParticlesConfig config);
  ~Particles();
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;

  // Updates every emitter and particle once a frame, until cleanup().
  void start_auto_update();
  bool auto_updating() const { return auto_update_; }
  // Removes every emitter (from the display too), type and particle, and stops the automatic updating.
  void cleanup();

  // Defines (or redefines in place) a type. Pictures are looked up when defined.
  void define_type(const std::string& name, const ParticleTypeSettings& settings);
  // Changes settings of a type; particles already flying keep their pictures. False for an unknown type.
  bool change_type_setting(std::string_view name, const std::function<void(ParticleTypeSettings&)>& change);
  const ParticleTypeSettings* type_settings(std::string_view name) const;

  // Makes an emitter at (x, y) turned by `rotation`, not in any group yet. The first and third flags
  // change nothing. A second emitter of the same name replaces the first.
  std::shared_ptr<Emitter> create_emitter(const std::string& name, double x, double y, double rotation,
                                          bool flag1, bool loop, bool flag3 = false);
  std::shared_ptr<Emitter> get_emitter(std::string_view name) const;

  // These do nothing (attach: false) for unknown emitters or types.
  bool attach(std::string_view emitter, std::string_view type, double rate_per_s, double duration_ms,
              double delay_ms);
  // Starts a new emission (over again when one runs).
  void start(std::string_view emitter, bool one_shot = false);
  // Ends the emission; particles in flight live on.
  void stop(std::string_view emitter);
  // Emitting: from start() until its emission ends or stop().
  bool is_active(std::string_view emitter) const;
  void set_death_listener(std::string_view emitter, ParticleDeathListener listener);

  // The runtime's frame hook: updates by the time since the last frame while auto-updating.
  void frame(double now_ms);
  // Moves everything `dt_ms` on and emits what is due (tests and benchmarks call it directly).
  void update(double dt_ms);

  std::size_t particle_count() const;
  // Particles the pools can hold without allocating (for checking that warm effects do not allocate).
  std::size_t pool_capacity() const;

 private:
  friend class Emitter;
  struct Type;
  struct Death {
    double x, y, scale;
  };
  Emitter* find(std::string_view name) const;
  Type* find_type(std::string_view name) const;
  void resolve_pictures(Type& type);
  void update_emitter(Emitter& emitter, double dt_ms);
  void advance(Emitter::Attachment& a, const Emitter& emitter, double dt_ms);
  void emit(Emitter::Attachment& a, const Emitter& emitter, int count);
  double random();  // uniform in [0, 1)

  ParticlesConfig config_;
  std::vector<std::shared_ptr<Emitter>> emitters_;
  std::vector<std::shared_ptr<Type>> types_;
  std::vector<Death> deaths_;   // reused each frame
  std::uint64_t generation_ = 0;  // bumped when emitters go, so an update in progress stops
  bool auto_update_ = false;
  bool updating_ = false;
  double last_frame_ms_ = 0;
  std::mt19937 rng_;
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
};

}  // namespace engine
