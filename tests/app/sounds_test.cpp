// The audio service `sounds` on a headless runtime, with tiny sound files made in a temporary
// resource directory, checked through the recorder's log and its modelled volumes.
#include "app/sounds.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/audio.hpp"
#include "engine/runtime.hpp"
#include "tests/support/harness.hpp"

namespace {

namespace fs = std::filesystem;
using engine::AudioCall;
using engine::AudioOp;

// Writes a quiet sine tone in the container its extension asks for: Vorbis for .ogg, 16-bit PCM
// for .caf, and WAV for anything else. A failed open ends this function but not its caller, so the
// game is still built without that file.
void write_tone(const fs::path& file, double ms) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  const std::string ext = file.extension().string();
  info.format = ext == ".ogg"   ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                : ext == ".caf" ? SF_FORMAT_CAF | SF_FORMAT_PCM_16
                                : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << file;
  // At 8000 samples a second one millisecond is 8 samples, so 200 ms gives 1600.
  std::vector<float> samples(static_cast<std::size_t>(ms * 8));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.2f * std::sin(i * 0.3f);
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}

// The start-up state a test wants. The switches are optional because an unset switch is a case of
// its own: it silences effects but lets music play.
struct Launch {
  std::string target = "play";
  std::optional<bool> music = true, sound = true;
};
// This helper and the two after it change one field and keep the defaults for the others, so a
// test names just what it varies.
Launch target(const std::string& name) {
  Launch l;
  l.target = name;
  return l;
}
Launch music(std::optional<bool> on) {
  Launch l;
  l.music = on;
  return l;
}
Launch sound(std::optional<bool> on) {
  Launch l;
  l.sound = on;
  return l;
}

// A runtime and the globals that `sounds` reads, as start-up leaves them before the service loads.
class Game {
 public:
  // The order matters. The settings and both session switches are in place before Sounds is built,
  // because its constructor already loads the click and the music with the extension chosen by the
  // target.
  explicit Game(const Launch& launch = {}) : harness(prepare(launch)), rt(&harness.rt()), app(&harness.app()) {
    harness.make_settings_and_utils();
    app->session.music = launch.music;
    app->session.sound = launch.sound;
    app->sounds = std::make_unique<app::Sounds>(*app);
  }

