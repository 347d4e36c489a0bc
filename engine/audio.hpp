#pragma once
// Sound: 32 channels numbered 1 to 32. Loaded sounds are ids owned by the Audio object; they are
// released by dispose() or with the Audio.
//
// Two backends behind one interface:
// - the device (windowed runs): SDL_mixer plays OGG and WAV; ".caf" files are decoded with libsndfile;
// - the recorder (headless runs, or a window without a sound device): plays nothing, ends each sound on
//   the clock after its real length, models fades as volume ramps, and keeps a log of every call
//   while a test has asked for one (keep_calls).
//
// Completion callbacks (the sound played to its end, was stopped, faded out or replaced) never run
// inside the call that caused them: they arrive from update(), which the runtime calls once a frame.
// Fades run on the clock whether or not the channel is paused, as the mixer's do; a paused channel
// does not advance and does not end. Calls on a channel outside 1 to 32 (0 is "no channel") do nothing;
// the recorder's log still shows them, so tests can tell.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/callback.hpp"

namespace engine {

using SoundId = std::uint32_t;  // 0 is "no sound"

// channel: 1 to 32; completed: true when it played to its end, false when stopped or faded out.
using SoundComplete = std::function<void(int channel, bool completed)>;

struct PlayOptions {
  int channel = 0;        // 0: any free channel
  int loops = 0;          // 0 plays once, n repeats n more times, -1 repeats until stopped
  double fadein_ms = 0;   // ramps from silence to the channel volume
  SoundComplete onComplete;
};

enum class AudioOp {
  Load, Dispose, Play, Volume, MasterVolume, Stop, StopAll, FadeOut, Pause, PauseAll, Resume, ResumeAll
};
const char* to_string(AudioOp op);

// One call as the recorder saw it. Fields that the call does not have stay at their defaults.
struct AudioCall {
  double time_ms = 0;
  AudioOp op = AudioOp::Play;
  int channel = 0;              // the channel asked for (Play: the one it got, 0 when none)
  std::filesystem::path file;   // Load, Dispose, Play
  int loops = 0;                // Play
  double ms = 0;                // Play: fade-in; FadeOut: its time
  double volume = 0;            // Volume, MasterVolume
};

struct AudioConfig {
  bool device = false;                       // open the sound device; false: the recorder
  std::function<double()> clock;             // milliseconds; the runtime's clock
  Guard guard;                               // the callback boundary
  std::function<void(const std::string&)> log;  // where a failed device opening is reported
};

class Audio {
 public:
  static constexpr int kChannels = 32;

  explicit Audio(AudioConfig config);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // The recorder is in use (headless, or the device failed to open).
  bool recording() const;

  // Loads a sound file; 0 when it is missing or unreadable.
  SoundId load(const std::filesystem::path& file);
  // Stops the channels playing it and releases it. Unknown ids are ignored.
  void dispose(SoundId sound);
  // Length of one pass in milliseconds; 0 for unknown ids.
  double length_ms(SoundId sound) const;

  // Plays on options.channel, or on a free channel when that is 0. A sound already on the chosen
  // channel is replaced (its completion follows). Returns the channel, or 0 when the sound is unknown
  // or no channel is free.
  int play(SoundId sound, const PlayOptions& options = {});
  // The lowest channel that is neither playing nor paused; 0 when none is free.
  int find_free_channel() const;

  void set_volume(int channel, double volume);  // 0 to 1
  double volume(int channel) const;             // the set volume (0 for a bad channel)
  // The volume heard now: the set volume through any fade in progress (0 when nothing plays).
  double level(int channel) const;
  void set_master_volume(double volume);
  double master_volume() const;

  void stop(int channel);
  void stop_all();
  void fade_out(int channel, double ms);  // then stops; the channel volume is restored afterwards
  void pause(int channel);
  void pause_all();
  void resume(int channel);
  void resume_all();

  bool is_playing(int channel) const;  // playing and not paused
  bool is_paused(int channel) const;

  // Ends what has run out and delivers the completions made since the last call. The runtime calls
  // it once a frame.
  void update();

  // The recorder's log of calls, kept only while switched on (off by default, so a long session on
  // the recorder keeps nothing): every call since then, oldest first. Always empty with the device.
  void keep_calls(bool on);
  const std::vector<AudioCall>& calls() const;
  void clear_calls();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
