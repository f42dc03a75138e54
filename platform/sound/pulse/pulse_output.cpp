#include "platform/sound/pulse/pulse_output.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/sound/pulse/pulse_format.h"

namespace morvesta {
namespace {

using std::chrono::microseconds;

// What a buffer field set to this asks for: whatever the server thinks
// best.
constexpr std::uint32_t kServerDefault = static_cast<std::uint32_t>(-1);

}  // namespace

// One playback stream for the length of one sound: a new one, or the last
// sound's, drained and kept open for the next. Whatever happens to it
// pokes the output, which looks at it on the loop's next round.
class PulseOutput::Stream {
 public:
  Stream(pa_stream* stream, PulseOutput& output) : stream_(stream), output_(output) {
    pa_stream_set_state_callback(stream_, &Stream::OnChange, &output_);
    pa_stream_set_write_callback(stream_, &Stream::OnWritable, &output_);
    pa_stream_set_started_callback(stream_, &Stream::OnStarted, this);
    pa_stream_set_underflow_callback(stream_, &Stream::OnUnderflow, &output_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    Cancel(drain_);
    Cancel(timing_);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_started_callback(stream_, nullptr, nullptr);
    if (!kept_) {
      pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
      if (PA_STREAM_IS_GOOD(state())) pa_stream_disconnect(stream_);
    }
    pa_stream_unref(stream_);
  }

  pa_stream* get() const { return stream_; }
  pa_stream_state_t state() const { return pa_stream_get_state(stream_); }

  // Asks the server for its account of the stream: how much the sink
  // behind it holds before anything of it is heard (`SinkLatency`), and
  // whether the samples written so far have all been taken (`Unplayed`).
  // `answered` once the answer to the latest question is in.
  void AskLatency() {
    Cancel(timing_);
    answered_ = false;
    timing_ = pa_stream_update_timing_info(stream_, &Stream::OnTiming, this);
  }
  bool answered() const { return answered_; }
  std::optional<microseconds> SinkLatency() const { return sinkLatency_; }
  // Bytes written that the server had not yet read, by its latest answer.
  std::optional<std::int64_t> Unplayed() const { return unplayed_; }

  // When the server said that the stream, having run dry, plays again:
  // that is when the graph took the first samples of this sound.
  std::optional<SoundClock::time_point> StartedAt() const { return startedAt_; }

  bool StartDrain() {
    drain_ = pa_stream_drain(stream_, &Stream::OnDrained, this);
    return drain_ != nullptr;
  }
  bool draining() const { return drain_ != nullptr; }
  bool drained() const { return drained_; }

  // Leaves the stream connected, for whoever takes this reference.
  pa_stream* Keep() {
    kept_ = true;
    return pa_stream_ref(stream_);
  }

 private:
  static void Cancel(pa_operation*& operation) {
    if (!operation) return;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    operation = nullptr;
  }
  static void OnChange(pa_stream*, void* output) { PulseOutput::Poke(output); }
  static void OnWritable(pa_stream*, std::size_t, void* output) { PulseOutput::Poke(output); }
  static void OnDrained(pa_stream*, int, void* self) {
    auto& stream = *static_cast<Stream*>(self);
    stream.drained_ = true;
    PulseOutput::Poke(&stream.output_);
  }
  static void OnStarted(pa_stream*, void* self) {
    auto& stream = *static_cast<Stream*>(self);
    stream.startedAt_ = SoundClock::now();
    PulseOutput::Poke(&stream.output_);
  }
  // Kept while the stream is kept: it may run dry after its sound has been
  // taken for heard.
  static void OnUnderflow(pa_stream*, void* output) {
    static_cast<PulseOutput*>(output)->ranDry_ = true;
  }
  static void OnTiming(pa_stream* raw, int success, void* self) {
    auto& stream = *static_cast<Stream*>(self);
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(raw) : nullptr;
    if (timing) {
      stream.sinkLatency_ = microseconds(timing->sink_usec);
      stream.unplayed_.reset();
      if (!timing->read_index_corrupt && !timing->write_index_corrupt) {
        stream.unplayed_ = std::max<std::int64_t>(0, timing->write_index - timing->read_index);
      }
    }
    stream.answered_ = true;
    PulseOutput::Poke(&stream.output_);
  }

  pa_stream* stream_;
  PulseOutput& output_;
  pa_operation* drain_ = nullptr;
  pa_operation* timing_ = nullptr;
  bool drained_ = false;
  bool kept_ = false;
  bool answered_ = false;
  std::optional<microseconds> sinkLatency_;
  std::optional<std::int64_t> unplayed_;
  std::optional<SoundClock::time_point> startedAt_;
};

PulseOutput::PulseOutput(pa_mainloop_api* loop)
    : loop_(loop), advance_(loop, [this] { Advance(); }), wake_(loop, [this] { Advance(); }) {}

PulseOutput::~PulseOutput() {
  stream_.reset();
  Disconnect();
}

void PulseOutput::Poke(void* self) {
  static_cast<PulseOutput*>(self)->advance_.Soon();
}

bool PulseOutput::ContextReady() const {
  return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseOutput::Broken() const {
  return !ContextReady() || (stream_ && !PA_STREAM_IS_GOOD(stream_->state()));
}

void PulseOutput::Disconnect() {
  stream_.reset();
  CloseKept();
  if (!context_) return;
  if (serverInfo_) {
    pa_operation_cancel(serverInfo_);
    pa_operation_unref(serverInfo_);
    serverInfo_ = nullptr;
  }
  serverKnown_ = pipewire_ = false;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
  connecting_ = false;
  deepSinks_.clear();  // a new connection may number its sinks anew
}

void PulseOutput::CloseKept() {
  if (!kept_) return;
  pa_stream_set_state_callback(kept_, nullptr, nullptr);
  pa_stream_set_underflow_callback(kept_, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(kept_))) pa_stream_disconnect(kept_);
  pa_stream_unref(kept_);
  kept_ = nullptr;
}

void PulseOutput::Rest() {
  CloseKept();
}

void PulseOutput::Stop() {
  if (step_ == Step::kIdle) return;
  step_ = Step::kIdle;
  wake_.Cancel();
  stream_.reset();
  CloseKept();
  checking_ = false;
  sound_ = nullptr;
  done_ = nullptr;
}

void PulseOutput::Play(const PcmSound& sound, SoundClock::time_point setupBy,
                       SoundClock::time_point doneBy, Done done) {
  sound_ = &sound;
  setupBy_ = setupBy;
  doneBy_ = doneBy;
  done_ = std::move(done);
  step_ = Step::kConnect;
  advance_.Soon();
}

void PulseOutput::Advance() {
  while (step_ != Step::kIdle) {
    const Outcome outcome = Run(step_);
    switch (outcome.kind) {
      case Outcome::Kind::kThen: step_ = outcome.next; break;
      case Outcome::Kind::kWait: wake_.At(outcome.until); return;
      case Outcome::Kind::kOver: Finish(outcome.result); return;
    }
  }
}

PulseOutput::Outcome PulseOutput::Run(Step step) {
  switch (step) {
    case Step::kConnect: return Connect();
    case Step::kAskServer: return AskServer();
    case Step::kOpenOrReuse: return OpenOrReuse();
    case Step::kReady: return Ready();
    case Step::kFeed: return Feed();
    case Step::kDrain: return Drain();
    case Step::kPlayOut: return PlayOut();
    case Step::kHeard: return Heard();
    case Step::kIdle: break;
  }
  return Over(Result::kPlayed);
}

PulseOutput::Outcome PulseOutput::Connect() {
  if (context_ && !connecting_) {
    if (ContextReady()) return Then(Step::kOpenOrReuse);
    // The server went away since the last sound: ask it anew at once.
    Disconnect();
  }
  if (!context_) {
    if (SoundClock::now() < retryAt_) return Over(Result::kNoServer);
    context_ = pa_context_new(loop_, "Morvesta");
    if (!context_) return NoServerForAWhile();
    connecting_ = true;
    pa_context_set_state_callback(
        context_, [](pa_context*, void* self) { Poke(self); }, this);
    // No autospawn: a desktop without a sound server stays without one.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return NoServerForAWhile();
    }
  }
  const pa_context_state_t state = pa_context_get_state(context_);
  if (state == PA_CONTEXT_READY) return Then(Step::kAskServer);
  if (!PA_CONTEXT_IS_GOOD(state)) return NoServerForAWhile();
  if (SoundClock::now() >= setupBy_) return NoServerForAWhile("it did not answer in time");
  return WaitUntil(setupBy_);
}

PulseOutput::Outcome PulseOutput::AskServer() {
  if (!ContextReady()) return NoServerForAWhile();
  if (!serverInfo_) {
    serverInfo_ = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* self) {
          auto& output = *static_cast<PulseOutput*>(self);
          // pipewire-pulse calls itself "PulseAudio (on PipeWire 0.3.65)".
          output.pipewire_ =
              info && info->server_name &&
              std::string_view(info->server_name).find("PipeWire") != std::string_view::npos;
          output.serverKnown_ = true;
          Poke(self);
        },
        this);
    if (!serverInfo_) return NoServerForAWhile();
  }
  if (serverKnown_) {
    connecting_ = false;
    return Then(Step::kOpenOrReuse);
  }
  if (SoundClock::now() >= setupBy_) return NoServerForAWhile("it did not answer in time");
  return WaitUntil(setupBy_);
}

