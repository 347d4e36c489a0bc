/*
 * Plays sounds on numbered channels and reports, through callbacks, when each one ends. The public
 * methods do their bookkeeping in Audio::Impl and pass the work to one of two backends: SDL_mixer
 * when a device is wanted and opens, or a silent one that times sounds on a clock. Backends never
 * call back. update() has to run regularly: it compares the slots marked active with what the
 * backend still holds busy and queues completions for those that ended. Stopping or replacing a
 * sound queues its completion too, so callbacks run inside update() and not inside stop() or
 * play().
 */
#include "engine/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace engine {

const char* to_string(AudioOp op) {
  switch (op) {
    case AudioOp::Load: return "load";
    case AudioOp::Dispose: return "dispose";
    case AudioOp::Play: return "play";
    case AudioOp::Volume: return "volume";
    case AudioOp::MasterVolume: return "master_volume";
    case AudioOp::Stop: return "stop";
    case AudioOp::StopAll: return "stop_all";
    case AudioOp::FadeOut: return "fade_out";
    case AudioOp::Pause: return "pause";
    case AudioOp::PauseAll: return "pause_all";
    case AudioOp::Resume: return "resume";
    case AudioOp::ResumeAll: return "resume_all";
  }
  // Reached just for a value outside the enumerators; with no default case, compilers can warn
  // when a new operation lacks its name.
  return "?";
}

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

bool is_caf(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // Lower-cased so that ".CAF" matches as well; the unsigned char parameter matters because
  // tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".caf";
}

// What a backend does for the bookkeeping in Audio::Impl. Channels are 1 to 32 and already checked.
class Mixer {
 public:
  virtual ~Mixer() = default;
  // Keeps the sound under the caller's id and sets length_ms; on false nothing is kept and
  // length_ms means nothing.
  virtual bool load(SoundId id, const std::filesystem::path& file, double& length_ms) = 0;
  virtual void release(SoundId id) = 0;
  // `loops` counts the repeats after the first playing, so 0 plays once; a negative value repeats
  // until stopped.
  virtual bool start(int channel, SoundId id, int loops, double fadein_ms) = 0;
  virtual void halt(int channel) = 0;
  virtual void fade_out(int channel, double ms) = 0;
  virtual void pause(int channel) = 0;
  virtual void resume(int channel) = 0;
  virtual void set_volume(int channel, double volume) = 0;
  virtual void set_master(double volume) = 0;
  virtual bool busy(int channel) const = 0;  // playing or paused: not yet ended
  virtual bool paused(int channel) const = 0;
  virtual double level(int channel) const = 0;
  // Called at the start of Audio::update(), for a backend that has to retire its ended sounds
  // itself.
  virtual void tick() {}
};

// The recorder: plays nothing; a sound ends on the clock after its real length, fades are ramps.
class ClockMixer final : public Mixer {
 public:
  explicit ClockMixer(std::function<double()> clock) : clock_(std::move(clock)) {}

