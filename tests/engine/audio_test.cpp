// The audio service: the recorder on a clock the test moves, and the device on SDL's dummy driver.
#include "engine/audio.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Audio;
using engine::AudioCall;
using engine::AudioOp;
using engine::PlayOptions;
using engine::SoundId;

class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string rather than a
    // literal.
    std::string tmpl = (fs::temp_directory_path() / "audio_test_XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~ScratchDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A mono tone of `ms` milliseconds at 8 kHz in the given libsndfile format.
fs::path write_tone(const fs::path& file, double ms, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = format;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error(sf_strerror(nullptr));
  // 8 kHz is 8 samples per millisecond: 100 ms gives 800 samples, 375 ms gives 3000.
  std::vector<float> samples(static_cast<std::size_t>(std::lround(ms * 8)));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(i * 0.2f);
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
  return file;
}

struct Done {
  int channel;
  bool completed;
  double at;
};

// Fixture for an Audio that follows a fake clock. Time stands still until a test calls frame() or
// run(), or sets now itself, so end times and levels can be checked exactly; completions land in
// done with the time of the update that delivered them.
class Recorder : public ::testing::Test {
 protected:
  Recorder() {
    engine::AudioConfig config;
    // Captures this and reads now on each call, so moving the member moves the service's time
    // without telling it.
    config.clock = [this] { return now; };
    audio = std::make_unique<Audio>(config);
    // The log is off until asked for, and several tests read it.
    audio->keep_calls(true);
    tone100 = audio->load(write_tone(dir.path() / "t100.wav", 100));
    tone250 = audio->load(write_tone(dir.path() / "t250.wav", 250));
  }
  // One frame: the clock moves, then the runtime's once-a-frame update.
  void frame(double ms = 1000.0 / 60) {
    now += ms;
    audio->update();
  }
  // Steps in 60 Hz frames and shortens the last one to land on the end: run(40) is two full frames
  // and one of about 6.7 ms. The 1e-9 keeps rounding in the sum from adding one more, nearly empty
  // frame.
  void run(double ms) {
    const double end = now + ms;
    while (now + 1e-9 < end) frame(std::min(1000.0 / 60, end - now));
  }
  // Channel 0 lets play() pick a free channel. loops counts the passes after the first, so 2 plays
  // three times, and -1 repeats until stopped.
  PlayOptions recorded(int channel = 0, int loops = 0, double fadein = 0) {
    PlayOptions o;
    o.channel = channel;
    o.loops = loops;
    o.fadein_ms = fadein;
    o.onComplete = [this](int ch, bool completed) { done.push_back({ch, completed, now}); };
    return o;
  }
  std::vector<AudioCall> calls_on(int channel) const {
    std::vector<AudioCall> out;
    for (const auto& c : audio->calls())
      if (c.channel == channel) out.push_back(c);
    return out;
  }

  // dir and now are declared before audio and so are destroyed after it; the clock stays readable
  // for the whole life of the service.
  ScratchDir dir;
  double now = 0;
  std::unique_ptr<Audio> audio;
  SoundId tone100 = 0, tone250 = 0;
  std::vector<Done> done;
};

TEST_F(Recorder, ReadsTheRealLengthOfWavOggAndCaf) {
  struct Case {
    const char* name;
    int format;
  } cases[] = {
      {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"a.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
  };
  for (const auto& c : cases) {
    const SoundId id = audio->load(write_tone(dir.path() / c.name, 375, c.format));
    ASSERT_NE(id, 0u) << c.name;
    EXPECT_NEAR(audio->length_ms(id), 375, 0.5) << c.name;
  }
  // The config leaves device unset, so the service runs as the recorder, yet it still reads real
  // lengths from the files.
  EXPECT_TRUE(audio->recording());
}

TEST_F(Recorder, MissingOrBrokenFilesDoNotLoad) {
  std::ofstream(dir.path() / "broken.ogg") << "not a sound";
  EXPECT_EQ(audio->load(dir.path() / "broken.ogg"), 0u);
  // Real sounds cut short, as a full disk or a killed copy leaves them.
  for (const auto& [name, format] : {std::pair{"whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                     std::pair{"whole.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16}}) {
    // write_tone has closed the file by the time it returns its path, so the whole sound is read
    // back here.
    std::ifstream whole(write_tone(dir.path() / name, 375, format), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(whole), {});
    for (const std::size_t cut : {std::size_t{28}, std::size_t{60}, std::size_t{200}}) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(cut));
      const fs::path file = dir.path() / ("cut" + std::to_string(cut) + "_" + name);
      std::ofstream(file, std::ios::binary) << bytes.substr(0, cut);
      EXPECT_EQ(audio->load(file), 0u);
    }
  }
  EXPECT_EQ(audio->load(dir.path() / "missing.wav"), 0u);
  // 0 is what a failed load returns; playing it takes no channel and answers 0 as well, so a
  // caller need not check the id first.
  EXPECT_EQ(audio->play(0, recorded()), 0);
  EXPECT_EQ(audio->length_ms(12345), 0);
}

