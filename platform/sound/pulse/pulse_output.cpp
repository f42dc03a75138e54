#include "platform/sound/pulse/pulse_output.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/sound/pulse/pulse_format.h"
#include "platform/sound/sound_file_problem.h"

namespace morvesta {
namespace {

// A PULSE_SERVER that names a file which is no socket is refused as if no
// server were running there; what is there says more. Its forms: "unix:"
// and a path, or a bare absolute path, perhaps after a "{machine id}".
std::optional<std::string> NotASocket(const std::string& server) {
  std::string_view address = server;
  if (address.starts_with('{'))
    address.remove_prefix(std::min(address.find('}') + 1, address.size()));
  if (address.starts_with("unix:")) address.remove_prefix(5);
  if (!address.starts_with('/')) return std::nullopt;
  const std::filesystem::path path(address);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_socket(status)) {
    return std::nullopt;
  }
  return path.string() + " is not a socket but " + FileKindName(status.type());
}

using std::chrono::microseconds;

// What a buffer field set to this asks for: whatever the server thinks
// best.
constexpr std::uint32_t kServerDefault = static_cast<std::uint32_t>(-1);

// How long `bytes` of the stream's format last.
SoundClock::duration BytesTime(std::int64_t bytes, const pa_sample_spec* format) {
  if (bytes <= 0 || !format) return {};
  return microseconds(pa_bytes_to_usec(static_cast<std::uint64_t>(bytes), format));
}

// The frames of silence that `sound` begins with.
std::size_t LeadingSilence(const PcmSound& sound) {
  const auto first = std::find_if(sound.samples.begin(), sound.samples.end(),
                                  [](std::int16_t sample) { return sample != 0; });
  return static_cast<std::size_t>(first - sound.samples.begin()) /
         static_cast<std::size_t>(std::max(sound.channels, 1));
}

}  // namespace

// One playback stream, kept from sound to sound while their format stays
// the same. Whatever happens to it pokes the output, which looks at it on
// the loop's next round; once let go, the output ends it on the server.
class PulseOutput::Stream {
 public:
  Stream(pa_stream* stream, PulseOutput& output) : stream_(stream), output_(output) {
    pa_stream_set_state_callback(stream_, &Stream::OnChange, &output_);
    pa_stream_set_write_callback(stream_, &Stream::OnWritable, &output_);
    pa_stream_set_started_callback(stream_, &Stream::OnStarted, this);
    pa_stream_set_underflow_callback(stream_, &Stream::OnUnderflow, this);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (timing_) {
      pa_operation_cancel(timing_);
      pa_operation_unref(timing_);
    }
    output_.End(stream_);
  }

  pa_stream* get() const { return stream_; }
  pa_stream_state_t state() const { return pa_stream_get_state(stream_); }
  const pa_sample_spec* format() const { return pa_stream_get_sample_spec(stream_); }

  // Asks the server for its account of the stream: how much the sink
  // behind it holds before anything of it is heard (`SinkLatency`), and
  // how much of what was written it has not read yet (`Unplayed`).
  // `answered` once the answer to the latest question is in.
  void AskLatency() {
    if (timing_) {
      pa_operation_cancel(timing_);
      pa_operation_unref(timing_);
    }
    answered_ = false;
    timing_ = pa_stream_update_timing_info(stream_, &Stream::OnTiming, this);
  }
  bool answered() const { return answered_; }
  SoundClock::time_point answeredAt() const { return answeredAt_; }
  std::optional<microseconds> SinkLatency() const { return sinkLatency_; }
  // Bytes written that the server had not yet read, by its latest answer.
  std::optional<std::int64_t> Unplayed() const { return unplayed_; }

