// A decoded sound held in memory: interleaved 16-bit samples and their
// format. Says nothing of where the samples came from or how they play.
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

}  // namespace morvesta