TEST_F(Recorder, ASoundEndsAfterItsLengthTimesItsPasses) {
  struct Case {
    int loops;
    double ends_at;
  } cases[] = {{0, 250}, {2, 750}};
  for (const auto& c : cases) {
    // Both cases share done and the clock, so the list is emptied and times are measured from
    // start. The second case gets channel 1 again because the first has ended.
    done.clear();
    const double start = now;
    const int ch = audio->play(tone250, recorded(0, c.loops));
    ASSERT_EQ(ch, 1);
    run(c.ends_at - 20);
    EXPECT_TRUE(audio->is_playing(ch));
    EXPECT_TRUE(done.empty());
    run(40);
    ASSERT_EQ(done.size(), 1u) << "loops " << c.loops;
    EXPECT_EQ(done[0].channel, ch);
    EXPECT_TRUE(done[0].completed);
    EXPECT_GE(done[0].at - start, c.ends_at);
    // An end is noticed only by an update, so it can come up to one 16.7 ms frame late. For 250
    // ms, run(230) ends short of it, the next frames fall at 246.7 and 263.3, and the completion
    // carries the latter.
    EXPECT_LT(done[0].at - start, c.ends_at + 17);
    EXPECT_FALSE(audio->is_playing(ch));
  }
}

TEST_F(Recorder, EndlessLoopsRunUntilStopped) {
  const int ch = audio->play(tone100, recorded(0, -1));
  // One minute is 600 passes of the 100 ms tone.
  run(60'000);
  EXPECT_TRUE(audio->is_playing(ch));
  EXPECT_TRUE(done.empty());
}

TEST_F(Recorder, StopFreesTheChannelAndTheCompletionComesOnTheNextUpdate) {
  const int ch = audio->play(tone250, recorded());
  frame();
  audio->stop(ch);
  EXPECT_TRUE(done.empty()) << "never inside the call";
  EXPECT_FALSE(audio->is_playing(ch));
  // The channel is free as soon as stop() returns, although its completion is still waiting for
  // update().
  EXPECT_EQ(audio->find_free_channel(), ch);
  frame();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].channel, ch);
  EXPECT_FALSE(done[0].completed);
  // Goes well past the 250 ms where the tone would have ended by itself; a stopped sound must not
  // complete a second time there.
  run(500);
  EXPECT_EQ(done.size(), 1u) << "one completion only";
}

TEST_F(Recorder, FadeOutRampsToSilenceThenCompletesAndRestoresTheVolume) {
  audio->set_volume(1, 0.8);
  const int ch = audio->play(tone100, recorded(1, -1));
  run(100);
  EXPECT_DOUBLE_EQ(audio->level(ch), 0.8);
  // The fade runs from 100 to 1100 ms. At 600 it is halfway, so 0.8 has become 0.4; at 1080 it is
  // still going, and the frames up to 1120 take it past the end.
  audio->fade_out(ch, 1000);
  run(500);
  EXPECT_NEAR(audio->level(ch), 0.4, 1e-9);
  EXPECT_TRUE(audio->is_playing(ch));
  run(480);
  EXPECT_TRUE(done.empty());
  run(40);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].completed);
  EXPECT_GE(done[0].at, 1100);
  EXPECT_FALSE(audio->is_playing(ch));
  // volume() is the channel's own setting and level() is that setting with the fade applied, so
  // the next sound on this channel starts at 0.8 and not at silence.
  EXPECT_DOUBLE_EQ(audio->volume(ch), 0.8);
}