void PulseOutput::NoteNoServer(const char* why) {
  // An address given in PULSE_SERVER is the one to check for a typing
  // mistake. Without one, libpulse tries its defaults in turn (the user's
  // runtime folder, the system-wide server) and knows the last it tried.
  const char* given = std::getenv("PULSE_SERVER");
  const char* tried = context_ ? pa_context_get_server(context_) : nullptr;
  std::string where;
  if (given && *given) {
    where = given;
  } else if (tried && *tried) {
    where = std::string("the default addresses, the last ") + tried;
  } else {
    where = "the default addresses";
  }
  if (!why) why = context_ ? pa_strerror(pa_context_errno(context_)) : "no memory for a client";
  noServer_ = where + ": " + why;
}

PulseOutput::Outcome PulseOutput::NoServerForAWhile(const char* why) {
  NoteNoServer(why);
  Disconnect();
  retryAt_ = SoundClock::now() + kRetryAfter;
  return Over(Result::kNoServer);
}

PulseOutput::Outcome PulseOutput::OpenOrReuse() {
  const std::optional<pa_sample_spec> format = PulseFormat(sound_->rate, sound_->channels);
  pa_channel_map map{};
  if (!format || !pa_channel_map_init_extend(&map, format->channels, PA_CHANNEL_MAP_DEFAULT)) {
    return Over(Result::kRejected);
  }
  const pa_sample_spec* lastSpec = kept_ ? pa_stream_get_sample_spec(kept_) : nullptr;
  reused_ = kept_ && pa_stream_get_state(kept_) == PA_STREAM_READY && lastSpec &&
            pa_sample_spec_equal(lastSpec, &*format);
  pa_stream* raw = nullptr;
  if (reused_) {
    raw = std::exchange(kept_, nullptr);
  } else {
    raw = pa_stream_new(context_, "toss", &*format, &map);
    if (!raw) return Over(Result::kRejected);
  }
  stream_ = std::make_unique<Stream>(raw, *this);
  if (!reused_) {
    pa_buffer_attr buffer;
    buffer.maxlength = kServerDefault;
    buffer.tlength =
        static_cast<std::uint32_t>(pa_usec_to_bytes(microseconds(kStreamBuffer).count(), &*format));
    // No prebuffer on PipeWire: the stream plays from the first sample
    // written and then on through silence, never waiting to be filled, so
    // that it needs no drain to play a sound's last samples.
    buffer.prebuf = pipewire_ ? 0 : kServerDefault;
    buffer.minreq = kServerDefault;
    buffer.fragsize = kServerDefault;
    // Without a prebuffer a new stream plays silence from the moment it is
    // made, and the server's reading on past its end could race with the
    // sound's first write and skip a period of it: it waits, corked, for
    // its first sound (see Feed).
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | (pipewire_ ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS));
    if (pa_stream_connect_playback(stream_->get(), nullptr, &buffer, flags, nullptr, nullptr) < 0) {
      return Over(Result::kRejected);
    }
  }
  // The sound has not ended before its length has passed since it was
  // asked for.
  heardTo_ = SoundClock::now() + sound_->Length();
  deep_ = false;
  written_ = 0;
  return Then(Step::kReady);
}