  // Opens the file just for its header: 44100 frames at 22050 Hz give 2000 ms. No samples are
  // kept.
  bool load(SoundId id, const std::filesystem::path& file, double& length_ms) override {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f) return false;
    sf_close(f);
    if (info.samplerate <= 0) return false;
    length_ms = static_cast<double>(info.frames) * 1000.0 / info.samplerate;
    lengths_[id] = length_ms;
    return true;
  }
  void release(SoundId id) override { lengths_.erase(id); }

  bool start(int channel, SoundId id, int loops, double fadein_ms) override {
    const double now = clock_();
    // The voice is reset so that no pause or fade of the previous sound leaks into this one, but
    // the volume belongs to the channel and is carried over.
    Voice& v = voices_[channel];
    const double volume = v.volume;
    v = Voice{};
    v.on = true;
    v.volume = volume;
    // A 1500 ms sound with loops = 2 lasts 4500 ms; an endless one gets infinity, which the test
    // in tick() never reaches.
    v.total_ms = loops < 0 ? std::numeric_limits<double>::infinity() : lengths_[id] * (loops + 1);
    v.resumed_at = now;
    v.fade_start = now;
    v.fadein_ms = std::max(0.0, fadein_ms);
    return true;
  }
  void halt(int channel) override { voices_[channel].on = false; }
  void fade_out(int channel, double ms) override {
    Voice& v = voices_[channel];
    // A second fade-out is ignored, so the first keeps its end time.
    if (!v.on || v.fading_out) return;
    // The ramp starts from the momentary level, so a fade-in cut off at 0.3 falls from 0.3. It
    // must be read before fading_out is set, since level() would then take the fade-out branch.
    v.fade_from = level(channel);
    v.fading_out = true;
    v.fade_start = clock_();
    // Must be above 0, as level() divides by it; Audio::fade_out turns shorter fades into a halt.
    v.fadeout_ms = ms;
  }
  void pause(int channel) override {
    Voice& v = voices_[channel];
    if (!v.on || v.paused) return;
    // Banks the time played so far. Started at 0, paused at 400 and resumed at 1000, the voice has
    // played 400 + 100 = 500 ms at 1100.
    v.played_ms += clock_() - v.resumed_at;
    v.paused = true;
  }
  void resume(int channel) override {
    Voice& v = voices_[channel];
    if (!v.on || !v.paused) return;
    v.paused = false;
    v.resumed_at = clock_();
  }
  void set_volume(int channel, double volume) override { voices_[channel].volume = volume; }
  // Nothing is audible here, and level() leaves the master volume out.
  void set_master(double) override {}
  bool busy(int channel) const override { return voices_[channel].on; }
  bool paused(int channel) const override { return voices_[channel].on && voices_[channel].paused; }
  double level(int channel) const override {
    const Voice& v = voices_[channel];
    if (!v.on) return 0;
    const double t = clock_() - v.fade_start;
    // Fade-out goes before fade-in, and it runs from the frozen fade_from, so a later set_volume
    // does not disturb it. From 0.8 over 1000 ms, the level after 250 ms is 0.8 * 0.75 = 0.6.
    if (v.fading_out) return v.fade_from * (1 - clamp01(t / v.fadeout_ms));
    if (v.fadein_ms > 0) return v.volume * clamp01(t / v.fadein_ms);
    return v.volume;
  }
  // A paused channel neither advances nor ends; its fades keep running on the clock.
  void tick() override {
    const double now = clock_();
    for (Voice& v : voices_) {
      if (!v.on || v.paused) continue;
      // A fade that runs out during a pause ends the voice at the first tick after the resume.
      const bool faded = v.fading_out && now - v.fade_start >= v.fadeout_ms;
      const bool ran_out = v.played_ms + (now - v.resumed_at) >= v.total_ms;
      if (faded || ran_out) v.on = false;
    }
  }

 private:
  struct Voice {
    bool on = false, paused = false, fading_out = false;
    double volume = 1;
    double total_ms = 0;                 // of playing time, all loops
    double played_ms = 0, resumed_at = 0;  // played before the last resume; when it resumed
    double fade_start = 0, fadein_ms = 0, fadeout_ms = 0, fade_from = 0;
  };
  std::function<double()> clock_;
  std::map<SoundId, double> lengths_;
  // One element more than there are channels, so that channel numbers index it directly; element 0
  // stays unused.
  std::array<Voice, Audio::kChannels + 1> voices_{};
};

// Maps 0..1 to SDL_mixer's integer scale of 0 to 128: 0.5 becomes 64, and values outside the range
// are clamped first.
int to_mix_volume(double volume) { return static_cast<int>(std::lround(clamp01(volume) * MIX_MAX_VOLUME)); }