TEST_F(Recorder, FadeInRampsFromSilenceToTheChannelVolume) {
  audio->set_volume(3, 0.4);
  const int ch = audio->play(tone100, recorded(3, -1, 3000));
  EXPECT_DOUBLE_EQ(audio->level(ch), 0);
  // 1500 of 3000 ms gives half of 0.4. The next run goes to 4500 ms, where the level has to stay
  // at the channel volume and not climb on.
  run(1500);
  EXPECT_NEAR(audio->level(ch), 0.2, 1e-9);
  run(3000);
  EXPECT_DOUBLE_EQ(audio->level(ch), 0.4);
}

TEST_F(Recorder, APausedChannelHoldsItsPlaceAndKeepsItsChannel) {
  const int ch = audio->play(tone250, recorded());
  run(100);
  audio->pause(ch);
  EXPECT_TRUE(audio->is_paused(ch));
  EXPECT_FALSE(audio->is_playing(ch));
  // A paused channel is neither playing nor free, so is_playing() being false does not mean the
  // channel can be reused.
  EXPECT_NE(audio->find_free_channel(), ch);
  run(5000);
  EXPECT_TRUE(done.empty());
  // 100 of the 250 ms were played before the pause, leaving 150. After 130 more the tone still has
  // 20 to go, and run(40) passes its end; the 5000 ms spent paused do not count.
  audio->resume(ch);
  EXPECT_TRUE(audio->is_playing(ch));
  run(130);
  EXPECT_TRUE(done.empty());
  run(40);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].completed);
}

TEST_F(Recorder, PauseAllAndResumeAllReachEveryChannel) {
  const int a = audio->play(tone250, recorded(0, -1));
  const int b = audio->play(tone250, recorded(0, -1));
  audio->pause_all();
  EXPECT_TRUE(audio->is_paused(a));
  EXPECT_TRUE(audio->is_paused(b));
  audio->resume_all();
  EXPECT_TRUE(audio->is_playing(a));
  EXPECT_TRUE(audio->is_playing(b));
  audio->stop_all();
  frame();
  EXPECT_EQ(done.size(), 2u);
}

TEST_F(Recorder, ThirtyTwoChannelsThenNoneIsFree) {
  // Automatic choice takes the lowest free channel, so the i-th play lands on channel i. The
  // endless loops keep all of them busy.
  for (int i = 1; i <= Audio::kChannels; ++i) ASSERT_EQ(audio->play(tone100, recorded(0, -1)), i);
  EXPECT_EQ(audio->find_free_channel(), 0);
  EXPECT_EQ(audio->play(tone100, recorded()), 0);
  // A play refused for want of a channel is still logged, with channel 0.
  EXPECT_EQ(audio->calls().back().op, AudioOp::Play);
  EXPECT_EQ(audio->calls().back().channel, 0);
  audio->stop(17);
  EXPECT_EQ(audio->find_free_channel(), 17);
}

TEST_F(Recorder, ChannelZeroAndOutOfRangeChannelsTouchNothingButAreLogged) {
  audio->set_volume(1, 0.5);
  const int ch = audio->play(tone250, recorded(1, -1));
  audio->clear_calls();
  for (int bad : {0, -1, 33}) {
    audio->set_volume(bad, 0.1);
    audio->stop(bad);
    audio->fade_out(bad, 100);
    audio->pause(bad);
    audio->resume(bad);
    EXPECT_FALSE(audio->is_playing(bad));
    EXPECT_EQ(audio->volume(bad), 0);
  }
  run(300);
  EXPECT_TRUE(audio->is_playing(ch));
  EXPECT_DOUBLE_EQ(audio->level(ch), 0.5);
  EXPECT_TRUE(done.empty());
  const std::vector<std::string> ops = {"volume", "stop", "fade_out", "pause", "resume"};
  std::vector<std::string> seen;
  // calls_on(0) has to match just the round made with 0. If -1 or 33 were logged as channel 0, the
  // list would be longer than these five; the queries is_playing() and volume() add no entries.
  for (const auto& c : calls_on(0)) seen.push_back(to_string(c.op));
  EXPECT_EQ(seen, ops);
}

