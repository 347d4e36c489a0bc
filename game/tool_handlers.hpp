#pragma once
// The touch handlers of the washing, colouring and style tools, as the tool selection attaches them:
// strand handlers go on every strand of the character, the others on the whole-screen surface
// `eyes_rect`. Each returns true only to claim the touch. The comb, scissors and shaver are in
// shaping_tools.hpp.
#include "engine/display.hpp"

namespace game {

struct Salon;
class hair_strand;

// Washing and colouring (washing_tools.cpp).
bool shampoo_foam(Salon& salon, hair_strand& strand, engine::TouchEvent& event);
bool shower_wash(Salon& salon, engine::TouchEvent& event);
bool towel_grab(Salon& salon, hair_strand& strand, engine::TouchEvent& event);
bool spray_mist(Salon& salon, engine::TouchEvent& event);
bool color_change(Salon& salon, hair_strand& strand, engine::TouchEvent& event);

// Dryer, magic wand and style change (style_tools.cpp).
bool dryer_blow(Salon& salon, engine::TouchEvent& event);
bool magic_grow(Salon& salon, hair_strand& strand, engine::TouchEvent& event);
bool style_change(Salon& salon, hair_strand& strand, engine::TouchEvent& event);

}  // namespace game
