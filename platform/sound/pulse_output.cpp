#include "platform/sound/pulse_output.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/sound/sample_format.h"

namespace morvesta {
namespace {

using std::chrono::microseconds;

// Owns one playback stream for the length of one sound: a new one, or the
// last sound's, drained and kept open for the next.
class Stream {
 public:
  explicit Stream(pa_stream* stream) : stream_(stream) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    Cancel(drain_);
    Cancel(timing_);
    Close();
    pa_stream_unref(stream_);
  }

  pa_stream* get() const { return stream_; }
  pa_stream_state_t state() const { return pa_stream_get_state(stream_); }

  // Asks the server how much the sink behind this stream holds before
  // anything of it is heard; `SinkLatency` tells once the answer is in.
  void AskLatency() { timing_ = pa_stream_update_timing_info(stream_, &Stream::OnTiming, this); }
  std::optional<microseconds> SinkLatency() const { return sinkLatency_; }

  bool StartDrain() {
    drain_ = pa_stream_drain(stream_, &Stream::OnDrained, this);
    return drain_ != nullptr;
  }
  bool drained() const { return drained_; }

  // Queues the stream's end for the server; the caller flushes it out.
  void Close() {
    if (!kept_ && PA_STREAM_IS_GOOD(state())) pa_stream_disconnect(stream_);
  }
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
  static void OnDrained(pa_stream*, int, void* self) {
    static_cast<Stream*>(self)->drained_ = true;
  }
  static void OnTiming(pa_stream* stream, int success, void* self) {
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (timing) static_cast<Stream*>(self)->sinkLatency_ = microseconds(timing->sink_usec);
  }

  pa_stream* stream_;
  pa_operation* drain_ = nullptr;
  pa_operation* timing_ = nullptr;
  bool drained_ = false;
  bool kept_ = false;
  std::optional<microseconds> sinkLatency_;
};

}  // namespace

PulseOutput::~PulseOutput() {
  Disconnect();
  if (loop_) pa_mainloop_free(loop_);
}

bool PulseOutput::ContextReady() const {
  return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

void PulseOutput::Disconnect() {
  CloseLingering();
  if (!context_) return;
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
  deepSinks_.clear();  // a new connection may number its sinks anew
}

bool PulseOutput::Pump(SoundClock::time_point deadline, KeepAliveTicker& ticker,
                       SoundClock::time_point wakeBy) {
  const SoundClock::time_point now = SoundClock::now();
  if (now >= deadline) return false;
  const auto wait =
      std::chrono::ceil<microseconds>(std::min({deadline, ticker.Due(), wakeBy}) - now);
  if (pa_mainloop_prepare(loop_, static_cast<int>(std::max<std::int64_t>(wait.count(), 0))) < 0 ||
      pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0) {
    return false;
  }
  ticker.Tick();
  return true;
}

void PulseOutput::Flush() {
  if (!loop_ || !context_) return;
  pa_mainloop_prepare(loop_, 0);
  pa_mainloop_poll(loop_);
  pa_mainloop_dispatch(loop_);
}

bool PulseOutput::EnsureConnected(SoundClock::time_point deadline, KeepAliveTicker& ticker) {
  if (!loop_) {
    loop_ = pa_mainloop_new();
    if (!loop_) return false;
  }
  if (context_) {
    // Between tosses nobody reads the connection, so a server that went
    // away since shows only now: look before trusting it.
    Flush();
    if (ContextReady()) return true;
    Disconnect();
  } else if (SoundClock::now() < retryAt_) {
    return false;
  }
  auto give_up = [&] {
    Disconnect();
    retryAt_ = SoundClock::now() + kRetryAfter;
    return false;
  };
  context_ = pa_context_new(pa_mainloop_get_api(loop_), "Morvesta");
  if (!context_) return give_up();
  // No autospawn: a desktop without a sound server stays without one.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return give_up();
  }
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) return true;
    if (!PA_CONTEXT_IS_GOOD(state) || !Pump(deadline, ticker)) return give_up();
  }
}