  app::Sounds& sounds() { return *app->sounds; }
  engine::Audio& audio() { return rt->audio(); }
  // Returns copies in call order, so a result stays valid after clear_calls(). It covers what was
  // recorded since the last clear.
  std::vector<AudioCall> calls(AudioOp op) const {
    std::vector<AudioCall> out;
    for (const auto& c : rt->audio().calls())
      if (c.op == op) out.push_back(c);
    return out;
  }
  // Reads the file the switches are saved to. A missing file gives an empty text, so a search for
  // a saved key then fails and does not crash.
  std::string saved_session() const {
    std::ifstream in(dir.path() / "docs" / "session.dat");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Members are built in this order: prepare() writes into dir while harness is being built, and
  // rt and app point into harness. Destruction runs in reverse, so the directory outlives the game
  // that uses its files.
  testing_support::TempDir dir;
  testing_support::Harness harness;
  engine::Runtime* rt;
  app::App* app;

 private:
  // Writes the sound files, then says how to build the game over them.
  testing_support::HarnessOptions prepare(const Launch& launch) {
    const fs::path res = dir.path() / "res";
    fs::create_directories(res / "sounds");
    // Each stem gets both formats, so the same folder serves .ogg and .caf targets. A sound that
    // is left out here, such as "camera", has a definition but no file.
    for (const char* stem : {"button", "bg_music", "bubble1", "light1", "hair_spray"}) {
      write_tone(res / "sounds" / (std::string(stem) + ".ogg"), 200);
      write_tone(res / "sounds" / (std::string(stem) + ".caf"), 200);
    }
    write_tone(res / "sounds" / "shower.wav", 200);
    testing_support::HarnessOptions o;
    o.target = launch.target;
    o.seed = 1;
    o.documents = dir.path() / "docs";
    o.resources = res;
    o.start = false;
    return o;
  }
};

TEST(Sounds, EffectsPlayWithTheirTableVolumeOnAFreeChannel) {
  Game g;
  // An empty volume means the one from the definition table, and a given one replaces it: "light"
  // is asked for at 0.3 and heard at 0.3.
  struct Case {
    const char* name;
    std::optional<double> volume;
    int loops;
    double heard;
    const char* file;
  } cases[] = {
      {"bubble_1", std::nullopt, 0, 0.7, "bubble1.ogg"},
      {"shower", std::nullopt, -1, 0.8, "shower.wav"},
      {"light", 0.3, 0, 0.3, "light1.ogg"},
      {"button_sound", std::nullopt, 0, 1.0, "button.ogg"},  // no definition entry: volume 1
  };
  for (const auto& c : cases) {
    g.audio().clear_calls();
    const auto channel = g.sounds().play_sound(c.name, c.volume, c.loops);
    ASSERT_TRUE(channel) << c.name;
    const auto& log = g.audio().calls();
    ASSERT_GE(log.size(), 2u);
    // The first use of an effect may record a load in front, so the two calls are counted from the
    // end of the log.
    const AudioCall& volume = log[log.size() - 2];
    const AudioCall& play = log.back();
    EXPECT_EQ(volume.op, AudioOp::Volume) << c.name << ": the volume is set before the play";
    EXPECT_EQ(volume.channel, *channel);
    EXPECT_DOUBLE_EQ(volume.volume, c.heard) << c.name;
    EXPECT_EQ(play.op, AudioOp::Play);
    EXPECT_EQ(play.channel, *channel);
    EXPECT_EQ(play.loops, c.loops);
    EXPECT_EQ(play.file.filename(), c.file);
    // The modelled level is already at the full volume without any time passing, so effects start
    // without a fade.
    EXPECT_DOUBLE_EQ(g.audio().level(*channel), c.heard);
  }
}

TEST(Sounds, UnknownOrMissingSoundsGiveNoChannel) {
  Game g;
  g.audio().clear_calls();
  EXPECT_FALSE(g.sounds().play_sound("no_such_sound"));
  EXPECT_FALSE(g.sounds().play_sound("camera"));  // defined, but its file is not among the resources
  EXPECT_TRUE(g.calls(AudioOp::Play).empty());
  // A failed load leaves no entry behind in the map of loaded sounds.
  EXPECT_FALSE(g.sounds().sounds.count("camera"));
}

TEST(Sounds, EffectsLoadOnFirstUseOnly) {
  Game g;
  EXPECT_EQ(g.sounds().sounds.size(), 2u);  // the click and the music
  g.sounds().play_sound("bubble_1");
  g.sounds().play_sound("bubble_1");
  int loads = 0;
  // The comparison adds 1 per matching load. Two plays with one load show that the second play
  // reuses the loaded sound.
  for (const auto& c : g.calls(AudioOp::Load)) loads += c.file.filename() == "bubble1.ogg";
  EXPECT_EQ(loads, 1);
}

TEST(Sounds, TheBuildChoosesTheFileExtension) {
  struct Case {
    const char* target;
    const char* bubble;
    const char* button;
    const char* music;
  } cases[] = {
      {"play", "sounds/bubble1.ogg", "button.ogg", "bg_music.ogg"},
      {"amazon", "sounds/bubble1.ogg", "button.ogg", "bg_music.ogg"},
      {"windows", "sounds/bubble1.ogg", "button.ogg", "bg_music.ogg"},
      {"itunes", "sounds/bubble1.caf", "button.caf", "bg_music.caf"},
  };
  for (const auto& c : cases) {
    Game g(target(c.target));
    const auto& defs = g.sounds().sounds_def;
    EXPECT_EQ(defs.size(), 23u);
    EXPECT_EQ(defs.at("bubble_1").file, c.bubble) << c.target;
    // The first 18 characters are the whole name without its extension, which depends on the
    // target.
    EXPECT_EQ(defs.at("whoosh").file.substr(0, 18), "sounds/whoosh_mini") << c.target;
    for (const char* fixed : {"dryer_on", "shower", "shaver"})
      EXPECT_EQ(defs.at(fixed).file, "sounds/" + std::string(fixed) + ".wav") << c.target;
    std::set<std::string> loaded;
    for (const auto& call : g.calls(AudioOp::Load)) loaded.insert(call.file.filename().string());
    // Nothing has been played yet, so these are the loads made by the constructor: the click and
    // the music, and no effects.
    EXPECT_EQ(loaded, (std::set<std::string>{c.button, c.music})) << c.target;
    ASSERT_TRUE(g.sounds().play_sound("shower")) << c.target;
    EXPECT_EQ(g.calls(AudioOp::Play).back().file.filename(), "shower.wav");
  }
  Game g;
  // These three have no file in the test folder. Their volumes are still there, because the table
  // does not depend on which files exist.
  EXPECT_DOUBLE_EQ(g.sounds().sounds_def.at("hair_burn").volume, 0.1);
  EXPECT_DOUBLE_EQ(g.sounds().sounds_def.at("hair_magic").volume, 0.4);
  EXPECT_DOUBLE_EQ(g.sounds().sounds_def.at("whoosh").volume, 0.5);
  EXPECT_DOUBLE_EQ(g.audio().master_volume(), 1);
}

TEST(Sounds, TheSoundSwitchSilencesEffectsAndTheClickAndIsSaved) {
  Game g;
  g.audio().clear_calls();
  // The toggles return the new state. The click obeys that state too, so switching off is silent
  // and switching on is heard.
  EXPECT_FALSE(g.sounds().toggleSound(false));
  EXPECT_TRUE(g.calls(AudioOp::Play).empty()) << "no click when switching sound off";
  EXPECT_NE(g.saved_session().find("\"sound\":false"), std::string::npos) << g.saved_session();
  EXPECT_FALSE(g.sounds().play_sound("bubble_1"));
  EXPECT_FALSE(g.sounds().buttonSound());
  EXPECT_TRUE(g.calls(AudioOp::Play).empty());

  EXPECT_TRUE(g.sounds().toggleSound(true));
  const auto plays = g.calls(AudioOp::Play);
  ASSERT_EQ(plays.size(), 1u) << "the click of the second call";
  EXPECT_EQ(plays[0].file.filename(), "button.ogg");
  EXPECT_EQ(g.app->session.sound, true);
  EXPECT_NE(g.saved_session().find("\"sound\":true"), std::string::npos);
}

TEST(Sounds, OnlyASoundSwitchOfExactlyTrueLetsEffectsPlay) {
  // Unset and false both refuse. The music switch differs, as an unset one lets the track play.
  for (std::optional<bool> on : {std::optional<bool>{}, std::optional<bool>{false}}) {
    Game g(sound(on));
    EXPECT_FALSE(g.sounds().play_sound("bubble_1"));
    EXPECT_FALSE(g.sounds().buttonSound());
  }
}

TEST(Sounds, TheMusicFadesInOverThreeSecondsToItsVolume) {
  Game g;
  g.audio().clear_calls();
  const auto channel = g.sounds().bgMusic("bg_music", 0.4);
  ASSERT_TRUE(channel);
  ASSERT_TRUE(g.sounds().channels);
  EXPECT_EQ(g.sounds().channels->bgMusic, channel);
  const auto plays = g.calls(AudioOp::Play);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].loops, -1);
  // For a play, ms is the fade-in time.
  EXPECT_DOUBLE_EQ(plays[0].ms, 3000);
  EXPECT_EQ(plays[0].file.filename(), "bg_music.ogg");
  // The channel has its target volume at once, while the audible level climbs from 0. Halfway, at
  // 1500 of 3000 ms, the level is 0.4 / 2 = 0.2.
  EXPECT_DOUBLE_EQ(g.audio().volume(*channel), 0.4);
  EXPECT_DOUBLE_EQ(g.audio().level(*channel), 0);
  g.rt->advance(1500);
  EXPECT_NEAR(g.audio().level(*channel), 0.2, 0.01);
  // This brings the total to 3100 ms, just past the end of the fade.
  g.rt->advance(1600);
  EXPECT_DOUBLE_EQ(g.audio().level(*channel), 0.4);
  // The file lasts 200 ms, so a track still playing after another minute must be looping.
  g.rt->advance(60'000);
  EXPECT_TRUE(g.audio().is_playing(*channel)) << "the music loops without end";
}

