// Records what a test server's sink really plays, through its monitor, and
// splits the recording into bursts of sound. It also tells how much of the
// time it ran the recording lacks: a recorder that drops sound would
// otherwise pass for a program whose sound is cut.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/pcm_sound.h"
#include "tests/sound/private_server.h"

namespace morvesta::testing {

class SinkRecorder {
 public:
  using Clock = std::chrono::steady_clock;
  using Milliseconds = std::chrono::duration<double, std::milli>;

  // A recording that lacks more than this of the time it ran has either
  // dropped sound, and a recorder that drops any drops at least one of the
  // server's periods, 21 ms on PipeWire; or its sink fell behind the clock,
  // as a test server's sink can on a busy machine (12 ms has been seen
  // beside a parallel build), which drops nothing. Sound that only came late
  // is not counted (see Stop); what is left stays under 2 ms on PulseAudio
  // and 8 ms on PipeWire, whose recorder hands on its sound in blocks of
  // another length than the graph's period. A test asks only when what it
  // heard is wrong, to tell whose fault that is.
  static constexpr Milliseconds kMostLost{10};

  // Records the monitor of `server`'s sink until Stop; `ok()` once samples
  // are arriving.
  explicit SinkRecorder(const PrivateServer& server);
  SinkRecorder(const SinkRecorder&) = delete;
  SinkRecorder& operator=(const SinkRecorder&) = delete;
  ~SinkRecorder();

  bool ok() const { return ok_; }
  // Stops the recording once what the sink played up to this call has come
  // through, and returns it, one value a frame: the larger magnitude of the
  // two channels.
  std::vector<std::int16_t> Stop();
  // How much of the time from its first samples to Stop the recording
  // lacks; known once stopped.
  Milliseconds Lost() const { return lost_; }
  // The time it ran, from its first samples until it was stopped.
  Milliseconds RanFor() const { return ranFor_; }

 private:
  // Another read from the recorder: when it came, and the frames that had
  // come by then.
  struct Read {
    Clock::time_point at;
    std::size_t frames;
  };

  void ReadAll(int fd);
  void End();

  pid_t pid_ = -1;
  bool ok_ = false;
  Milliseconds lost_{0}, ranFor_{0};
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable came_;
  // Guarded by mutex_, filled by reader_.
  std::vector<char> bytes_;
  std::vector<Read> reads_;
  bool ended_ = false;
};

// Whether a stopped recording holds the whole time it ran; if not, says
// "the recording lost N ms", which no count of bursts would tell apart from
// a fault of the program's.
::testing::AssertionResult KeptTime(const SinkRecorder& recorder);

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