PulseOutput::Result PulseOutput::Play(const PcmSound& sound, SoundClock::time_point setupBy,
                                      SoundClock::time_point doneBy, KeepAliveTicker& ticker) {
  if (!EnsureConnected(setupBy, ticker)) return Result::kNoServer;

  const std::optional<pa_sample_spec> format = PlayableFormat(sound.rate, sound.channels);
  pa_channel_map map{};
  if (!format || !pa_channel_map_init_extend(&map, format->channels, PA_CHANNEL_MAP_DEFAULT)) {
    return Result::kRejected;
  }
  // The last sound's stream, drained and still open, plays this one too if
  // its format is the same: a new stream costs PipeWire some 20 ms.
  const pa_sample_spec* lastSpec = lingering_ ? pa_stream_get_sample_spec(lingering_) : nullptr;
  const bool reused = lingering_ && pa_stream_get_state(lingering_) == PA_STREAM_READY &&
                      lastSpec && pa_sample_spec_equal(lastSpec, &*format);
  pa_stream* raw = nullptr;
  if (reused) {
    raw = lingering_;
    lingering_ = nullptr;
  } else {
    raw = pa_stream_new(context_, "toss", &*format, &map);
  }
  if (!raw) return Result::kRejected;
  Stream stream(raw);

  if (!reused) {
    pa_buffer_attr buffer;
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength =
        static_cast<std::uint32_t>(pa_usec_to_bytes(microseconds(kStreamBuffer).count(), &*format));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream.get(), nullptr, &buffer, PA_STREAM_ADJUST_LATENCY,
                                   nullptr, nullptr) < 0) {
      return Result::kRejected;
    }
  }
  // The sound has not ended before its length has passed since it was
  // asked for.
  const SoundClock::time_point heardTo = SoundClock::now() + sound.Length();

  // A stream that fails while the connection stays up is the server's "no"
  // to this sound; a connection that fails means the server is gone; a
  // wait past its deadline means it hangs, and the connection is dropped.
  auto failed = [&]() {
    if (ContextReady()) {
      const int error = pa_context_errno(context_);
      if (error == PA_ERR_NOTSUPPORTED || error == PA_ERR_INVALID || error == PA_ERR_TOOLARGE) {
        return Result::kRejected;
      }
    }
    Disconnect();
    return Result::kNoServer;
  };
  auto timedOut = [&]() {
    Disconnect();
    return Result::kLate;
  };
  auto broken = [&]() { return !ContextReady() || !PA_STREAM_IS_GOOD(stream.state()); };

  bool heardWhole = false;  // and so worth keeping until the next stream
  const Result result = [&]() {
    while (stream.state() != PA_STREAM_READY) {
      if (broken()) return failed();
      if (!Pump(setupBy, ticker)) return timedOut();
    }
    // A sink that was once found deep stays so: what it holds drains away
    // between refills, so that a later look may catch it nearly empty.
    const std::uint32_t sink = pa_stream_get_device_index(stream.get());
    bool deep = deepSinks_.contains(sink);
    if (!deep) stream.AskLatency();
    // The new stream holds the sink now, so the last one may go.
    CloseLingering();

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(sound.samples.data());
    const std::size_t total = sound.samples.size() * sizeof(sound.samples[0]);
    // The server queues up to maxlength, far more than the short buffer
    // that sets the latency: handed the sound whole at once, a stream that
    // a busy machine does not get round to refilling still plays on
    // without a gap.
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream.get());
    const std::size_t upFront = granted ? std::min<std::size_t>(total, granted->maxlength) : 0;
    std::size_t written = 0;
    bool draining = false;
    while (!deep && !(draining && stream.drained())) {
      if (broken()) return failed();
      if (stream.SinkLatency() > kHeardInTime) {
        deep = true;
        deepSinks_.insert(sink);
        break;
      }
      std::size_t room = written < total ? pa_stream_writable_size(stream.get()) : 0;
      if (room == static_cast<std::size_t>(-1)) return failed();
      if (written == 0) room = std::max(room, upFront);
      if (room > 0) {
        const std::size_t chunk = std::min(room, total - written);
        // A drained stream's server went on reading past its end: the
        // sound starts where it reads now, or its start would fall behind.
        const pa_seek_mode_t seek =
            reused && written == 0 ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE;
        if (pa_stream_write(stream.get(), bytes + written, chunk, nullptr, 0, seek) < 0) {
          return failed();
        }
        written += chunk;
        continue;
      }
      if (written == total && !draining) {
        // Draining also starts a stream whose sound is shorter than its
        // buffer.
        if (!stream.StartDrain()) return failed();
        draining = true;
        continue;
      }
      if (!Pump(doneBy, ticker)) return timedOut();
    }
    heardWhole = !deep;
    // A sink that takes the samples ahead of playing them may report them
    // drained early, and on a deep sink the stream's clock is all there is.
    while (SoundClock::now() < heardTo) {
      if (broken()) return failed();
      if (!Pump(heardTo, ticker)) break;
    }
    return Result::kPlayed;
  }();

  if (heardWhole && result == Result::kPlayed) {
    lingering_ = stream.Keep();
  } else {
    stream.Close();
    Flush();
  }
  return result;
}

void PulseOutput::CloseLingering() {
  if (!lingering_) return;
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(lingering_))) pa_stream_disconnect(lingering_);
  pa_stream_unref(lingering_);
  lingering_ = nullptr;
}

void PulseOutput::Rest() {
  CloseLingering();
  Flush();
}

}  // namespace morvesta