// Decodes a file with libsndfile into a 16-bit WAV image in memory, which SDL_mixer converts to the
// device's format. Used for the ".caf" files SDL_mixer cannot read.
Mix_Chunk* load_with_sndfile(const std::filesystem::path& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) return nullptr;
  // The frame limit keeps the byte count of the 16-bit samples within a signed 32-bit integer: for
  // stereo, at most 2147483647 / 4 = 536870911 frames.
  if (info.channels <= 0 || info.channels > 8 || info.samplerate <= 0 || info.frames <= 0 ||
      info.frames > std::numeric_limits<std::int32_t>::max() / (2 * info.channels)) {
    sf_close(f);
    return nullptr;
  }
  const auto samples = static_cast<std::size_t>(info.frames) * info.channels;
  // 44 bytes of header (12 for RIFF/WAVE, 24 for the format chunk, 8 for the data chunk's head),
  // then two bytes per sample.
  std::vector<std::uint8_t> wav(44 + samples * 2);
  const sf_count_t got = sf_readf_short(f, reinterpret_cast<short*>(wav.data() + 44), info.frames);
  sf_close(f);
  if (got <= 0) return nullptr;
  // Sized by the frames really read, so a file that ends early yields a shorter sound and not a
  // tail of zeros.
  const auto data_bytes = static_cast<std::uint32_t>(got * info.channels * 2);
  // WAV header fields are little-endian; writing them byte by byte gives that order on any host.
  auto put16 = [&](std::size_t at, std::uint16_t v) { wav[at] = v & 0xff; wav[at + 1] = v >> 8; };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav[at + i] = (v >> (8 * i)) & 0xff;
  };
  std::memcpy(&wav[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  put32(4, 36 + data_bytes);
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, static_cast<std::uint16_t>(info.channels));
  put32(24, static_cast<std::uint32_t>(info.samplerate));
  // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
  put32(28, static_cast<std::uint32_t>(info.samplerate * info.channels * 2));
  put16(32, static_cast<std::uint16_t>(info.channels * 2));
  put16(34, 16);
  std::memcpy(&wav[36], "data", 4);
  put32(40, data_bytes);
  // The final 1 makes the loader close the stream. The chunk holds its own converted samples, so
  // `wav` may go when this returns; a failed load gives null.
  return Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(44 + data_bytes)), 1);
}

// The sound device through SDL_mixer. Completions are found by asking each frame which channels
// have stopped, so nothing of ours runs on the mixer's thread.
class SdlMixer final : public Mixer {
 public:
  // Check ok() afterwards; error() tells why it failed.
  SdlMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error_ = SDL_GetError();
      return;
    }
    // Noted apart from open_, so that the destructor shuts the subsystem down even when opening
    // the device fails after this point.
    sdl_audio_ = true;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      error_ = Mix_GetError();
      return;
    }
    open_ = true;
    Mix_AllocateChannels(Audio::kChannels);
    // The device may have settled on another format than the one asked for; load() needs the real
    // one to work out lengths.
    Mix_QuerySpec(&frequency_, &format_, &channels_);
  }
  ~SdlMixer() override {
    if (open_) {
      // Playback stops before the chunks are freed, and they are freed while the mixer is still
      // open.
      Mix_HaltChannel(-1);
      for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
      Mix_CloseAudio();
    }
    if (sdl_audio_) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  bool ok() const { return open_; }
  const std::string& error() const { return error_; }

  bool load(SoundId id, const std::filesystem::path& file, double& length_ms) override {
    Mix_Chunk* chunk = is_caf(file) ? load_with_sndfile(file) : Mix_LoadWAV(file.c_str());
    if (!chunk) return false;
    // The chunk is already in the device's format, so its length follows from the device's figures
    // and not the file's: at 16-bit stereo and 44100 Hz, 176400 bytes are 1000 ms.
    const int frame_bytes = SDL_AUDIO_BITSIZE(format_) / 8 * channels_;
    length_ms = frame_bytes > 0 && frequency_ > 0 ? chunk->alen * 1000.0 / (frame_bytes * frequency_) : 0;
    chunks_[id] = chunk;
    return true;
  }
  void release(SoundId id) override {
    auto it = chunks_.find(id);
    if (it == chunks_.end()) return;
    Mix_FreeChunk(it->second);  // halts any channel still playing it
    chunks_.erase(it);
  }
  bool start(int channel, SoundId id, int loops, double fadein_ms) override {
    auto it = chunks_.find(id);
    if (it == chunks_.end()) return false;
    // SDL_mixer counts channels from 0, hence channel - 1 throughout this class. The last -1 of
    // the fade-in call sets no time limit.
    const int got = fadein_ms > 0
                        ? Mix_FadeInChannelTimed(channel - 1, it->second, loops, static_cast<int>(fadein_ms), -1)
                        : Mix_PlayChannel(channel - 1, it->second, loops);
    // Both calls return the channel used, or -1 on failure.
    return got == channel - 1;
  }
  void halt(int channel) override { Mix_HaltChannel(channel - 1); }
  void fade_out(int channel, double ms) override {
    // The mixer ignores a fade of a silent channel, which would then never end.
    if (Mix_Volume(channel - 1, -1) == 0 || ms < 1) {
      Mix_HaltChannel(channel - 1);
    } else {
      Mix_FadeOutChannel(channel - 1, static_cast<int>(ms));
    }
  }
  void pause(int channel) override { Mix_Pause(channel - 1); }
  void resume(int channel) override { Mix_Resume(channel - 1); }
  void set_volume(int channel, double volume) override { Mix_Volume(channel - 1, to_mix_volume(volume)); }
  void set_master(double volume) override { Mix_MasterVolume(to_mix_volume(volume)); }
  // Mix_Playing counts a paused channel as playing, which is what busy() promises.
  bool busy(int channel) const override { return Mix_Playing(channel - 1) != 0; }
  bool paused(int channel) const override { return busy(channel) && Mix_Paused(channel - 1) != 0; }
  double level(int channel) const override {
    // A volume of -1 asks without setting. The answer comes in steps of 1/128.
    return busy(channel) ? Mix_Volume(channel - 1, -1) / static_cast<double>(MIX_MAX_VOLUME) : 0;
  }

 private:
  bool sdl_audio_ = false, open_ = false;
  std::string error_;
  int frequency_ = 0, channels_ = 0;
  Uint16 format_ = 0;
  // Owned here: freed by release() or by the destructor.
  std::map<SoundId, Mix_Chunk*> chunks_;
};

}  // namespace

