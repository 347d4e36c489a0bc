/*
 * Describes the salon's particle types, makes their emitters on demand and plays two small scale
 * animations. A set-up defines its types and then has add_emitter make the emitter, place it in
 * the effects layer and attach the types by name. start_emitter runs four of these set-ups itself
 * when an emitter is missing; the cut and colour emitters need theirs called beforehand. After
 * reset_particles nothing is left to start, so the next use builds the effect again. The tool
 * state's cut_colour tells fly_cut_hair which hair pictures the cut type holds at the moment.
 */
#include "game/effects.hpp"

#include <string>
#include <vector>

#include "app/globals.hpp"
#include "engine/particles.hpp"
#include "engine/runtime.hpp"
#include "game/game.hpp"
#include "game/tool_state.hpp"

namespace game {

namespace {

using engine::EmissionShape;
using engine::ParticleTypeSettings;

// Where the tool emitters wait until their tool moves them to the finger.
constexpr double kOffScreenX = -200, kOffScreenY = 0;
// The colour of the cut pieces "HairCut" starts with.
constexpr int kFirstCutColour = 1;

std::string particle_picture(const std::string& file) { return "images/particles/" + file; }

// The two pictures of the cut pieces of a strand of colour `colour`.
std::vector<std::string> cut_pictures(int colour) {
  // The colour number comes before the picture number: colour 3 gives "hair31.png" and
  // "hair32.png".
  const std::string stem = particle_picture("hair" + std::to_string(colour));
  return {stem + "1.png", stem + "2.png"};
}

// Makes the emitter, puts it into the salon's effects layer and attaches its types.
void add_emitter(Salon& salon, std::string_view name, double x, double y, double rotation, bool loop,
                 std::initializer_list<std::string_view> types, double rate, double duration_ms) {
  engine::Particles& particles = salon.app.rt.particles();
  auto emitter = particles.create_emitter(std::string(name), x, y, rotation, false, loop, false);
  // Without an effects layer the emitter is still made and can be started, but it is not put into
  // a group here.
  if (salon.effects_group) salon.effects_group->insert(emitter);
  // Types are attached by name, so they must be defined before this runs. All types of one emitter
  // get the same rate and duration.
  for (std::string_view type : types) particles.attach(name, type, rate, duration_ms, 0);
}

}  // namespace

namespace effect_settings {

ParticleTypeSettings shower() {
  ParticleTypeSettings s;
  s.pictures = {particle_picture("tools_particle_drop_win.png")};
  s.width = s.height = 32;
  s.speed_start = -70;
  s.speed_variation = 50;
  s.direction_spread = 250;
  // A positive weight makes the drops fall; the foam's bubbles rise because theirs is negative.
  s.weight = 0.25;
  s.opacity_start = 0;
  s.opacity_variation = 0.2;
  s.fade_in_speed = 3;
  s.fade_out_speed = -0.75;
  s.fade_out_delay = 300;
  s.scale_start = 0.3;
  s.scale_variation = 0.5;
  s.scale_in_speed = 1.2;
  s.rotation_variation = 0;
  s.lifetime = 6000;
  s.shape = EmissionShape::Point;
  return s;
}

ParticleTypeSettings dryer() {
  ParticleTypeSettings s;
  s.pictures = {particle_picture("dryer_particle.png")};
  s.width = 60;
  s.height = 41;
  s.speed_start = 500;
  s.speed_variation = 25;
  s.direction_spread = 50;
  s.opacity_start = 0.1;
  s.opacity_variation = 0.2;
  s.scale_start = 0.1;
  s.scale_variation = 1;
  s.scale_in_speed = 0.5;
  s.kill_outside_screen = true;
  s.lifetime = 4000;
  s.turn_with_emitter = false;
  s.shape = EmissionShape::Ring;
  s.radius = 15;
  // Screen blending can only lighten what lies beneath, so the stream of air never darkens the
  // picture.
  s.blend = engine::BlendMode::Screen;
  return s;
}

ParticleTypeSettings hair_cut() {
  ParticleTypeSettings s;
  // Only the pictures depend on the hair colour. fly_cut_hair swaps them in the defined type and
  // leaves the other settings as they are here.
  s.pictures = cut_pictures(kFirstCutColour);
  s.width = 8;
  s.height = 17;
  s.speed_start = -60;
  s.speed_variation = 120;
  s.direction_spread = 270;
  s.opacity_start = 1;
  s.opacity_variation = 0;
  s.scale_start = 0.2;
  s.scale_variation = 0.7;
  s.scale_in_speed = 0.25;
  s.weight = 0.25;
  s.fade_out_speed = -1;
  s.fade_out_delay = 2;
  s.rotation_variation = 300;
  s.rotation_speed = 400;
  s.shape = EmissionShape::Point;
  s.kill_outside_screen = true;
  s.lifetime = 3000;
  s.turn_with_emitter = true;
  return s;
}

ParticleTypeSettings hair_grow() {
  ParticleTypeSettings s;
  for (int i = 1; i <= 4; ++i) s.pictures.push_back(particle_picture("sparkle" + std::to_string(i) + ".png"));
  s.width = 20;
  s.height = 22;
  s.speed_start = -10;
  s.speed_variation = 20;
  s.direction_spread = 360;
  s.opacity_start = 1;
  s.opacity_variation = 0;
  s.fade_in_speed = 1;
  s.fade_out_speed = -1.2;
  s.fade_out_delay = 350;
  s.scale_start = 0.5;
  s.scale_variation = 0.3;
  s.scale_in_speed = 0.25;
  s.rotation_variation = 360;
  s.rotation_speed = 90;
  s.shape = EmissionShape::Disc;
  s.radius = 25;
  s.kill_outside_screen = false;
  s.lifetime = 1000;
  s.turn_with_emitter = true;
  return s;
}

// Only the red, green and blue of `colour` are used. Its alpha is replaced by 1, so the mist's
// transparency comes from the opacity settings alone, which start at 0 and stop at 0.65.
ParticleTypeSettings colour_mist(const engine::Color& colour) {
  ParticleTypeSettings s;
  s.pictures = {particle_picture("spray_particle.png")};
  s.width = s.height = 40;
  s.speed_start = 10;
  s.speed_change = -0.5;
  s.speed_variation = 15;
  s.orient_to_motion = false;
  s.rotation_variation = 360;
  s.rotation_speed = 10;
  s.kill_outside_screen = false;
  s.lifetime = 5000;
  s.scale_start = 0.5;
  s.scale_in_speed = 1;
  s.scale_max = 3;
  s.opacity_start = 0;
  s.opacity_max = 0.65;
  s.fade_in_speed = 5;
  s.fade_out_speed = -0.35;
  s.fade_out_delay = 300;
  s.colour_start = {colour.r, colour.g, colour.b, 1};
  return s;
}

ParticleTypeSettings end_shine(const engine::Color& start, const engine::Color& change) {
  ParticleTypeSettings s;
  s.pictures = {particle_picture("wining_particle.png")};
  s.width = s.height = 31;
  s.weight = 0;
  s.speed_start = 15;
  s.speed_variation = 10;
  s.direction_spread = 360;
  s.rotation_start = 0;
  s.rotation_variation = 360;
  s.rotation_speed = 180;
  s.fade_out_speed = -1;
  s.fade_out_delay = 1000;
  s.scale_start = 0.5;
  s.scale_variation = 0.3;
  s.scale_in_speed = 0.05;
  s.scale_max = 1;
  s.shape = EmissionShape::Disc;
  s.radius = 200;
  s.kill_outside_screen = false;
  s.lifetime = 2500;
  s.colour_start = start;
  s.colour_change = change;
  return s;
}

}  // namespace effect_settings

void create_shower_effect(Salon& salon) {
  salon.app.rt.particles().define_type("Shower", effect_settings::shower());
  add_emitter(salon, ShowerEmmiter, kOffScreenX, kOffScreenY, 0, true, {"Shower"}, 25, 200);
}

void create_dryer_effect(Salon& salon) {
  // The shower and the dryer are the two looping emitters: they go on past their 200 ms until they
  // are stopped. The others emit once for each start.
  salon.app.rt.particles().define_type("HairDryer", effect_settings::dryer());
  add_emitter(salon, HairDryerEmmiter, kOffScreenX, kOffScreenY, 60, true, {"HairDryer"}, 50, 200);
}

void create_cut_effect(Salon& salon) {
  salon.app.rt.particles().define_type("HairCut", effect_settings::hair_cut());
  // The type has just been defined with the pictures of colour 1, so the record must say so too.
  // If it still held 5 from an earlier tool, the next cut of colour 5 would find nothing to change
  // and throw pieces of colour 1.
  if (ToolState* state = tool_state(salon)) state->cut_colour = kFirstCutColour;
  add_emitter(salon, HairCutEmmiter, kOffScreenX, kOffScreenY, 0, false, {"HairCut"}, 50, 50);
}

void create_grow_effect(Salon& salon) {
  salon.app.rt.particles().define_type("HairGrow", effect_settings::hair_grow());
  add_emitter(salon, HairGrowEmmiter, kOffScreenX, kOffScreenY, 60, false, {"HairGrow"}, 50, 350);
}

void create_color_effect(Salon& salon, const engine::Color& colour) {
  // The tint is part of the type's settings and nothing here alters it later, so another colour
  // needs this set-up to run again.
  salon.app.rt.particles().define_type("Color", effect_settings::colour_mist(colour));
  add_emitter(salon, ColorEmmiter, kOffScreenX, kOffScreenY, 0, false, {"Color"}, 50, 200);
}

void create_end_shine_effect(Salon& salon) {
  using effect_settings::end_shine;
  engine::Particles& particles = salon.app.rt.particles();
  // The two types drift towards each other's tint: the first loses red and gains green and blue,
  // the second gains red and loses green. Alpha does not change in either.
  particles.define_type("ShineEnd_1", end_shine({1, 159.0 / 255, 188.0 / 255, 1}, {-0.2, 0.1, 0.1, 0}));
  particles.define_type("ShineEnd_2", end_shine({154.0 / 255, 229.0 / 255, 1, 1}, {0.2, -0.1, 0, 0}));
  const auto& screen = salon.app.rt.screen();
  // This emitter is made where it plays, 25 below the middle of the screen, so start_emitter needs
  // no position for it.
  add_emitter(salon, EndShineEmmiter, screen.contentWidth / 2, screen.contentHeight / 2 + 25, 0, false,
              {"ShineEnd_1", "ShineEnd_2"}, 20, 2500);
}

void start_emitter(Salon& salon, std::string_view name, std::optional<engine::Point> at) {
  engine::Particles& particles = salon.app.rt.particles();
  if (!particles.get_emitter(name)) {
    if (name == ShowerEmmiter) create_shower_effect(salon);
    else if (name == HairDryerEmmiter) create_dryer_effect(salon);
    else if (name == HairGrowEmmiter) create_grow_effect(salon);
    else if (name == EndShineEmmiter) create_end_shine_effect(salon);
  }
  // Looked up again because a set-up may have made it just now. An emitter of another name, such
  // as the cut one, is found only if its own set-up has already run.
  const auto emitter = particles.get_emitter(name);
  if (!emitter) return;  // not one of the four that start here
  // Without a position the emitter stays where it was last put, which for a new tool emitter is
  // off screen at x -200.
  if (at) {
    emitter->x = at->x;
    emitter->y = at->y;
  }
  if (!particles.is_active(name)) particles.start(name);
}

void reset_particles(Salon& salon) {
  engine::Particles& particles = salon.app.rt.particles();
  // The foam's emitters belong to the same library and go as well, and start_emitter does not
  // bring them back. An emitter fetched before this call must be looked up again by name.
  particles.cleanup();
  particles.start_auto_update();
}

void fly_cut_hair(Salon& salon, int color_index, engine::Point at) {
  engine::Particles& particles = salon.app.rt.particles();
  // Naming the pictures allocates and looking them up touches the disk: only a change of colour
  // needs either.
  ToolState* state = tool_state(salon);
  // With no tool state there is nowhere to remember the colour, so the pictures are set at every
  // cut. With one, cuts of colours 3, 3 and 5 set them for the first and third only, if colour 1
  // was loaded before.
  if (!state || state->cut_colour != color_index) {
    const bool changed = particles.change_type_setting(
        "HairCut", [color_index](ParticleTypeSettings& s) { s.pictures = cut_pictures(color_index); });
    // The colour is recorded only when the type really changed; after a failed change the next cut
    // tries again.
    if (changed && state) state->cut_colour = color_index;
  }
  // The emitter is not made here: until create_cut_effect has run, a cut shows no pieces.
  if (const auto emitter = particles.get_emitter(HairCutEmmiter)) {
    emitter->x = at.x;
    emitter->y = at.y;
    particles.start(HairCutEmmiter);
  }
}

void pop_in(Salon& salon, const app::AnimatedPtr& object, double delay_ms) {
  if (!object || !object->display) return;
  // Set at once rather than left to the animation, so that the object cannot be seen at full size
  // before its delay begins.
  object->display->xScale = object->display->yScale = 0;
  app::ui_effects::BounceParams p;
  p.name = "transition";
  // Each time belongs to the scale at the same place below: the object waits at 0 for the delay,
  // grows to 1.1 in 200 ms, sinks to 0.95 in 150 and settles at 1 in 100. With a delay of 300 it
  // is done after 750 ms.
  p.times = {delay_ms, 200, 150, 100};
  p.scales = {0, 1.1, 0.95, 1};
  app::ui_effects::bounce(salon.app, object, p);
}

void squash_bounce(Salon& salon, const app::AnimatedPtr& object) {
  app::ui_effects::BounceParams p;
  p.name = "transition";
  // The three lists must stay equally long, as they are read step by step. Width and height move
  // in opposite directions, 1.2 against 0.9 and then 0.9 against 1.2, with smaller swings after
  // that; the whole takes 750 ms.
  p.times = {100, 150, 150, 125, 125, 100};
  p.scales_x = {1, 1.2, 0.9, 1.1, 0.95, 1};
  p.scales_y = {1, 0.9, 1.2, 0.95, 1.1, 1};
  app::ui_effects::bounce(salon.app, object, p);
}

}  // namespace game
