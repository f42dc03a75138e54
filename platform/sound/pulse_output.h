// Plays one decoded sound to its end through the desktop's sound server
// (PulseAudio, or PipeWire's PulseAudio server), with libpulse's
// asynchronous API on a mainloop polled here, so that every wait has a
// deadline and keepAlive runs throughout. It connects at its first use and
// keeps the connection. Each sound gets a stream of its own, which stays,
// drained and silent, until the next sound's stream holds the sink: a sink
// that lost its last stream may fall back to long blocks, and a new stream
// would then wait for the next one before it is heard. Rest closes it, so
// that the device may sleep between runs.
#pragma once

#include <cstdint>
#include <set>

#include "platform/sound/keep_alive.h"
#include "platform/sound/pcm_sound.h"

struct pa_context;
struct pa_mainloop;
struct pa_stream;

namespace morvesta {

class PulseOutput {
 public:
  enum class Result {
    kPlayed,    // heard to its end, or its length has passed on a sink too
                // deep to be heard in time
    kRejected,  // the server answers but will not take this format
    kNoServer,  // no server answers, or it went away
    kLate       // the server answers but did not start or finish in time
  };

  // How long a server that could not be reached is left alone before it is
  // tried again, so that a desktop without one is not asked at every toss.
  static constexpr std::chrono::milliseconds kRetryAfter{1000};
  // The buffer each stream asks for. Short, because on PipeWire the graph's
  // latency follows it and a drain waits that long; long enough that a slow
  // keepAlive does not leave the server without samples.
  static constexpr std::chrono::milliseconds kStreamBuffer{20};
  // A sink that still holds more than this after the stream asked for a
  // short buffer plays nothing in time to be heard with its toss (the dummy
  // output of a machine without a sound card holds two seconds); there the
  // sound's length on the stream's own clock stands for hearing it.
  static constexpr std::chrono::milliseconds kHeardInTime{500};

  PulseOutput() = default;
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;
  ~PulseOutput();

  // Plays `sound` through the last sound's stream, if that one is still
  // open and of the same format, or else through a new one. The stream
  // must be playing by `setupBy` and drained by `doneBy`; past either the
  // connection is dropped, since the server is taken to hang, and the next
  // call connects anew.
  Result Play(const PcmSound& sound, SoundClock::time_point setupBy, SoundClock::time_point doneBy,
              KeepAliveTicker& ticker);

  // No sound follows soon: closes the last sound's stream at once.
  void Rest();

 private:
  bool EnsureConnected(SoundClock::time_point deadline, KeepAliveTicker& ticker);
  // One round of the mainloop, waiting no later than the deadline, the
  // next keepAlive or `wakeBy`; false once the deadline has passed or the
  // loop failed.
  bool Pump(SoundClock::time_point deadline, KeepAliveTicker& ticker,
            SoundClock::time_point wakeBy = SoundClock::time_point::max());
  // Hands the server whatever is queued for it, without waiting.
  void Flush();
  bool ContextReady() const;
  void Disconnect();
  void CloseLingering();

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* lingering_ = nullptr;  // the last sound's, drained
  SoundClock::time_point retryAt_{};
  std::set<std::uint32_t> deepSinks_;  // by the server's index, for this connection
};

}  // namespace morvesta