struct Audio::Impl {
  struct Slot {
    bool active = false;  // started by us and its completion not yet queued
    // Set by Audio::fade_out, so that the ending is reported as not completed.
    bool fading_out = false;
    SoundId sound = 0;
    SoundComplete onComplete;
  };
  // Holds the callback apart from its slot, which may already carry another sound when the
  // callback runs.
  struct Completion {
    SoundComplete fn;
    int channel;
    bool completed;
  };

  AudioConfig config;
  std::unique_ptr<Mixer> mixer;
  // True while the silent backend is in use; the constructor clears it once a device has opened.
  bool recording = true;
  bool keep_calls = false;
  struct Sound {
    std::filesystem::path file;
    double length_ms = 0;
  };
  std::map<SoundId, Sound> sounds;
  // Starts at 1 because load() returns 0 for failure.
  SoundId next_id = 1;
  std::array<Slot, kChannels + 1> slots{};
  // The volume set for each channel, outlasting the sounds played on it; finish() restores the
  // backend's volume from here.
  std::array<double, kChannels + 1> volumes{};
  double master = 1;
  std::vector<Completion> pending, delivering;
  std::vector<AudioCall> calls;
  AudioCall scratch;

  double now() const { return config.clock(); }
  static bool valid(int channel) { return channel >= 1 && channel <= kChannels; }

  // Logs a call; the caller fills in the fields the call has. Unless the log is kept (recorder only),
  // the call goes to a scratch record.
  AudioCall& record(AudioOp op, int channel = 0) {
    // The reference returned holds until the next record(), which may move the log's elements or
    // overwrite the scratch record.
    const bool keep = recording && keep_calls;
    AudioCall& call = keep ? calls.emplace_back() : (scratch = AudioCall{});
    call.time_ms = keep ? now() : 0;
    call.op = op;
    call.channel = channel;
    return call;
  }
  // Queues the channel's completion for the next update() and frees its slot.
  void finish(int channel, bool completed) {
    Slot& slot = slots[channel];
    // Guards against reporting one ending twice.
    if (!slot.active) return;
    if (slot.onComplete) pending.push_back({std::move(slot.onComplete), channel, completed});
    slot = Slot{};
    mixer->set_volume(channel, volumes[channel]);  // a fade leaves the channel at its own volume
  }
  void halt(int channel) {
    if (!slots[channel].active) return;
    // Asked before the backend is halted, since afterwards no channel is busy. A sound that ran
    // out since the last update() thus still counts as completed, while one cut short, or paused,
    // does not.
    const bool ended = !mixer->busy(channel);
    mixer->halt(channel);
    finish(channel, ended && !slots[channel].fading_out);
  }
};

