// Plays one decoded sound to its end through the desktop's sound server,
// with libpulse's asynchronous API on a mainloop polled here, so that every
// wait has a deadline and keepAlive runs throughout. It connects at its
// first use and keeps the connection; what to do instead of sound when it
// fails (and what sound to try) is the caller's.
#pragma once

#include "platform/sound/keep_alive.h"
#include "platform/sound/pcm_sound.h"

struct pa_context;
struct pa_mainloop;

namespace morvesta {

class PulseOutput {
 public:
  enum class Result {
    kPlayed,      // heard to its end
    kRejected,    // the server is there but will not take this format
    kUnavailable  // no server, or it died or stopped answering in time
  };

  PulseOutput() = default;
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;
  ~PulseOutput();

  // Plays `sound` through a stream of its own. The stream must be playing
  // by `setupBy` and drained by `doneBy`; past either the connection is
  // dropped, since the server is taken to hang, and the next call connects
  // anew.
  Result Play(const PcmSound& sound, SoundClock::time_point setupBy, SoundClock::time_point doneBy,
              KeepAliveTicker& ticker);

 private:
  bool EnsureConnected(SoundClock::time_point deadline, KeepAliveTicker& ticker);
  // One round of the mainloop, waiting no later than the deadline or the
  // next keepAlive; false once the deadline has passed or the loop failed.
  bool Pump(SoundClock::time_point deadline, KeepAliveTicker& ticker);
  bool ContextReady() const;
  void Disconnect();

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace morvesta