  // A sound's samples go out now: what the server said of the stream
  // running dry and starting again was of those before.
  void Writing() {
    startedAt_.reset();
    ranDry_ = false;
  }
  bool Write(const std::uint8_t* bytes, std::size_t length, pa_seek_mode_t seek) {
    if (pa_stream_write(stream_, bytes, length, nullptr, 0, seek) < 0) return false;
    written_ += static_cast<std::int64_t>(length);
    return true;
  }
  // Whether the server has read anything of the stream yet: a sink that
  // mixes ahead of its clock, as the dummy output does, reads nothing of a
  // new stream while it is deep, and rewinds over its mix again at every
  // write that meets the stream so (see the header), each time a little
  // more of what it then mixes first being lost to its monitor. What
  // follows the first sound is held back until then.
  bool read() const { return read_; }
  void Hold(const std::uint8_t* bytes, std::size_t length) {
    held_.insert(held_.end(), bytes, bytes + length);
  }
  std::size_t held() const { return held_.size(); }
  // Writes what was held back, once the server reads the stream.
  bool HandOver() {
    if (held_.empty() || !read_) return true;
    const bool written = Write(held_.data(), held_.size(), PA_SEEK_RELATIVE);
    held_.clear();
    return written;
  }
  // When the server said that the stream, having run dry, plays again:
  // that is when the sink took the first samples written since.
  std::optional<SoundClock::time_point> StartedAt() const { return startedAt_; }
  // The server said that the stream ran dry since: it holds nothing.
  bool ranDry() const { return ranDry_; }

 private:
  static void OnChange(pa_stream*, void* output) { PulseOutput::Poke(output); }
  static void OnWritable(pa_stream*, std::size_t, void* output) { PulseOutput::Poke(output); }
  static void OnStarted(pa_stream*, void* self) {
    auto& stream = *static_cast<Stream*>(self);
    stream.startedAt_ = SoundClock::now();
    stream.read_ = true;
    PulseOutput::Poke(&stream.output_);
  }
  static void OnUnderflow(pa_stream*, void* self) {
    auto& stream = *static_cast<Stream*>(self);
    stream.ranDry_ = true;
    PulseOutput::Poke(&stream.output_);
  }
  static void OnTiming(pa_stream* raw, int success, void* self) {
    auto& stream = *static_cast<Stream*>(self);
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(raw) : nullptr;
    if (timing) {
      stream.sinkLatency_ = microseconds(timing->sink_usec);
      stream.unplayed_.reset();
      if (!timing->read_index_corrupt && !timing->write_index_corrupt) {
        stream.unplayed_ = std::max<std::int64_t>(0, timing->write_index - timing->read_index);
        if (stream.written_ > 0 && *stream.unplayed_ < stream.written_) stream.read_ = true;
      }
    }
    if (stream.timing_) {
      pa_operation_unref(stream.timing_);
      stream.timing_ = nullptr;
    }
    stream.answered_ = true;
    stream.answeredAt_ = SoundClock::now();
    PulseOutput::Poke(&stream.output_);
  }

  pa_stream* stream_;
  PulseOutput& output_;
  pa_operation* timing_ = nullptr;
  bool answered_ = false;
  SoundClock::time_point answeredAt_{};
  std::optional<microseconds> sinkLatency_;
  std::optional<std::int64_t> unplayed_;
  std::optional<SoundClock::time_point> startedAt_;
  bool ranDry_ = false;
  std::int64_t written_ = 0;  // bytes, in all
  bool read_ = false;
  std::vector<std::uint8_t> held_;
};

PulseOutput::PulseOutput(pa_mainloop_api* loop)
    : loop_(loop),
      advance_(loop, [this] { Advance(); }),
      wake_(loop, [this] { Advance(); }),
      leave_(loop, [this] { Advance(); }) {}

PulseOutput::~PulseOutput() {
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

void PulseOutput::End(pa_stream* stream) {
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_write_callback(stream, nullptr, nullptr);
  pa_stream_set_started_callback(stream, nullptr, nullptr);
  pa_stream_set_underflow_callback(stream, nullptr, nullptr);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_CREATING:
      // Not yet acknowledged, it cannot be disconnected, and the server
      // would make it all the same: its state says when it is made.
      pa_stream_set_state_callback(
          stream, [](pa_stream*, void* self) { Poke(self); }, this);
      unmade_.push_back(stream);
      return;
    case PA_STREAM_READY: pa_stream_disconnect(stream); break;
    default: break;
  }
  pa_stream_unref(stream);
}

void PulseOutput::EndUnmade() {
  std::erase_if(unmade_, [](pa_stream* stream) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_CREATING) return false;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (state == PA_STREAM_READY) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    return true;
  });
}