TEST(Sounds, ANewTrackFadesTheOldOneOutOverOneSecond) {
  Game g;
  const int first = *g.sounds().bgMusic("bg_music", 0.4);
  // The first track must finish its 3000 ms fade-in before it is replaced. It then fades from the
  // full 0.4, which makes 0.2 the level after 500 of 1000 ms.
  g.rt->advance(4000);
  g.audio().clear_calls();
  const auto second = g.sounds().bgMusic("bg_music", 0.4);
  ASSERT_TRUE(second);
  // The old track keeps its channel while it fades, so the new one needs another.
  EXPECT_NE(*second, first);
  EXPECT_EQ(g.sounds().channels->bgMusic, second);
  const auto fades = g.calls(AudioOp::FadeOut);
  ASSERT_EQ(fades.size(), 1u);
  EXPECT_EQ(fades[0].channel, first);
  EXPECT_DOUBLE_EQ(fades[0].ms, 1000);
  EXPECT_DOUBLE_EQ(g.calls(AudioOp::Play).at(0).ms, 3000);
  g.rt->advance(500);
  EXPECT_NEAR(g.audio().level(first), 0.2, 0.01);
  // At 1100 ms in total the fade is over, and the old channel has stopped without a separate stop
  // call.
  g.rt->advance(600);
  EXPECT_FALSE(g.audio().is_playing(first));
  EXPECT_TRUE(g.audio().is_playing(*second));
}

