// Plays decoded sounds to their end through the desktop's sound server
// (PulseAudio, or PipeWire's PulseAudio server) with libpulse's
// asynchronous API, on the main loop it is handed. It never waits: a sound
// goes through its steps as the server answers, each wait for the server
// bounded by a timer on that loop, and its end comes as a callback from the
// loop. It connects at its first sound and keeps the connection.
//
// One stream is kept from sound to sound while their format stays the
// same: silent in between, it keeps the sink from falling back to long
// blocks, in which a new stream would wait for the next block before it is
// heard, and it spares PipeWire some 20 ms a sound. A new format gets a new
// stream, which takes over the sink before the old one is closed. Rest
// closes the stream, so that the device may sleep between runs.
//
// How the end of a sound is known depends on the server. PulseAudio drains
// the stream and says when it has played the last sample. PipeWire's
// PulseAudio server (0.3.65, as Debian 12 has it) cannot be trusted to: the
// re-activation that follows a drain races with the graph, and a stream
// that loses the race is never played again, so that the next sound is
// silent and its drain never answered. There the stream never drains. It
// asks for no prebuffer, so that it plays from the moment it is written
// and plays silence whenever it runs dry, and the server's "started", sent
// when the graph first takes the sound's samples, plus the sound's length
// and the sink's latency, is when the sound has been heard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/sound/pcm_sound.h"
#include "platform/sound/pulse/loop_events.h"
#include "platform/sound/sound_output.h"

struct pa_context;
struct pa_mainloop_api;
struct pa_operation;
struct pa_stream;

namespace morvesta {

class PulseOutput final : public SoundOutput {
 public:
  // How long a server that could not be reached is left alone before it is
  // tried again, so that a desktop without one is not asked at every toss.
  static constexpr std::chrono::milliseconds kRetryAfter{1000};
  // The buffer each stream asks for. Short, because on PipeWire the graph's
  // latency follows it and a drain waits that long; the whole sound is
  // queued at once besides, so a busy window never leaves it without samples.
  static constexpr std::chrono::milliseconds kStreamBuffer{20};
  // A sink that still holds more than this after the stream asked for a
  // short buffer plays nothing in time to be heard with its toss (the dummy
  // output of a machine without a sound card holds two seconds); there the
  // sound's length on the clock stands for hearing it.
  static constexpr std::chrono::milliseconds kHeardInTime{500};
  // On PipeWire, how long after its samples were handed over a sound
  // written to a stream that had run dry is told "started": two of the
  // longest periods that Debian's PipeWire runs its graph at (2048 frames
  // at 48 kHz).
  static constexpr std::chrono::milliseconds kStartedWithin{86};

  explicit PulseOutput(pa_mainloop_api* loop);
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;
  ~PulseOutput() override;

  // The stream must be playing by `setupBy` and have played its sound by
  // `doneBy`; past either the server is taken to hang, the connection is
  // dropped, and the next sound connects anew.
  void Play(const PcmSound& sound, SoundClock::time_point setupBy, SoundClock::time_point doneBy,
            Done done) override;

  // No sound follows soon: closes the kept stream at once.
  void Rest() override;

  // Closes the sound's stream, and the kept one: the server drops what it
  // still holds of them. A connection on its way up is left to come up.
  void Stop() override;

  std::string NoServerReason() const override { return noServer_; }

 private:
  class Stream;

  // A sound's life, in order. Each step runs again whenever the server or
  // the clock has news, until it says what it came to.
  enum class Step {
    kIdle,
    kConnect,
    kAskServer,
    kOpenOrReuse,
    kReady,
    kFeed,
    kDrain,
    kPlayOut,
    kHeard
  };
  struct Outcome {
    enum class Kind { kThen, kWait, kOver } kind;
    Step next = Step::kIdle;          // kThen: the step to go on with
    SoundClock::time_point until{};   // kWait: when to look again at the latest
    Result result = Result::kPlayed;  // kOver: how the sound ended
  };
  static Outcome Then(Step next) { return {Outcome::Kind::kThen, next}; }
  static Outcome WaitUntil(SoundClock::time_point until) {
    return {Outcome::Kind::kWait, Step::kIdle, until};
  }
  static Outcome Over(Result result) { return {Outcome::Kind::kOver, Step::kIdle, {}, result}; }