void PulseOutput::Disconnect() {
  stream_.reset();
  CloseKept();
  leaving_.clear();
  leave_.Cancel();
  // Going with the connection, the server ends them itself.
  for (pa_stream* stream : unmade_) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_unref(stream);
  }
  unmade_.clear();
  if (!context_) return;
  if (serverInfo_) {
    pa_operation_cancel(serverInfo_);
    pa_operation_unref(serverInfo_);
    serverInfo_ = nullptr;
  }
  serverKnown_ = pipewire_ = false;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  // Cancels the questions about sinks still open, whose callbacks are not
  // called then.
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
  connecting_ = false;
  // A new connection may number its sinks anew.
  sinks_.clear();
  lastSink_ = static_cast<std::uint32_t>(-1);
  deepSink_.reset();
}

void PulseOutput::CloseKept() {
  kept_.reset();
  keptDeep_ = false;
}

void PulseOutput::Rest() {
  // What a deep sink still holds is played out first.
  if (kept_ && keptDeep_ && !kept_->ranDry()) {
    leaving_.push_back({std::move(kept_), SoundClock::now() + kPlayOutBound, false, std::nullopt});
    advance_.Soon();
  }
  CloseKept();
}

void PulseOutput::Stop() {
  if (step_ == Step::kIdle) return;
  step_ = Step::kIdle;
  wake_.Cancel();
  stream_.reset();
  CloseKept();
  leaving_.clear();
  leave_.Cancel();
  checking_ = false;
  sound_ = nullptr;
  done_ = nullptr;
}

SoundOutput::SinkNotes PulseOutput::Notes() const {
  SinkNotes notes = notes_;
  const auto sink = sinks_.find(lastSink_);
  if (sink != sinks_.end() && sink->second.name == kDummySinkName) {
    notes.dummyOutput = sink->second.description;
  }
  return notes;
}

void PulseOutput::AskSink(std::uint32_t index) {
  if (index == PA_INVALID_INDEX || sinks_.contains(index)) return;
  sinks_[index];  // asked, once
  pa_operation* asked = pa_context_get_sink_info_by_index(
      context_, index,
      [](pa_context*, const pa_sink_info* info, int, void* self) {
        if (!info) return;  // the end of the list, or no such sink
        auto& output = *static_cast<PulseOutput*>(self);
        const std::string name = info->name ? info->name : "";
        const std::string description =
            info->description && *info->description ? info->description : name;
        output.sinks_[info->index] = {name, description};
        if (output.deepSink_ == info->index) {
          output.notes_.deepOutput = description;
          output.deepSink_.reset();
        }
      },
      this);
  // The connection keeps the question until it is answered or cancelled.
  if (asked) pa_operation_unref(asked);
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
  EndUnmade();
  // A deep sink that has begun to read a stream gets what was held back.
  // A stream that cannot take it has failed, as its next step finds.
  for (Stream* stream : {stream_.get(), kept_.get()}) {
    if (stream) stream->HandOver();
  }
  for (Leaving& l : leaving_) l.stream->HandOver();
  while (step_ != Step::kIdle) {
    const Outcome outcome = Run(step_);
    if (outcome.kind == Outcome::Kind::kThen) {
      step_ = outcome.next;
      continue;
    }
    if (outcome.kind == Outcome::Kind::kWait) {
      wake_.At(outcome.until);
    } else {
      Finish(outcome.result);
    }
    break;
  }
  Leave();
}

