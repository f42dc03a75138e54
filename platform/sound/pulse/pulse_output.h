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
// The stream is never drained and asks for no prebuffer: it plays from the
// moment it is written and plays silence whenever it runs dry. The
// server's "started", sent when the sink first takes the sound's samples,
// or else the moment they were handed over, plus the sound's length and
// the sink's latency, is when the sound has been heard, and the server's
// indexes have the last word. Drains cannot be trusted on PipeWire's
// PulseAudio server (0.3.65, as Debian 12 has it): the re-activation that
// follows a drain races with the graph, and a stream that loses the race
// is never played again. On PulseAudio a stream that prebuffers, drained
// or run dry, is in an underrun when it is written again, whose end the
// server meets by rewinding the sink over what it has already mixed ahead
// (protocol-native.c, handle_seek), up to the sink's latency, 5 ms for this
// stream's buffer. A real device plays what is mixed anew, and so does the
// monitor of a sound card's sink, which holds back as much as the card
// does; but the dummy output's monitor holds back nothing (it is a null
// sink, whose latency is nil the moment it mixes: source-output.c limits
// what a monitor keeps for a rewind to that), has passed on the old mix,
// and drops the new: a recording of it lost each toss's first 4 to 7 ms,
// as much as the server's log says it rewound. A stream that plays
// silence through is in no underrun: a sound written where the server
// reads goes in after what the sink had mixed, and nothing of it is
// rewound. Only a new stream's first samples meet an underrun (and the
// uncorking, which rewinds as far): on PulseAudio they are kLeadIn of
// silence, less what the sound begins with.
//
// A sink that holds more than kHeardInTime before anything written to it
// is heard (the dummy output of a machine without a sound card does for
// its first two seconds) still gets every sound, whole and in order, each
// queued behind the last, while the sound's length on the clock stands
// for hearing it. Its depth is asked again at each sound: once it is
// shallow, the sound is waited for as on any other sink, behind what the
// deep sink had still to play, and what a resting stream still holds is
// played out before it is closed.
//
// A stream that is closed while the server has not yet said that it has
// made it cannot be closed yet: libpulse refuses to disconnect it, and the
// server would make it all the same, with nobody left to end it. It is
// kept until the server has said, and closed then.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound/pcm_sound.h"
#include "platform/sound/pulse/loop_call.h"
#include "platform/sound/pulse/loop_timer.h"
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
  // latency follows it; the whole sound is queued at once besides, so a
  // busy window never leaves it without samples.
  static constexpr std::chrono::milliseconds kStreamBuffer{20};
  // A sink that holds more than this before a sound written to it is
  // heard plays nothing in time to be heard with its toss (the dummy output
  // of a machine without a sound card holds two seconds at first); there
  // each sound is still handed over whole, and its length on the clock
  // stands for hearing it.
  static constexpr std::chrono::milliseconds kHeardInTime{500};
  // On PipeWire, how long after its samples were handed over a sound
  // written to a stream that had run dry is told "started": two of the
  // longest periods that Debian's PipeWire runs its graph at (2048 frames
  // at 48 kHz).
  static constexpr std::chrono::milliseconds kStartedWithin{86};
  // On PulseAudio, the silence that a new stream's first sound begins
  // with: the rewind that its start meets reaches back over what the sink
  // has mixed ahead, at most its latency (5 ms for this stream's buffer),
  // once for each piece of the write that comes before the sink mixes
  // again.
  static constexpr std::chrono::milliseconds kLeadIn{20};
  // How long a stream that still holds sound of a deep sink's is left to
  // play it out before it is closed regardless.
  static constexpr std::chrono::milliseconds kPlayOutBound{10000};
  // The name that PulseAudio and PipeWire give the dummy output they fall
  // back on when there is no sound device ("Dummy Output").
  static constexpr const char* kDummySinkName = "auto_null";

  explicit PulseOutput(pa_mainloop_api* loop);
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;
  ~PulseOutput() override;

  // The stream must be playing by `setupBy` and have played its sound by
  // `doneBy`, later by the sound it waits behind; past either the server is
  // taken to hang, the connection is dropped, and the next sound connects
  // anew.
  void Play(const PcmSound& sound, SoundClock::time_point setupBy, SoundClock::time_point doneBy,
            Done done) override;

  // No sound follows soon: closes the kept stream, at once or once it has
  // played what a deep sink still holds of it.
  void Rest() override;

  // Closes the sound's stream, the kept one and those that play out what
  // a deep sink held: the server drops what it still holds of them. A
  // connection on its way up is left to come up.
  void Stop() override;

  std::string NoServerReason() const override { return noServer_; }
  SinkNotes Notes() const override;

 private:
  class Stream;

  // A sound's life, in order. Each step runs again whenever the server or
  // the clock has news, until it says what it came to.
  enum class Step { kIdle, kConnect, kAskServer, kOpenOrReuse, kReady, kFeed, kPlayOut, kHeard };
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

  // What the server said of a sink: its name and its description.
  struct SinkInfo {
    std::string name, description;
  };

  // Runs steps until one waits or the sound is over, then sees to the
  // streams that are on their way out. Only ever called from the loop,
  // outside of libpulse's own callbacks; a wait ends when the server has
  // news or the step's time has come, and the step itself tells a passed
  // deadline from news.
  void Advance();
  Outcome Run(Step step);

  // Connected and ready, or no server to be had now.
  Outcome Connect();
  // Which server it is: PulseAudio, or PipeWire's.
  Outcome AskServer();
  // The kept stream if it suits the sound, or a new one asked for.
  Outcome OpenOrReuse();
  // The stream plays; its sink is asked about; it holds the sink.
  Outcome Ready();
  // Every sample handed to the server, behind what the stream still plays.
  Outcome Feed();
  // The time the server's account of the stream gives for the last sample
  // has come, and the server has read them all; or the sink is deep.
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
  // By the server's latest account, the sound's sink holds too much for it
  // to be heard in time.
  bool FoundDeep();
  bool ContextReady() const;
  void Disconnect();
  void CloseKept();
  // Asks the server about the sink of this index, once a connection.
  void AskSink(std::uint32_t index);

  // Ends a stream on the server and lets it go: at once if the server has
  // made it, or once it has.
  void End(pa_stream* stream);
  // Ends the streams that the server has now made or failed.
  void EndUnmade();
  // The stream that is on its way out plays out what it holds of a deep
  // sink's sound, and is closed once it has.
  void Leave();
  static void Poke(void* self);

  pa_mainloop_api* loop_;
  LoopCall advance_;  // Advance, soon
  LoopTimer wake_;    // Advance, at the step's time
  LoopTimer leave_;   // Advance, at the time the leaving stream is next looked at
  pa_context* context_ = nullptr;
  bool connecting_ = false;  // context_ has not been ready yet
  pa_operation* serverInfo_ = nullptr;
  bool serverKnown_ = false;
  bool pipewire_ = false;  // the server is PipeWire's
  SoundClock::time_point retryAt_{};
  std::string noServer_;  // see NoServerReason
  // Streams closed before the server had made them (see End).
  std::vector<pa_stream*> unmade_;
  // The sinks asked about, by the server's index, for this connection:
  // empty until the server has answered.
  std::map<std::uint32_t, SinkInfo> sinks_;
  std::uint32_t lastSink_ = static_cast<std::uint32_t>(-1);  // the last sound's
  SinkNotes notes_;  // deepOutput is known once the sink's description is

  // The last sound's stream, kept for the next; whether the sink was deep
  // then, so that the stream still holds its sound; and when the server
  // reads that sound's last sample, by the clock, when it was not deep.
  std::unique_ptr<Stream> kept_;
  bool keptDeep_ = false;
  SoundClock::time_point keptEnds_{};
  // Streams that play out what they hold of a deep sink's sound before
  // they are closed: a kept stream that rests, or that a sound of another
  // format took over from. Each is closed by `by` whatever it holds.
  struct Leaving {
    std::unique_ptr<Stream> stream;
    SoundClock::time_point by{};
    bool asked = false;                        // its account is on its way
    std::optional<SoundClock::time_point> at;  // it has played all it holds by then
  };
  std::vector<Leaving> leaving_;
  // The sink first found deep, until the server has described it.
  std::optional<std::uint32_t> deepSink_;

  // The sound under way.
  Step step_ = Step::kIdle;
  const PcmSound* sound_ = nullptr;
  SoundClock::time_point setupBy_{}, doneBy_{}, heardTo_{};
  Done done_;
  std::unique_ptr<Stream> stream_;
  bool reused_ = false;                  // the stream played the last sound too
  bool afterDeep_ = false;               // and still plays that sound, of a deep sink
  bool deep_ = false;                    // its sink is too deep to be heard in time
  std::size_t written_ = 0;              // bytes of the lead and the sound handed over
  std::vector<std::uint8_t> leadBytes_;  // the lead's silence
  int seek_ = 0;                         // where the first bytes go: a pa_seek_mode_t
  // Silence written ahead of the sound: kLeadIn on a new PulseAudio
  // stream, or what another stream still plays before it.
  SoundClock::duration lead_{};
  // When the last sample was handed over, and when the sound would start
  // if the server never says "started" because the stream had not run
  // dry: right where the last sound's samples end, or behind what a deep
  // sink still held.
  SoundClock::time_point fedAt_{}, queuedStart_{};
  // The server's indexes are being asked whether the sound has been read
  // whole; when they said it had not, the earliest it can have.
  bool checking_ = false;
  SoundClock::time_point notBefore_{};
};

}  // namespace morvesta