PulseOutput::Outcome PulseOutput::Ready() {
  if (Broken()) return Failed();
  if (stream_->state() != PA_STREAM_READY) {
    if (SoundClock::now() >= setupBy_) return Late();
    return WaitUntil(setupBy_);
  }
  // A sink that was once found deep stays so: what it holds drains away
  // between refills, so that a later look may catch it nearly empty.
  // There nothing is played, and the clock alone stands for the sound.
  const std::uint32_t sink = pa_stream_get_device_index(stream_->get());
  deep_ = deepSinks_.contains(sink);
  if (!deep_) stream_->AskLatency();
  // The new stream holds the sink now, so the last one may go.
  CloseKept();
  return Then(deep_ ? Step::kHeard : Step::kFeed);
}

bool PulseOutput::FoundDeep() {
  if (deep_ || !(stream_->SinkLatency() > kHeardInTime)) return deep_;
  deep_ = true;
  deepSinks_.insert(pa_stream_get_device_index(stream_->get()));
  return true;
}

PulseOutput::Outcome PulseOutput::Feed() {
  if (Broken()) return Failed();
  if (FoundDeep()) return Then(Step::kHeard);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(sound_->samples.data());
  const std::size_t total = sound_->samples.size() * sizeof(sound_->samples[0]);
  while (written_ < total) {
    std::size_t room = pa_stream_writable_size(stream_->get());
    if (room == static_cast<std::size_t>(-1)) return Failed();
    // The server queues up to maxlength, far more than the short buffer
    // that sets the latency: handed the sound whole at once, a stream that
    // a busy machine does not get round to refilling still plays on
    // without a gap.
    if (written_ == 0) {
      const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_->get());
      if (granted)
        room = std::max<std::size_t>(room, std::min<std::size_t>(total, granted->maxlength));
    }
    if (room == 0) {
      if (SoundClock::now() >= doneBy_) return Late();
      return WaitUntil(doneBy_);
    }
    const std::size_t chunk = std::min(room, total - written_);
    // A stream that has run dry, a drained one included, has its server
    // read on past its end: the sound starts where the server reads now,
    // or its start would be skipped. Written to a kept PipeWire stream
    // whose last samples are still to be played, as when the server never
    // said "started" for the last sound, it goes behind them instead of
    // over them. The server's word that the stream ran dry may still be on
    // its way; by the clock it has, once those samples' time is past.
    const bool behindLast = pipewire_ && reused_ && !ranDry_ && SoundClock::now() < keptEnds_;
    const pa_seek_mode_t seek =
        written_ == 0 && !behindLast ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE;
    if (written_ == 0) {
      queuedStart_ = behindLast ? keptEnds_ : SoundClock::now();
      ranDry_ = false;
    }
    if (pa_stream_write(stream_->get(), bytes + written_, chunk, nullptr, 0, seek) < 0) {
      return Failed();
    }
    written_ += chunk;
  }
  if (pipewire_ && !reused_) {
    pa_operation* uncork = pa_stream_cork(stream_->get(), 0, nullptr, nullptr);
    if (!uncork) return Failed();
    pa_operation_unref(uncork);
  }
  fedAt_ = notBefore_ = SoundClock::now();
  checking_ = false;
  if (pipewire_) stream_->AskLatency();
  return Then(pipewire_ ? Step::kPlayOut : Step::kDrain);
}