Audio::Audio(AudioConfig config) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.config = std::move(config);
  if (!m.config.clock) {
    // Without a clock from the caller, time is in milliseconds since construction, from a clock
    // that never jumps back.
    const auto start = std::chrono::steady_clock::now();
    m.config.clock = [start] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
  }
  m.volumes.fill(1.0);
  if (m.config.device) {
    auto device = std::make_unique<SdlMixer>();
    if (device->ok()) {
      m.mixer = std::move(device);
      m.recording = false;
    } else if (m.config.log) {
      m.config.log("AUDIO: no sound device, playing silently (" + device->error() + ")");
    }
  }
  // Also the way out when a device was wanted but did not open: calls go on working, silently.
  if (!m.mixer) m.mixer = std::make_unique<ClockMixer>(m.config.clock);
}

Audio::~Audio() {
  Impl& m = *impl_;
  // Goes straight to the backend and not through Impl::halt, so no completions are queued;
  // callbacks still pending are dropped uncalled.
  for (int ch = 1; ch <= kChannels; ++ch) m.mixer->halt(ch);
  for (auto& [id, sound] : m.sounds) m.mixer->release(id);
}

bool Audio::recording() const { return impl_->recording; }

SoundId Audio::load(const std::filesystem::path& file) {
  Impl& m = *impl_;
  // Logged before the attempt, so a failed load shows up too.
  m.record(AudioOp::Load).file = file;
  double length = 0;
  const SoundId id = m.next_id;
  if (!m.mixer->load(id, file, length)) return 0;
  // The id is used up on success alone. Loading the same file twice gives two separate sounds.
  ++m.next_id;
  m.sounds[id] = {file, length};
  return id;
}

void Audio::dispose(SoundId sound) {
  Impl& m = *impl_;
  auto it = m.sounds.find(sound);
  if (it == m.sounds.end()) return;
  m.record(AudioOp::Dispose).file = it->second.file;
  // Channels playing the sound are halted first, so their completions are queued and their slots
  // freed before the backend lets go of the data.
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (m.slots[ch].active && m.slots[ch].sound == sound) m.halt(ch);
  }
  m.mixer->release(sound);
  m.sounds.erase(it);
}

double Audio::length_ms(SoundId sound) const {
  auto it = impl_->sounds.find(sound);
  return it == impl_->sounds.end() ? 0 : it->second.length_ms;
}

int Audio::play(SoundId sound, const PlayOptions& options) {
  Impl& m = *impl_;
  auto known = m.sounds.find(sound);
  // Channel 0 asks for the lowest free one. If none is free, the channel is out of range or the
  // sound is unknown, the call is logged with channel 0 and returns 0.
  int channel = options.channel == 0 ? find_free_channel() : options.channel;
  const bool ok = known != m.sounds.end() && Impl::valid(channel);
  if (!ok) channel = 0;
  AudioCall& call = m.record(AudioOp::Play, channel);
  if (known != m.sounds.end()) call.file = known->second.file;
  call.loops = options.loops;
  call.ms = options.fadein_ms;
  if (!ok) return 0;
  m.halt(channel);  // a sound already there is replaced
  // Set before the start, so that the sound begins, or fades in to, the channel's own volume.
  m.mixer->set_volume(channel, m.volumes[channel]);
  // On failure the slot stays inactive and no callback is kept, but the sound that was there has
  // already been halted.
  if (!m.mixer->start(channel, sound, options.loops, options.fadein_ms)) return 0;
  Impl::Slot& slot = m.slots[channel];
  slot.active = true;
  slot.sound = sound;
  slot.onComplete = options.onComplete;
  return channel;
}

int Audio::find_free_channel() const {
  const Impl& m = *impl_;
  for (int ch = 1; ch <= kChannels; ++ch) {
    // A channel whose sound has ended counts as free even before update() has noticed; play() then
    // queues the old completion through halt(). A paused channel stays taken.
    if (!(m.slots[ch].active && m.mixer->busy(ch))) return ch;
  }
  return 0;
}

void Audio::set_volume(int channel, double volume) {
  Impl& m = *impl_;
  // The log gets the value as passed, the channel the clamped one: 1.5 is logged as 1.5 and stored
  // as 1. Idle channels keep it for their next sound.
  m.record(AudioOp::Volume, channel).volume = volume;
  if (!Impl::valid(channel)) return;
  m.volumes[channel] = clamp01(volume);
  m.mixer->set_volume(channel, m.volumes[channel]);
}

