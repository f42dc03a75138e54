// Records what a test server's sink really plays, through parecord on the
// sink's monitor, and splits the recording into bursts of sound.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound/pcm_sound.h"

namespace morvesta::testing {

class SinkRecorder {
 public:
  // Records `sink`'s monitor until Stop; `ok()` once samples are arriving.
  explicit SinkRecorder(const std::string& sink);
  SinkRecorder(const SinkRecorder&) = delete;
  SinkRecorder& operator=(const SinkRecorder&) = delete;
  ~SinkRecorder();

  bool ok() const { return pid_ > 0; }
  // Stops the recording and returns it, one value a frame: the larger
  // magnitude of the two channels.
  std::vector<std::int16_t> Stop();

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

// A stretch of sound in a recording: frames first..last, none of its
// silences longer than the gap it was split with.
struct Burst {
  std::size_t first = 0, last = 0;
  int peak = 0;
  std::size_t Frames() const { return last - first + 1; }
};

// Splits at every run of more than `gap` silent (zero) frames.
std::vector<Burst> FindBursts(const std::vector<std::int16_t>& frames, std::size_t gap);

// A sound's frames as FindBursts takes them (the larger magnitude of its
// channels), and the longest silence inside it.
std::vector<std::int16_t> Magnitudes(const PcmSound& sound);
std::size_t LongestInnerSilence(const std::vector<std::int16_t>& frames);

}  // namespace morvesta::testing