TEST_F(Recorder, PlayingOverABusyChannelReplacesItsSound) {
  const int ch = audio->play(tone250, recorded(5, -1));
  // Naming a busy channel takes it over, unlike channel 0, which looks for a free one. The old
  // sound is reported as not completed on the next update, and the new one runs its own 100 ms.
  audio->play(tone100, recorded(5));
  frame();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].channel, 5);
  EXPECT_FALSE(done[0].completed);
  run(100);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_TRUE(done[1].completed);
  EXPECT_EQ(ch, 5);
}

TEST_F(Recorder, WhatACompletionCausesWaitsForTheNextUpdate) {
  int second = 0;
  PlayOptions o = recorded();
  // Replaces the callback from recorded(). It starts and stops another sound while update() is
  // delivering, which queues a new completion in the middle of the delivery.
  o.onComplete = [&](int, bool) {
    done.push_back({0, true, now});
    second = audio->play(tone250, recorded());
    audio->stop(second);
  };
  audio->play(tone100, o);
  while (done.empty() && now < 1000) frame();
  // Still one entry after the update that ran the callback: the stop made inside it is reported
  // one frame later. The limit of 1000 ms in the loop makes a missing completion fail here and not
  // hang.
  ASSERT_EQ(done.size(), 1u);
  frame();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[1].channel, second);
}

TEST_F(Recorder, DisposeStopsTheChannelsPlayingTheSound) {
  const int a = audio->play(tone250, recorded(0, -1));
  const int b = audio->play(tone100, recorded(0, -1));
  audio->dispose(tone250);
  EXPECT_FALSE(audio->is_playing(a));
  EXPECT_TRUE(audio->is_playing(b));
  // After dispose the id is dead and play() refuses it, while the completion of the stopped
  // channel still arrives.
  EXPECT_EQ(audio->play(tone250, recorded()), 0);
  frame();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].channel, a);
}

TEST_F(Recorder, TheLogKeepsEachCallWithItsArguments) {
  audio->clear_calls();
  audio->set_volume(2, 0.4);
  // Sets the clock without an update, to show that each entry is stamped with the time of its
  // call.
  now = 40;
  audio->play(tone100, recorded(2, -1, 3000));
  audio->fade_out(2, 1000);
  audio->set_master_volume(0.0001);
  const auto& calls = audio->calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].op, AudioOp::Volume);
  EXPECT_DOUBLE_EQ(calls[0].volume, 0.4);
  EXPECT_EQ(calls[1].op, AudioOp::Play);
  EXPECT_EQ(calls[1].channel, 2);
  EXPECT_EQ(calls[1].loops, -1);
  EXPECT_DOUBLE_EQ(calls[1].ms, 3000);
  EXPECT_EQ(calls[1].file.filename(), "t100.wav");
  EXPECT_DOUBLE_EQ(calls[1].time_ms, 40);
  EXPECT_EQ(calls[2].op, AudioOp::FadeOut);
  EXPECT_DOUBLE_EQ(calls[2].ms, 1000);
  EXPECT_EQ(calls[3].op, AudioOp::MasterVolume);
  // A very small master volume must come back as given, not rounded to zero.
  EXPECT_DOUBLE_EQ(audio->master_volume(), 0.0001);
}

TEST_F(Recorder, TheLogIsKeptOnlyWhileSwitchedOn) {
  engine::AudioConfig config;
  config.clock = [this] { return now; };
  Audio quiet(config);  // as the game makes it: a long session keeps nothing
  const SoundId tone = quiet.load(dir.path() / "t100.wav");
  for (int i = 0; i < 100; ++i) quiet.stop(quiet.play(tone));
  EXPECT_TRUE(quiet.calls().empty());
  quiet.keep_calls(true);
  quiet.play(tone);
  ASSERT_EQ(quiet.calls().size(), 1u);
  EXPECT_EQ(quiet.calls()[0].op, AudioOp::Play);
  // Switching off also drops the Play entry kept above, not just the calls that follow.
  quiet.keep_calls(false);
  quiet.stop_all();
  EXPECT_TRUE(quiet.calls().empty());
}