PulseOutput::Outcome PulseOutput::Run(Step step) {
  switch (step) {
    case Step::kConnect: return Connect();
    case Step::kAskServer: return AskServer();
    case Step::kOpenOrReuse: return OpenOrReuse();
    case Step::kReady: return Ready();
    case Step::kFeed: return Feed();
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
  if (given && *given) {
    if (const std::optional<std::string> what = NotASocket(given)) noServer_ = where + ": " + *what;
  }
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
  const auto suits = [&](const Stream& stream) {
    return stream.state() == PA_STREAM_READY && stream.format() &&
           pa_sample_spec_equal(stream.format(), &*format);
  };
  // A stream that rests while a deep sink plays out what it holds takes
  // the next sound of its format behind that.
  if (!kept_) {
    const auto resting = std::find_if(leaving_.begin(), leaving_.end(),
                                      [&](const Leaving& l) { return suits(*l.stream); });
    if (resting != leaving_.end()) {
      kept_ = std::move(resting->stream);
      keptDeep_ = true;
      leaving_.erase(resting);
    }
  }
  reused_ = kept_ && suits(*kept_);
  afterDeep_ = reused_ && keptDeep_ && !kept_->ranDry();
  if (reused_) {
    stream_ = std::move(kept_);
    keptDeep_ = false;
  } else {
    // What the kept stream still holds of a deep sink's sound is played
    // out, and the new sound goes after it (see Feed).
    if (kept_ && keptDeep_ && !kept_->ranDry()) {
      leaving_.push_back(
          {std::move(kept_), SoundClock::now() + kPlayOutBound, false, std::nullopt});
      CloseKept();
    }
    pa_stream* raw = pa_stream_new(context_, "toss", &*format, &map);
    if (!raw) return Over(Result::kRejected);
    stream_ = std::make_unique<Stream>(raw, *this);
    pa_buffer_attr buffer;
    buffer.maxlength = kServerDefault;
    buffer.tlength =
        static_cast<std::uint32_t>(pa_usec_to_bytes(microseconds(kStreamBuffer).count(), &*format));
    // No prebuffer: the stream plays from the first sample written and
    // then on through silence, never waiting to be filled and never in an
    // underrun (see the header), so that it needs no drain to play a
    // sound's last samples.
    buffer.prebuf = 0;
    buffer.minreq = kServerDefault;
    buffer.fragsize = kServerDefault;
    // Without a prebuffer a new stream plays silence from the moment it is
    // made, and the server's reading on past its end could race with the
    // sound's first write and skip a period of it: it waits, corked, for
    // its first sound (see Feed).
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    if (pa_stream_connect_playback(stream_->get(), nullptr, &buffer, flags, nullptr, nullptr) < 0) {
      return Over(Result::kRejected);
    }
  }
  // The sound has not ended before its length has passed since it was
  // asked for.
  heardTo_ = SoundClock::now() + sound_->Length();
  deep_ = false;
  written_ = 0;
  lead_ = {};
  leadBytes_.clear();
  checking_ = false;
  return Then(Step::kReady);
}

PulseOutput::Outcome PulseOutput::Ready() {
  if (Broken()) return Failed();
  if (stream_->state() != PA_STREAM_READY) {
    if (SoundClock::now() >= setupBy_) return Late();
    return WaitUntil(setupBy_);
  }
  // Each sound asks how deep its sink is, and what the stream still holds.
  lastSink_ = pa_stream_get_device_index(stream_->get());
  AskSink(lastSink_);
  stream_->AskLatency();
  // The new stream holds the sink now, so the last one may go.
  CloseKept();
  return Then(Step::kFeed);
}

bool PulseOutput::FoundDeep() {
  if (deep_) return true;
  const std::optional<microseconds> latency = stream_->SinkLatency();
  if (!latency || *latency <= kHeardInTime) return false;
  deep_ = true;
  if (notes_.deepOutput.empty() && notes_.deepBy.count() == 0) {
    notes_.deepBy = std::chrono::round<std::chrono::milliseconds>(*latency);
    const auto sink = sinks_.find(lastSink_);
    if (sink != sinks_.end() && !sink->second.name.empty()) {
      notes_.deepOutput = sink->second.description;
    } else {
      deepSink_ = lastSink_;
    }
  }
  return true;
}

PulseOutput::Outcome PulseOutput::Feed() {
  if (Broken()) return Failed();
  const SoundClock::time_point now = SoundClock::now();
  const pa_sample_spec* format = stream_->format();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(sound_->samples.data());
  const std::size_t soundBytes = sound_->samples.size() * sizeof(sound_->samples[0]);
  if (written_ == 0) {
    // Behind what a deep sink still held, of this stream or of another:
    // how much that is, the server's account says.
    if (afterDeep_ || (!reused_ && !leaving_.empty())) {
      bool answered = afterDeep_ ? stream_->answered() : true;
      if (!reused_) {
        for (Leaving& l : leaving_) {
          if (!l.asked && !l.at) {
            l.stream->AskLatency();
            l.asked = true;
          }
          if (l.asked && !l.stream->answered()) answered = false;
        }
      }
      if (!answered) {
        if (now >= setupBy_) return Late();
        return WaitUntil(setupBy_);
      }
    }
    // A sound written to a stream that has run dry, a new one included,
    // starts where the server reads now, or its start would be skipped.
    // Written to a kept stream whose last samples are still to be played,
    // as when the server never said "started" for the last sound, or when
    // a deep sink held them, it goes behind them instead of over them. The
    // server's word that the stream ran dry may still be on its way; by the
    // clock it has, once those samples' time is past.
    const bool holding = reused_ && !stream_->ranDry();
    const bool behindLast = holding && (afterDeep_ || now < keptEnds_);
    seek_ = behindLast ? PA_SEEK_RELATIVE : PA_SEEK_RELATIVE_ON_READ;
    // Where the sound starts being read, on the clock.
    queuedStart_ = now;
    if (behindLast && afterDeep_) {
      queuedStart_ = stream_->answeredAt() + BytesTime(stream_->Unplayed().value_or(0), format);
    } else if (behindLast) {
      queuedStart_ = keptEnds_;
    }
    // A new stream's sound waits in silence for what the streams that
    // leave still hold of a deep sink's: the sink reads them side by side.
    SoundClock::duration lead{};
    if (!reused_) {
      for (const Leaving& l : leaving_) {
        if (!l.at && l.stream->answered() && !l.stream->ranDry()) {
          const auto holds =
              l.stream->Unplayed().value_or(0) + static_cast<std::int64_t>(l.stream->held());
          lead =
              std::max(lead, BytesTime(holds, l.stream->format()) - (now - l.stream->answeredAt()));
        }
      }
    }
    // A new stream on PulseAudio starts in silence, which the rewind at its
    // start may take: the sound's own if it begins with enough.
    if (!reused_ && !pipewire_) {
      const auto own = std::chrono::nanoseconds(static_cast<std::int64_t>(LeadingSilence(*sound_)) *
                                                1'000'000'000 / sound_->rate);
      lead = std::max(lead, SoundClock::duration(kLeadIn) - own);
    }
    if (lead > SoundClock::duration::zero()) {
      const std::size_t frames = static_cast<std::size_t>(
          std::chrono::duration_cast<microseconds>(lead).count() * sound_->rate / 1'000'000);
      leadBytes_.assign(frames * pa_frame_size(format), 0);
      lead_ = std::chrono::nanoseconds(static_cast<std::int64_t>(frames) * 1'000'000'000 /
                                       sound_->rate);
    }
    // The output itself queued that ahead of the sound: the server is not
    // late for it.
    doneBy_ += std::max<SoundClock::duration>(queuedStart_ - now, {}) + lead_;
    stream_->Writing();
  }
  const std::size_t total = leadBytes_.size() + soundBytes;
  // Behind a first sound that a deep sink has not begun to read, the
  // sound is held back until it does, and heard late.
  if (written_ == 0 && afterDeep_ && !stream_->read()) {
    stream_->Hold(bytes, soundBytes);
    deep_ = true;
    written_ = total;
  }
  while (written_ < total) {
    std::size_t room = pa_stream_writable_size(stream_->get());
    if (room == static_cast<std::size_t>(-1)) return Failed();
    // The server queues up to maxlength, far more than the short buffer
    // that sets the latency: handed the sound whole at once, a stream that
    // a busy machine does not get round to refilling still plays on
    // without a gap.
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_->get());
    if (granted) {
      const std::size_t atOnce = std::min<std::size_t>(total, granted->maxlength);
      if (written_ < atOnce) room = std::max(room, atOnce - written_);
    }
    if (room == 0) {
      if (now >= doneBy_) return Late();
      return WaitUntil(doneBy_);
    }
    const bool inLead = written_ < leadBytes_.size();
    const std::uint8_t* from =
        inLead ? leadBytes_.data() + written_ : bytes + (written_ - leadBytes_.size());
    const std::size_t left = inLead ? leadBytes_.size() - written_ : total - written_;
    const std::size_t chunk = std::min(room, left);
    const auto seek = written_ == 0 ? static_cast<pa_seek_mode_t>(seek_) : PA_SEEK_RELATIVE;
    if (!stream_->Write(from, chunk, seek)) return Failed();
    written_ += chunk;
  }
  if (!reused_) {
    pa_operation* uncork = pa_stream_cork(stream_->get(), 0, nullptr, nullptr);
    if (!uncork) return Failed();
    pa_operation_unref(uncork);
  }
  fedAt_ = notBefore_ = SoundClock::now();
  checking_ = false;
  stream_->AskLatency();
  return Then(Step::kPlayOut);
}

PulseOutput::Outcome PulseOutput::PlayOut() {
  if (Broken()) return Failed();
  if (FoundDeep()) return Then(Step::kHeard);
  const SoundClock::time_point now = SoundClock::now();
  const std::optional<SoundClock::time_point> started = stream_->StartedAt();
  const SoundClock::time_point start = (started ? *started : queuedStart_) + lead_;
  keptEnds_ = start + sound_->Length();
  const auto latency = stream_->SinkLatency().value_or(microseconds(0));
  SoundClock::time_point end = keptEnds_ + latency;
  // A PipeWire stream that had run dry says "started" within a period or
  // two; one that had not says nothing, and its sound plays behind the
  // last.
  if (!started && pipewire_) end = std::max(end, fedAt_ + kStartedWithin);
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
    notBefore_ = now + BytesTime(*unplayed, stream_->format()) +
                 stream_->SinkLatency().value_or(microseconds(0));
    return Then(Step::kPlayOut);
  }
  return Then(Step::kHeard);
}