PulseOutput::Outcome PulseOutput::Drain() {
  if (Broken()) return Failed();
  if (FoundDeep()) return Then(Step::kHeard);
  // Draining also starts a stream whose sound is shorter than its buffer.
  if (!stream_->draining() && !stream_->StartDrain()) return Failed();
  if (stream_->drained()) return Then(Step::kHeard);
  if (SoundClock::now() >= doneBy_) return Late();
  return WaitUntil(doneBy_);
}

PulseOutput::Outcome PulseOutput::PlayOut() {
  if (Broken()) return Failed();
  if (FoundDeep()) return Then(Step::kHeard);
  const SoundClock::time_point now = SoundClock::now();
  const std::optional<SoundClock::time_point> started = stream_->StartedAt();
  const SoundClock::time_point start = started ? *started : queuedStart_;
  keptEnds_ = start + sound_->Length();
  const auto latency = stream_->SinkLatency().value_or(microseconds(0));
  SoundClock::time_point end = keptEnds_ + latency;
  // A stream that had run dry says "started" within a period or two; one
  // that had not says nothing, and its sound plays behind the last.
  if (!started) end = std::max(end, fedAt_ + kStartedWithin);
  end = std::max(end, notBefore_);
  if (now < end) {
    if (now >= doneBy_) return Late();
    return WaitUntil(std::min(end, doneBy_));
  }
  // The clock says it has been heard; the server's indexes have the last
  // word, since a new stream's first sound starts a little later than the
  // server says: it must have read every sample written.
  if (!checking_) {
    checking_ = true;
    stream_->AskLatency();
  }
  if (!stream_->answered()) {
    if (now >= doneBy_) return Late();
    return WaitUntil(doneBy_);
  }
  checking_ = false;
  const std::optional<std::int64_t> unplayed = stream_->Unplayed();
  if (unplayed && *unplayed > 0) {
    const pa_sample_spec* format = pa_stream_get_sample_spec(stream_->get());
    notBefore_ = now +
                 microseconds(pa_bytes_to_usec(static_cast<std::uint64_t>(*unplayed), format)) +
                 stream_->SinkLatency().value_or(microseconds(0));
    return Then(Step::kPlayOut);
  }
  return Then(Step::kHeard);
}