TEST(Sounds, MusicOffStartsTheTrackPausedAndTheSwitchResumesItInPlace) {
  Game g(music(false));
  // With music off the track still gets a channel and is paused there. That lets the switch resume
  // it later without starting it again.
  const auto channel = g.sounds().bgMusic("bg_music", 0.4);
  ASSERT_TRUE(channel);
  EXPECT_TRUE(g.audio().is_paused(*channel));
  const auto pauses = g.calls(AudioOp::Pause);
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0].channel, *channel);
  g.rt->advance(1000);

  g.audio().clear_calls();
  EXPECT_TRUE(g.sounds().toggleMusic(true));
  EXPECT_TRUE(g.audio().is_playing(*channel));
  EXPECT_TRUE(g.calls(AudioOp::Play).size() == 1u && g.calls(AudioOp::Play)[0].file.filename() == "button.ogg")
      << "the music is resumed, not restarted; only the click plays";
  EXPECT_EQ(g.app->session.music, true);
  EXPECT_NE(g.saved_session().find("\"music\":true"), std::string::npos);

  EXPECT_FALSE(g.sounds().toggleMusic(false));
  EXPECT_TRUE(g.audio().is_paused(*channel));
  EXPECT_NE(g.saved_session().find("\"music\":false"), std::string::npos);
}

TEST(Sounds, APausedTrackIsStoppedNotFadedWhenTheNextOneStarts) {
  Game g(music(false));
  const int first = *g.sounds().bgMusic("bg_music", 0.4);
  g.audio().clear_calls();
  const auto second = g.sounds().bgMusic("bg_music", 0.4);
  // A playing track would hold its channel for the one-second fade. A paused one is stopped at
  // once, which frees the channel before the new track looks for one.
  EXPECT_TRUE(g.calls(AudioOp::FadeOut).empty());
  ASSERT_EQ(g.calls(AudioOp::Stop).size(), 1u);
  EXPECT_EQ(g.calls(AudioOp::Stop)[0].channel, first);
  // The stopped channel is free again, so the new track takes it, paused like the old one.
  EXPECT_EQ(second, first);
  EXPECT_TRUE(g.audio().is_paused(first));
}

TEST(Sounds, ASessionWithoutAMusicSwitchStillPlaysTheMusic) {
  Game g(music(std::nullopt));
  const auto channel = g.sounds().bgMusic("bg_music", 0.4);
  ASSERT_TRUE(channel);
  EXPECT_FALSE(g.audio().is_paused(*channel));
  EXPECT_TRUE(g.calls(AudioOp::Pause).empty());
}