double Audio::volume(int channel) const { return Impl::valid(channel) ? impl_->volumes[channel] : 0; }

// The momentary level, fades included, whereas volume() gives the value that was set.
double Audio::level(int channel) const {
  const Impl& m = *impl_;
  return Impl::valid(channel) && m.slots[channel].active ? m.mixer->level(channel) : 0;
}

void Audio::set_master_volume(double volume) {
  Impl& m = *impl_;
  m.record(AudioOp::MasterVolume).volume = volume;
  m.master = clamp01(volume);
  m.mixer->set_master(m.master);
}

double Audio::master_volume() const { return impl_->master; }

void Audio::stop(int channel) {
  Impl& m = *impl_;
  m.record(AudioOp::Stop, channel);
  if (Impl::valid(channel)) m.halt(channel);
}

void Audio::stop_all() {
  Impl& m = *impl_;
  m.record(AudioOp::StopAll);
  for (int ch = 1; ch <= kChannels; ++ch) m.halt(ch);
}

void Audio::fade_out(int channel, double ms) {
  Impl& m = *impl_;
  m.record(AudioOp::FadeOut, channel).ms = ms;
  if (!Impl::valid(channel) || !m.slots[channel].active || !m.mixer->busy(channel)) return;
  // No time to fade in: the sound is cut at once, and its completion waits for update() like that
  // of a finished fade.
  if (ms <= 0) {
    m.halt(channel);
    return;
  }
  m.mixer->fade_out(channel, ms);
  m.slots[channel].fading_out = true;
}

void Audio::pause(int channel) {
  Impl& m = *impl_;
  m.record(AudioOp::Pause, channel);
  if (Impl::valid(channel) && m.slots[channel].active) m.mixer->pause(channel);
}

void Audio::pause_all() {
  Impl& m = *impl_;
  m.record(AudioOp::PauseAll);
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (m.slots[ch].active) m.mixer->pause(ch);
  }
}

void Audio::resume(int channel) {
  Impl& m = *impl_;
  m.record(AudioOp::Resume, channel);
  if (Impl::valid(channel) && m.slots[channel].active) m.mixer->resume(channel);
}

void Audio::resume_all() {
  Impl& m = *impl_;
  m.record(AudioOp::ResumeAll);
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (m.slots[ch].active) m.mixer->resume(ch);
  }
}

bool Audio::is_playing(int channel) const {
  const Impl& m = *impl_;
  // Turns false as soon as the backend is done, which may be before the completion is delivered; a
  // sound fading out still counts as playing.
  return Impl::valid(channel) && m.slots[channel].active && m.mixer->busy(channel) && !m.mixer->paused(channel);
}

bool Audio::is_paused(int channel) const {
  const Impl& m = *impl_;
  return Impl::valid(channel) && m.slots[channel].active && m.mixer->paused(channel);
}

void Audio::update() {
  Impl& m = *impl_;
  // Must come before the loop: the silent backend's busy() changes on its own in tick() alone.
  m.mixer->tick();
  for (int ch = 1; ch <= kChannels; ++ch) {
    if (m.slots[ch].active && !m.mixer->busy(ch)) m.finish(ch, !m.slots[ch].fading_out);
  }
  // Callbacks may play and stop again; what they cause waits for the next update.
  m.delivering.swap(m.pending);
  // Runs over a separate list, because a callback that calls play() or stop() may add to
  // `pending`, and growing the list being walked would invalidate the loop.
  for (auto& c : m.delivering) run_guarded(m.config.guard, "sound", [&c] { c.fn(c.channel, c.completed); });
  m.delivering.clear();
}

void Audio::keep_calls(bool on) {
  impl_->keep_calls = on;
  // Swapping with an empty vector gives the memory back, where clear_calls() keeps it for further
  // calls. With a real device nothing is logged, even when this is on.
  if (!on) std::vector<AudioCall>().swap(impl_->calls);
}

const std::vector<AudioCall>& Audio::calls() const { return impl_->calls; }

void Audio::clear_calls() { impl_->calls.clear(); }

}  // namespace engine
