#pragma once
// Reading the audio recorder's log in tests.
#include "engine/audio.hpp"

namespace testing_support {

// Was `channel` faded out over `ms` since the log was last cleared?
inline bool faded(const engine::Audio& audio, int channel, double ms = 200) {
  for (const engine::AudioCall& call : audio.calls())
    if (call.op == engine::AudioOp::FadeOut && call.channel == channel && call.ms == ms) return true;
  return false;
}

}  // namespace testing_support
