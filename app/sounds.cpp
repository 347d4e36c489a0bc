#include "app/sounds.hpp"

#include "app/globals.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/files.hpp"

namespace app {

namespace {

constexpr double kMusicFadeIn = 3000;
constexpr double kMusicFadeOut = 1000;

engine::PlayOptions looping(int loops) {
  engine::PlayOptions options;
  options.loops = loops;
  return options;
}

}  // namespace

Sounds::Sounds(App& app) : app_(app) {
  sound = app.session.sound;
  music = app.session.music;

  const std::string ext = app.utils->get_sfx_suffix();
  auto named = [&](const char* name, const std::string& stem, double volume) {
    sounds_def[name] = {"sounds/" + stem + ext, volume};
  };
  auto fixed = [&](const char* name, const char* file, double volume) {
    sounds_def[name] = {std::string("sounds/") + file, volume};
  };
  named("bubble_1", "bubble1", 0.7);
  named("bubble_2", "bubble2", 0.7);
  named("bubble_3", "bubble3", 0.7);
  fixed("dryer_on", "dryer_on.wav", 1);
  named("hair_spray", "hair_spray", 1);
  fixed("shower", "shower.wav", 0.8);
  fixed("shaver", "shaver.wav", 1);
  named("comb_1", "comb1", 1);
  named("comb_2", "comb2", 1);
  named("comb_3", "comb3", 1);
  named("towel_1", "towel1", 1);
  named("towel_2", "towel2", 1);
  named("towel_3", "towel3", 1);
  named("cut_1", "cut1", 1);
  named("cut_2", "cut2", 1);
  named("cut_3", "cut3", 1);
  named("hair_burn", "hair_burn", 0.1);
  named("hair_magic", "hair_magic", 0.4);
  named("light", "light1", 1);
  named("put_on", "put_on", 1);
  named("whoosh", "whoosh_mini", 0.5);
  named("camera", "camera", 1);
  named("success", "success1", 1);

  // The click and the music have no definition entry.
  load_file("button_sound", "sounds/button" + ext);
  load_file("bg_music", "sounds/bg_music" + ext);
  app.rt.audio().set_master_volume(1);
}

Sounds::~Sounds() { destroy(); }

void Sounds::load_sound(const std::string& name) {
  if (destroyed_ || sounds.count(name)) return;
  auto def = sounds_def.find(name);
  if (def != sounds_def.end()) load_file(name, def->second.file);
}

void Sounds::load_file(const std::string& name, const std::string& file) {
  if (auto path = app_.rt.files().path(file, engine::Dir::Resource)) {
    if (engine::SoundId id = app_.rt.audio().load(*path)) sounds[name] = id;
  }
}

std::optional<int> Sounds::play_on_free_channel(engine::SoundId id, double volume, engine::PlayOptions options) {
  engine::Audio& audio = app_.rt.audio();
  const int channel = audio.find_free_channel();
  if (channel == 0) return std::nullopt;
  audio.set_volume(channel, volume);
  options.channel = channel;
  if (audio.play(id, options) == 0) return std::nullopt;
  return channel;
}


std::optional<int> Sounds::play_sound(const std::string& name, std::optional<double> volume, int loops) {
  if (destroyed_ || sound != true) return std::nullopt;
  load_sound(name);
  auto it = sounds.find(name);
  if (it == sounds.end()) return std::nullopt;
  auto def = sounds_def.find(name);
  const double v = volume ? *volume : def != sounds_def.end() ? def->second.volume : 1.0;
  return play_on_free_channel(it->second, v, looping(loops));
}

std::optional<int> Sounds::buttonSound(double volume) {
  if (destroyed_ || sound != true) return std::nullopt;
  auto it = sounds.find("button_sound");
  if (it == sounds.end()) return std::nullopt;
  return play_on_free_channel(it->second, volume, {});
}

std::optional<int> Sounds::bgMusic(const std::string& name, double volume) {
  if (destroyed_) return std::nullopt;
  engine::Audio& audio = app_.rt.audio();
  if (channels->bgMusic) {
    const int old = *channels->bgMusic;
    if (audio.is_playing(old)) {
      audio.fade_out(old, kMusicFadeOut);
    } else {
      audio.stop(old);
    }
    channels->bgMusic.reset();
  }
  auto it = sounds.find(name);
  if (it == sounds.end()) return std::nullopt;
  engine::PlayOptions options = looping(-1);
  options.fadein_ms = kMusicFadeIn;
  const std::optional<int> channel = play_on_free_channel(it->second, volume, std::move(options));
  if (!channel) return std::nullopt;
  channels->bgMusic = channel;
  if (music == false) audio.pause(*channel);
  return channel;
}

bool Sounds::toggleSound(bool state) {
  sound = state;
  buttonSound();
  app_.session.sound = state;
  app_.utils->saveSession();
  return state;
}

bool Sounds::toggleMusic(bool state) {
  engine::Audio& audio = app_.rt.audio();
  const std::optional<int> channel = channels ? channels->bgMusic : std::nullopt;
  if (state) {
    if (channel) audio.resume(*channel);
  } else {
    if (channel) audio.pause(*channel);
  }
  music = state;
  buttonSound();
  app_.session.music = state;
  app_.utils->saveSession();
  return state;
}

void Sounds::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  channels.reset();
  engine::Audio& audio = app_.rt.audio();
  audio.stop_all();
  for (auto& [name, id] : sounds) audio.dispose(id);
  sounds.clear();
}

}  // namespace app
