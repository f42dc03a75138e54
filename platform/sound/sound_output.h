// Where the toss sound is played: a sound server's client, on the loop
// that the sound runs on. It plays one decoded sound at a time to its end,
// never waiting itself, and says from that loop how it went.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/sound/pcm_sound.h"
#include "platform/sound/sound_player.h"

namespace morvesta {

class SoundOutput {
 public:
  enum class Result {
    kPlayed,    // heard to its end, or, on a sink too deep to be heard in
                // time, handed over whole and its length passed
    kRejected,  // the server answers but will not take this format
    kNoServer,  // no server answers, or it went away
    kLate       // the server answers but did not start or finish in time
  };
  using Done = std::function<void(Result)>;

  virtual ~SoundOutput() = default;

  // Starts `sound`, which must live until `done` has been called: once,
  // from the loop, never before Play returns. The sound must be playing by
  // `setupBy` and over by `doneBy` (later by as much as the output itself
  // queued ahead of it); past either the server is taken to hang. Not
  // called again before `done`.
  virtual void Play(const PcmSound& sound, SoundClock::time_point setupBy,
                    SoundClock::time_point doneBy, Done done) = 0;

  // No sound follows soon: lets the sound device sleep.
  virtual void Rest() = 0;

  // Silences the sound under way at once, if there is one; its `done` is
  // not called. The next Play starts afresh.
  virtual void Stop() = 0;

  // After kNoServer: where the server was looked for and why it could not
  // be had, in the client library's words or, where the output knows
  // better, its own, for whoever has to set it right ("tcp:192.168.1.5:
  // Connection refused"): up to its last ": ", the address alone.
  virtual std::string NoServerReason() const = 0;

  // What whoever listens should know of where the sound goes, as the
  // output has learnt it by the time a sound has been played; each empty
  // until known. Sinks are named by their description, as the desktop's
  // sound settings show them.
  struct SinkNotes {
    // The sink of the last sound, when it is a dummy output that no sound
    // device is behind.
    std::string dummyOutput;
    // The first sink found too deep to wait for, and how far behind its
    // sounds it was then.
    std::string deepOutput;
    std::chrono::milliseconds deepBy{0};
  };
  virtual SinkNotes Notes() const { return {}; }
};

}  // namespace morvesta