PulseOutput::Outcome PulseOutput::Heard() {
  // A sink that takes the samples ahead of playing them may report them
  // read early, and on a deep sink the clock is all there is.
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
  // next; on a deep sink it still holds that sound.
  if (stream_ && result == Result::kPlayed) {
    kept_ = std::move(stream_);
    keptDeep_ = deep_;
  }
  stream_.reset();
  leadBytes_.clear();
  sound_ = nullptr;
  // Last: `done` may start the next sound.
  std::exchange(done_, nullptr)(result);
}

void PulseOutput::Leave() {
  const SoundClock::time_point now = SoundClock::now();
  std::optional<SoundClock::time_point> next;
  const auto lookAt = [&next](SoundClock::time_point t) { next = next ? std::min(*next, t) : t; };
  std::erase_if(leaving_, [&](Leaving& l) {
    Stream& stream = *l.stream;
    if (!ContextReady() || stream.state() != PA_STREAM_READY || now >= l.by) return true;
    if (stream.held() > 0) {
      lookAt(l.by);
      return false;
    }
    if (!l.at && stream.ranDry()) {
      // Read whole: what the sink holds of it is heard within its latency.
      l.at = now + stream.SinkLatency().value_or(microseconds(0));
    }
    if (l.at) {
      if (now >= *l.at) return true;
      lookAt(*l.at);
      return false;
    }
    if (!l.asked) {
      stream.AskLatency();
      l.asked = true;
    }
    if (!stream.answered()) {
      lookAt(l.by);
      return false;
    }
    l.asked = false;
    const auto latency = stream.SinkLatency().value_or(microseconds(0));
    const std::optional<std::int64_t> unplayed = stream.Unplayed();
    if (unplayed && *unplayed == 0) {
      l.at = stream.answeredAt() + latency;
      if (now >= *l.at) return true;
      lookAt(*l.at);
    } else {
      // A deep sink reads nothing until what it holds is through, and then
      // reads on at the sound's pace: asked again once that is past.
      lookAt(
          std::max(stream.answeredAt() + latency + BytesTime(unplayed.value_or(0), stream.format()),
                   now + std::chrono::milliseconds(20)));
    }
    return false;
  });
  if (next) {
    leave_.At(*next);
  } else {
    leave_.Cancel();
  }
}

}  // namespace morvesta