  // Runs steps until one waits or the sound is over. Only ever called from
  // the loop, outside of libpulse's own callbacks; a wait ends when the
  // server has news or the step's time has come, and the step itself tells
  // a passed deadline from news.
  void Advance();
  Outcome Run(Step step);

  // Connected and ready, or no server to be had now.
  Outcome Connect();
  // Which server it is: PulseAudio, or PipeWire's.
  Outcome AskServer();
  // The kept stream if it suits the sound, or a new one asked for.
  Outcome OpenOrReuse();
  // The stream plays; it is found deep or not; it holds the sink.
  Outcome Ready();
  // Every sample handed to the server.
  Outcome Feed();
  // The server has played them all (PulseAudio).
  Outcome Drain();
  // The time the server's account of the stream gives for the last sample
  // has come (PipeWire).
  Outcome PlayOut();
  // The sound's length has passed on the clock since it was asked for.
  Outcome Heard();
  // Ends the sound: keeps its stream for the next one or closes it, then
  // says how it went.
  void Finish(Result result);

  // A stream that fails while the connection stays up is the server's "no"
  // to this sound; a connection that fails means the server is gone.
  Outcome Failed();
  // A deadline has passed: the server hangs, and the connection goes.
  Outcome Late();
  // Nothing answers: the server is left alone for kRetryAfter. `why` is
  // the client library's account unless given.
  Outcome NoServerForAWhile(const char* why = nullptr);
  // Notes where the server was looked for and why it is not to be had.
  void NoteNoServer(const char* why);
  // The stream or the connection has failed.
  bool Broken() const;
  // The sink holds too much to be heard in time.
  bool FoundDeep();
  bool ContextReady() const;
  void Disconnect();
  void CloseKept();
  static void Poke(void* self);

  pa_mainloop_api* loop_;
  LoopCall advance_;  // Advance, soon
  LoopTimer wake_;    // Advance, at the step's time
  pa_context* context_ = nullptr;
  bool connecting_ = false;  // context_ has not been ready yet
  pa_operation* serverInfo_ = nullptr;
  bool serverKnown_ = false;
  bool pipewire_ = false;      // the server is PipeWire's, and drains are not to be trusted
  pa_stream* kept_ = nullptr;  // the last sound's stream, played out
  SoundClock::time_point retryAt_{};
  std::string noServer_;               // see NoServerReason
  std::set<std::uint32_t> deepSinks_;  // by the server's index, for this connection

  // The sound under way.
  Step step_ = Step::kIdle;
  const PcmSound* sound_ = nullptr;
  SoundClock::time_point setupBy_{}, doneBy_{}, heardTo_{};
  Done done_;
  std::unique_ptr<Stream> stream_;
  bool reused_ = false;      // the stream played the last sound too
  bool deep_ = false;        // its sink is too deep to be heard
  std::size_t written_ = 0;  // bytes of the sound handed over
  // PipeWire: when the last sample was handed over, and when the sound
  // would start if the server never says "started" because the stream had
  // not run dry: right where the last sound's samples end.
  SoundClock::time_point fedAt_{}, queuedStart_{};
  // PipeWire: where the kept stream's last sound's samples end, for a sound
  // queued right behind it.
  SoundClock::time_point keptEnds_{};
  bool ranDry_ = false;  // PipeWire: the stream has run dry since its last sound was written
  // PipeWire: the server's indexes are being asked whether the sound has
  // been read whole; when they said it had not, the earliest it can have.
  bool checking_ = false;
  SoundClock::time_point notBefore_{};
};

}  // namespace morvesta
