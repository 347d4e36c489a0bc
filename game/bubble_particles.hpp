#pragma once
// The shampoo's foam: bubbles rise from "BubbleEmitter" and each bursts into sparks from
// "SparkEmitter" where it dies. The emitters are made here but put into no layer: the tool selection
// places them.
namespace app {
struct App;
}

namespace game::bubble_particles {

inline constexpr const char* BubbleEmitter = "BubbleEmitter";
inline constexpr const char* SparkEmitter = "SparkEmitter";

// Defines "Bubbles" and "Sparks", makes both emitters, attaches the types and gives the bubble
// emitter its burst listener.
void create(app::App& app);

// The burst of one dying bubble at (x, y): the spark emitter moves there, takes the bubble's scale
// and fires its sparks at once.
void MyParticleDestroyListener(app::App& app, double x, double y, double scale);

}  // namespace game::bubble_particles
