#pragma once
// The game's audio service, the global `sounds`: named effects with their volumes, loaded on first
// use; the button click; the endless background music; and the sound and music switches, kept in step
// with the session record.
//
// A channel of 0 means no channel was free: it is never stored, stopped, faded, paused or given a
// volume here, and the calls below answer "no channel" (nullopt) instead.
#include <map>
#include <optional>
#include <string>

#include "engine/audio.hpp"

namespace app {

struct App;

// A named effect: its file among the resources ("sounds/bubble1.ogg") and its volume.
struct SoundDef {
  std::string file;
  double volume = 1;
};

// The published channel table; `bgMusic` is the channel of the current background music.
struct SoundChannels {
  std::optional<int> bgMusic;
};

class Sounds {
 public:
  // Loading the module: copies the session's switches, builds the effect table with the build's
  // extension, loads "button_sound" and "bg_music" and sets the master volume to 1.
  explicit Sounds(App& app);
  ~Sounds();
  Sounds(const Sounds&) = delete;
  Sounds& operator=(const Sounds&) = delete;

  // Loads the effect `name` when it is defined and not yet loaded.
  void load_sound(const std::string& name);
  // Plays a loaded or defined sound on a free channel. volume: the given one, else the definition's,
  // else 1. loops: 0 once, -1 until stopped. Nothing while sound is off or the name is unknown.
  std::optional<int> play_sound(const std::string& name, std::optional<double> volume = std::nullopt,
                                int loops = 0);
  // The click, once, while sound is on.
  std::optional<int> buttonSound(double volume = 1);
  // Starts the loaded sound `name` as endless music (fading in over 3000 ms), fading the previous
  // music out over 1000 ms; the channel starts paused while music is off.
  std::optional<int> bgMusic(const std::string& name = "bg_music_menu", double volume = 1);
  // Take the new state of the switch's toggle button; return the new switch. Both save the session.
  bool toggleSound(bool state);
  bool toggleMusic(bool state);
  // Stops every channel and releases every sound; afterwards the service plays nothing.
  void destroy();
  // Plays a loaded sound on the lowest free channel at `volume` (set before it starts, as a finished
  // fade-out may have left the channel silent), with the loops, fade-in and completion of `options`
  // (its channel is ignored). The channel, or nothing when none is free or the sound did not start.
  std::optional<int> play_on_free_channel(engine::SoundId sound, double volume, engine::PlayOptions options);

  // The module's published tables.
  std::map<std::string, SoundDef> sounds_def;          // name -> file and volume
  std::map<std::string, engine::SoundId> sounds;       // name -> loaded sound
  std::optional<SoundChannels> channels = SoundChannels{};  // dropped by destroy()

  // The service's copies of the session's switches. Effects play only while `sound` is exactly true;
  // the music is paused only while `music` is exactly false.
  std::optional<bool> sound, music;

 private:
  void load_file(const std::string& name, const std::string& file);

  App& app_;
  bool destroyed_ = false;
};

}  // namespace app