PulseOutput::Outcome PulseOutput::Heard() {
  // A sink that takes the samples ahead of playing them may report them
  // drained early, and on a deep sink the clock is all there is.
  if (Broken()) return Failed();
  if (SoundClock::now() < heardTo_) return WaitUntil(heardTo_);
  return Over(Result::kPlayed);
}

PulseOutput::Outcome PulseOutput::Failed() {
  if (ContextReady()) {
    const int error = pa_context_errno(context_);
    if (error == PA_ERR_NOTSUPPORTED || error == PA_ERR_INVALID || error == PA_ERR_TOOLARGE) {
      return Over(Result::kRejected);
    }
  }
  NoteNoServer(nullptr);
  Disconnect();
  return Over(Result::kNoServer);
}

PulseOutput::Outcome PulseOutput::Late() {
  Disconnect();
  return Over(Result::kLate);
}

void PulseOutput::Finish(Result result) {
  step_ = Step::kIdle;
  wake_.Cancel();
  // Only a stream that played its sound whole is worth keeping for the
  // next: one on a deep sink would be no better than a new one.
  if (stream_ && result == Result::kPlayed && !deep_) kept_ = stream_->Keep();
  stream_.reset();
  sound_ = nullptr;
  // Last: `done` may start the next sound.
  std::exchange(done_, nullptr)(result);
}

}  // namespace morvesta
