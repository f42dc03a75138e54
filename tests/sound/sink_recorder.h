// Records what a test server's sink really plays, through its monitor, and
// splits the recording into bursts of sound. It also tells how much of the
// time it ran the recording lacks: a recorder that drops sound would
// otherwise pass for a program whose sound is cut; and, for the benchmarks,
// when a device on the sink would have played a sound.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/sound/pcm_sound.h"
#include "tests/sound/private_server.h"

namespace morvesta::testing {

class SinkRecorder {
 public:
  using Clock = std::chrono::steady_clock;
  using Milliseconds = std::chrono::duration<double, std::milli>;

  // When the recorder is taken to have started: once samples arrive, or
  // as soon as it runs, so that it hears what a sink that has not mixed
  // anything for a while (a deep one) plays from that moment on.
  enum class Start { kOnceSounding, kAtOnce };
  // What the tests' recordings are taken at; a benchmark that times the
  // sink records at its graph's own rate instead, so that nothing is
  // resampled on the way.
  static constexpr int kRate = 44100;
  // Records the monitor of `server`'s sink until Stop; `ok()` once started.
  explicit SinkRecorder(const PrivateServer& server, Start start = Start::kOnceSounding,
                        int rate = kRate);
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

  // While it records: when a device on the sink would have played the
  // first frame louder than `floor` that played within [from, to), both by
  // this process's clock, once the recording holds all of it; nothing if
  // none did. At each cycle the sink takes in a period's frames, which a
  // device then plays out over the period, and the recorder hands them on
  // at once: so a frame plays no earlier than the time of any read that
  // brings it or follows, less the frames after it in that read, plus a
  // period. The nearest reads say it best; one that waited only seems
  // later, and a stretch that the recorder dropped elsewhere moves nothing.
  std::optional<Clock::time_point> FirstSound(Clock::time_point from, Clock::time_point to,
                                              int floor);

 private:
  // Another read from the recorder: when it came, and the frames that had
  // come by then.
  struct Read {
    Clock::time_point at;
    std::size_t frames;
  };

  void ReadAll(int fd);
  void End();
  // Called with mutex_ held.
  Clock::time_point PlayedAt(std::size_t frame) const;
  std::size_t Period(std::size_t at) const;

  int rate_;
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

// Whether a stopped recording lost less of the time it ran than `missing`,
// the sound that a test found lacking in it; if not, says "the recording
// lost N ms", since then the recorder may have dropped what is missing and
// no count of bursts would tell that apart from a fault of the program's.
// A recording that lost less cannot have lost that sound: the program did.
::testing::AssertionResult KeptTime(const SinkRecorder& recorder,
                                    SinkRecorder::Milliseconds missing);

// A stretch of sound in a recording: frames first..last, none of its
// silences longer than the gap it was split with, but for `holes` holes of
// `holeFrames` in all (see JoinHoles).
struct Burst {
  std::size_t first = 0, last = 0;
  int peak = 0;
  int holes = 0;
  std::size_t holeFrames = 0;
  std::size_t Frames() const { return last - first + 1; }
  // What of it sounds: its frames but for its holes.
  std::size_t Sounding() const { return Frames() - holeFrames; }
};

// Splits at every run of more than `gap` silent (zero) frames.
std::vector<Burst> FindBursts(const std::vector<std::int16_t>& frames, std::size_t gap);

// A PipeWire graph that misses a cycle, as a test server without real-time
// scheduling does now and then at a short period, plays that period as
// silence in the middle of whatever sounds, and the rest of it a period
// later: a hole that is no fault of the program's. Joins a burst that
// sounds shorter than `sound` frames with those that follow it after no
// more than `hole` silent frames, as long as together they sound no longer
// than `sound` and `slack`.
std::vector<Burst> JoinHoles(const std::vector<Burst>& bursts, std::size_t sound, std::size_t hole,
                             std::size_t slack);

// The bursts in which a recording holds `sound`, each played once: split
// at silences longer than any inside the sound, stray ringing left out, and
// holes of up to 25 ms joined (a period of 1024 frames at 48 kHz, the
// longest that a test server's graph runs at while the toss plays).
std::vector<Burst> SoundsIn(const std::vector<std::int16_t>& recording, const PcmSound& sound);

// How much of the start of `sound` the recording lacks where `burst` holds
// it: the sound is lined up with the burst by its body, past its first
// milliseconds, where the samples differ least (PipeWire resamples them,
// which moves them a little), and the time from where the sound's start
// would lie to where the burst first sounds as loud is what was lost. A
// few frames early, as PipeWire's resampler rings ahead of a sound, is no
// loss.
SinkRecorder::Milliseconds LostAtStart(const std::vector<std::int16_t>& recording,
                                       const Burst& burst, const PcmSound& sound);

// A sound's frames as FindBursts takes them (the larger magnitude of its
// channels), and the longest silence inside it.
std::vector<std::int16_t> Magnitudes(const PcmSound& sound);
std::size_t LongestInnerSilence(const std::vector<std::int16_t>& frames);

}  // namespace morvesta::testing