TEST_F(Recorder, CallbackErrorsGoThroughTheGuard) {
  std::vector<std::string> guarded;
  engine::AudioConfig config;
  config.clock = [this] { return now; };
  config.guard = [&](const char* where, const std::function<void()>& fn) {
    // Noted before fn runs, so the expected order is the guard's name for the callback, then the
    // caught error. The guard swallows the exception, and update() returns normally.
    guarded.push_back(where);
    try {
      fn();
    } catch (const std::exception&) {
      guarded.push_back("caught");
    }
  };
  Audio guarded_audio(config);
  PlayOptions o;
  o.onComplete = [](int, bool) { throw std::runtime_error("boom"); };
  guarded_audio.stop(guarded_audio.play(guarded_audio.load(dir.path() / "t100.wav"), o));
  guarded_audio.update();
  EXPECT_EQ(guarded, (std::vector<std::string>{"sound", "caught"}));
}

// The sound device on SDL's dummy driver: nothing is heard and timing is real, so only what is
// decided inside the calls is checked.
class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied because a later setenv may invalidate the pointer from getenv. had_ tells an unset
    // variable from an empty one, so TearDown can restore either state.
    saved_ = old ? old : "";
    had_ = old != nullptr;
  }
  void TearDown() override {
    if (had_) {
      setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
  }
  std::string saved_;
  bool had_ = false;
  ScratchDir dir;
};

TEST_F(Device, PlaysWavOggAndCafAndReportsAStopOnTheNextUpdate) {
  // Must come before Audio is built, since SDL picks its driver when audio is initialised.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::AudioConfig config;
  config.device = true;
  Audio audio(config);
  audio.keep_calls(true);
  ASSERT_FALSE(audio.recording());
  const SoundId wav = audio.load(write_tone(dir.path() / "a.wav", 500));
  const SoundId caf = audio.load(write_tone(dir.path() / "a.caf", 500, SF_FORMAT_CAF | SF_FORMAT_PCM_16));
  const SoundId ogg = audio.load(write_tone(dir.path() / "a.ogg", 500, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
  ASSERT_NE(wav, 0u);
  ASSERT_NE(caf, 0u);
  ASSERT_NE(ogg, 0u);
  EXPECT_NEAR(audio.length_ms(ogg), 500, 1);
  EXPECT_NEAR(audio.length_ms(caf), 500, 1);
  // Loading adds nothing to the log, even while it is kept.
  EXPECT_TRUE(audio.calls().empty());

  std::vector<Done> done;
  PlayOptions o;
  // Real time passes here, so endless loops keep a slow run from ending the sounds naturally
  // before stop() is called; completed is then surely false.
  o.loops = -1;
  o.onComplete = [&](int ch, bool completed) { done.push_back({ch, completed, 0}); };
  audio.set_volume(1, 0.5);
  ASSERT_EQ(audio.play(wav, o), 1);
  ASSERT_EQ(audio.play(caf, o), 2);
  EXPECT_DOUBLE_EQ(audio.volume(1), 0.5);
  audio.pause(2);
  EXPECT_TRUE(audio.is_paused(2));
  // Channel 2 is paused but still taken, so 3 is the first free one.
  EXPECT_EQ(audio.find_free_channel(), 3);
  audio.stop(1);
  audio.stop(2);
  EXPECT_TRUE(done.empty());
  audio.update();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_FALSE(done[0].completed);
  EXPECT_FALSE(done[1].completed);
}

TEST_F(Device, WithoutASoundDeviceTheGamePlaysSilentlyOnTheRecorder) {
  // SDL cannot open a driver it does not know. The service then has to fall back to the recorder
  // and say so in one log line, instead of failing.
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  std::vector<std::string> lines;
  engine::AudioConfig config;
  config.device = true;
  config.log = [&](const std::string& line) { lines.push_back(line); };
  Audio audio(config);
  EXPECT_TRUE(audio.recording());
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(lines[0].rfind("AUDIO: no sound device", 0), 0u);
}

}  // namespace