TEST(Sounds, WithNoFreeChannelNothingIsPlayedAndChannelZeroIsNeverTouched) {
  Game g;
  const int music = *g.sounds().bgMusic("bg_music", 0.4);
  engine::PlayOptions endless;
  endless.loops = -1;
  // play() returns 0 once no channel is free. The fillers have to loop without end, or they would
  // finish and free their channels again.
  while (g.audio().play(g.sounds().sounds.at("button_sound"), endless) != 0) {
  }
  g.audio().clear_calls();

  EXPECT_FALSE(g.sounds().play_sound("bubble_1"));
  EXPECT_FALSE(g.sounds().buttonSound());
  // The fade has only begun when the new track asks for a channel, so the old one still occupies
  // its own and the request fails.
  EXPECT_FALSE(g.sounds().bgMusic("bg_music", 0.4));  // fades the old track, finds no channel
  EXPECT_FALSE(g.sounds().channels->bgMusic) << "no channel is recorded as the music";
  // No music channel is recorded at this point, so the toggles have nothing to pause or resume,
  // and their clicks find no free channel either.
  g.sounds().toggleMusic(false);
  g.sounds().toggleMusic(true);
  g.sounds().toggleSound(false);

  EXPECT_TRUE(g.calls(AudioOp::Play).empty());
  // These operations act on a single channel. Since 0 is what a failed play returns, a call on
  // channel 0 would mean that a failed result had been used as a channel.
  const std::set<AudioOp> per_channel = {AudioOp::Play, AudioOp::Volume, AudioOp::Stop, AudioOp::FadeOut,
                                          AudioOp::Pause, AudioOp::Resume};
  for (const auto& c : g.audio().calls()) {
    if (per_channel.count(c.op)) {
      EXPECT_NE(c.channel, 0) << to_string(c.op) << " on channel 0";
    }
  }
  ASSERT_EQ(g.calls(AudioOp::FadeOut).size(), 1u);
  EXPECT_EQ(g.calls(AudioOp::FadeOut)[0].channel, music);
}

TEST(Sounds, DestroyStopsAndReleasesEverything) {
  Game g;
  g.sounds().bgMusic("bg_music", 0.4);
  const int shower = *g.sounds().play_sound("shower", std::nullopt, -1);
  g.audio().clear_calls();
  g.sounds().destroy();
  EXPECT_EQ(g.calls(AudioOp::StopAll).size(), 1u);
  // Three sounds were loaded: the click and the music by the constructor, and the shower on its
  // first play.
  EXPECT_EQ(g.calls(AudioOp::Dispose).size(), 3u);
  EXPECT_FALSE(g.audio().is_playing(shower));
  EXPECT_FALSE(g.sounds().channels);
  EXPECT_TRUE(g.sounds().sounds.empty());
  // After destroy() the service can still be called. Requests for effects, the click and music
  // come back empty and play nothing.
  EXPECT_FALSE(g.sounds().play_sound("bubble_1"));
  EXPECT_FALSE(g.sounds().buttonSound());
  EXPECT_FALSE(g.sounds().bgMusic("bg_music"));
  EXPECT_TRUE(g.calls(AudioOp::Play).empty());
}

// Scene objects play through the engine with a completion handler: it runs on a later frame of the
// runtime, also after a stop or a fade-out, never inside the call.
TEST(Sounds, CompletionsArriveOnALaterFrameAfterStopAndFadeOut) {
  Game g;
  std::vector<std::pair<int, bool>> done;
  engine::PlayOptions o;
  o.loops = -1;
  o.onComplete = [&](int channel, bool completed) { done.emplace_back(channel, completed); };
  // The id is that of the click, which the constructor has already loaded, so no further file is
  // needed.
  const engine::SoundId shaver = g.sounds().sounds.at("button_sound");
  const int stopped = g.audio().play(shaver, o);
  const int faded = g.audio().play(shaver, o);
  g.audio().stop(stopped);
  g.audio().fade_out(faded, 200);
  EXPECT_TRUE(done.empty());
  // One frame delivers the completion of the stopped channel. The other is still in its 200 ms
  // fade, so its handler has not run.
  g.rt->step();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], std::make_pair(stopped, false));
  g.rt->advance(150);
  EXPECT_EQ(done.size(), 1u);
  // The two advances add up to 210 ms, past the end of the fade. Like the stop, a finished
  // fade-out reports false, because the sound did not reach its own end.
  g.rt->advance(60);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1], std::make_pair(faded, false));

  // Without looping the 200 ms tone ends by itself: there is no completion after 190 ms, and one
  // after 210 ms that reports true.
  o.loops = 0;
  const int once = g.audio().play(shaver, o);
  g.rt->advance(190);
  EXPECT_EQ(done.size(), 2u);
  g.rt->advance(20);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[2], std::make_pair(once, true));
}

}  // namespace
