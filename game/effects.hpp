#pragma once
// The particle effects of the salon's tools: the particle types and emitters each tool shows its work
// with, the set-ups that make them on demand, and the clean-up between tools. The tools move, start
// and stop the emitters themselves; every emitter is made off screen to the left (or where its effect
// plays) and lives in the salon's `effects_group` until the next reset_particles.
#include <optional>
#include <string_view>

#include "app/ui_effects.hpp"
#include "engine/geometry.hpp"
#include "engine/particles.hpp"

namespace game {

struct Salon;

// Emitter names, as the particle library knows them.
inline constexpr std::string_view ShowerEmmiter = "ShowerEmmiter";
inline constexpr std::string_view HairDryerEmmiter = "HairDryerEmmiter";
inline constexpr std::string_view HairCutEmmiter = "HairCutEmmiter";
inline constexpr std::string_view HairGrowEmmiter = "HairGrowEmmiter";
inline constexpr std::string_view ColorEmmiter = "ColorEmmiter";
inline constexpr std::string_view EndShineEmmiter = "EndShineEmmiter";

// The settings of the tools' particle types, as the set-ups define them.
namespace effect_settings {
engine::ParticleTypeSettings shower();
engine::ParticleTypeSettings dryer();
engine::ParticleTypeSettings hair_cut();  // the pieces of colour 1
engine::ParticleTypeSettings hair_grow();
engine::ParticleTypeSettings colour_mist(const engine::Color& colour);
// The two sparkle types of the showcase differ only in their colours.
engine::ParticleTypeSettings end_shine(const engine::Color& start, const engine::Color& change);
}  // namespace effect_settings

// The set-ups: each defines its particle types, makes its emitter, puts it into `effects_group` and
// attaches the types. The first four are start_emitter's, for emitters that are missing.
void create_shower_effect(Salon& salon);
void create_dryer_effect(Salon& salon);
void create_grow_effect(Salon& salon);
void create_end_shine_effect(Salon& salon);
// The falling hair pieces of the scissors and the shaver ("HairCut" from "HairCutEmmiter").
void create_cut_effect(Salon& salon);
// The mist of a colour spray ("Color" from "ColorEmmiter"), tinted `colour`.
void create_color_effect(Salon& salon, const engine::Color& colour);

// Makes sure the emitter exists (shower, dryer, grow or end shine), moves it to `at` when given and
// starts it unless it is emitting already: a running emission goes on undisturbed.
void start_emitter(Salon& salon, std::string_view name, std::optional<engine::Point> at = std::nullopt);

// Removes every emitter, particle type and particle and restarts the automatic updating; each effect
// is made again on its next use.
void reset_particles(Salon& salon);

// Shows the cut pieces of a strand of colour `color_index` (1 to 8) flying off at `at`.
void fly_cut_hair(Salon& salon, int color_index, engine::Point at);

// Small animations: `pop_in` grows an object from nothing after `delay_ms` with an overshoot;
// `squash_bounce` squashes and stretches it back to its size.
void pop_in(Salon& salon, const app::AnimatedPtr& object, double delay_ms);
void squash_bounce(Salon& salon, const app::AnimatedPtr& object);

}  // namespace game
