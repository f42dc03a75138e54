// A decoded sound held in memory, interleaved 16-bit samples and their
// format, and the rule of which formats the program plays. It says nothing
// of where the samples came from or of the library that plays them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvesta {

struct PcmSound {
  int rate = 44100;  // frames per second
  int channels = 1;
  std::vector<std::int16_t> samples;  // interleaved, channels per frame

  std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
  std::chrono::nanoseconds Length() const {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(Frames()) * 1'000'000'000 / rate);
  }
};

// The highest rate and channel count that the program plays. They are
// PulseAudio's own limits, so that a file the server would refuse is
// refused as it is read; the PulseAudio output checks at compile time that
// they still fit.
inline constexpr int kMaxPlayableRate = 384'000;
inline constexpr int kMaxPlayableChannels = 32;

// Whether a sound of this rate and channel count is one the program plays.
constexpr bool Playable(int rate, int channels) {
  return rate > 0 && rate <= kMaxPlayableRate && channels > 0 && channels <= kMaxPlayableChannels;
}

}  // namespace morvesta
