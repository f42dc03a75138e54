#include "platform/sound/pulse_output.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstdint>

namespace morvesta {
namespace {

// Owns one playback stream for the length of one sound. A new stream per
// sound costs a round trip or two, but a reused one was heard to lose the
// start of each sound on PipeWire.
class Stream {
 public:
  explicit Stream(pa_stream* stream) : stream_(stream) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (drain_) {
      pa_operation_cancel(drain_);
      pa_operation_unref(drain_);
    }
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }

  pa_stream* get() const { return stream_; }
  pa_stream_state_t state() const { return pa_stream_get_state(stream_); }

  bool StartDrain() {
    drain_ = pa_stream_drain(stream_, &Stream::OnDrained, this);
    return drain_ != nullptr;
  }
  bool drained() const { return drained_; }

 private:
  static void OnDrained(pa_stream*, int, void* self) {
    static_cast<Stream*>(self)->drained_ = true;
  }

  pa_stream* stream_;
  pa_operation* drain_ = nullptr;
  bool drained_ = false;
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
  if (!context_) return;
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

bool PulseOutput::Pump(SoundClock::time_point deadline, KeepAliveTicker& ticker) {
  const SoundClock::time_point now = SoundClock::now();
  if (now >= deadline) return false;
  const auto wait =
      std::chrono::ceil<std::chrono::microseconds>(std::min(deadline, ticker.Due()) - now);
  if (pa_mainloop_prepare(loop_, static_cast<int>(std::max<std::int64_t>(wait.count(), 0))) < 0 ||
      pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0) {
    return false;
  }
  ticker.Tick();
  return true;
}

bool PulseOutput::EnsureConnected(SoundClock::time_point deadline, KeepAliveTicker& ticker) {
  if (!loop_) {
    loop_ = pa_mainloop_new();
    if (!loop_) return false;
  }
  if (context_) {
    // Between tosses nobody reads the connection, so a server that went
    // away since shows only now: look before trusting it.
    pa_mainloop_prepare(loop_, 0);
    pa_mainloop_poll(loop_);
    pa_mainloop_dispatch(loop_);
    if (ContextReady()) return true;
    Disconnect();
  }
  context_ = pa_context_new(pa_mainloop_get_api(loop_), "Morvesta");
  if (!context_) return false;
  // No autospawn: a desktop without a sound server stays without one.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    Disconnect();
    return false;
  }
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) return true;
    if (!PA_CONTEXT_IS_GOOD(state) || !Pump(deadline, ticker)) {
      Disconnect();
      return false;
    }
  }
}

PulseOutput::Result PulseOutput::Play(const PcmSound& sound, SoundClock::time_point setupBy,
                                      SoundClock::time_point doneBy, KeepAliveTicker& ticker) {
  if (!EnsureConnected(setupBy, ticker)) return Result::kUnavailable;

  pa_sample_spec format{};
  format.format = PA_SAMPLE_S16NE;
  format.rate = static_cast<std::uint32_t>(sound.rate);
  format.channels = static_cast<std::uint8_t>(sound.channels);
  pa_channel_map map{};
  if (!pa_sample_spec_valid(&format) ||
      !pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT)) {
    return Result::kRejected;
  }
  pa_stream* raw = pa_stream_new(context_, "toss", &format, &map);
  if (!raw) return Result::kRejected;
  Stream stream(raw);
  if (pa_stream_connect_playback(stream.get(), nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                 nullptr) < 0) {
    return Result::kRejected;
  }

  // A stream that fails while the connection stays up is the server's "no"
  // to this sound; a connection that fails, or a wait past its deadline,
  // means the server is gone or hangs, and the connection is dropped.
  auto failed = [&]() {
    if (ContextReady()) {
      const int error = pa_context_errno(context_);
      if (error == PA_ERR_NOTSUPPORTED || error == PA_ERR_INVALID || error == PA_ERR_TOOLARGE) {
        return Result::kRejected;
      }
    }
    Disconnect();
    return Result::kUnavailable;
  };
  auto timedOut = [&]() {
    Disconnect();
    return Result::kUnavailable;
  };
  auto broken = [&]() { return !ContextReady() || !PA_STREAM_IS_GOOD(stream.state()); };

  while (stream.state() != PA_STREAM_READY) {
    if (broken()) return failed();
    if (!Pump(setupBy, ticker)) return timedOut();
  }

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(sound.samples.data());
  const std::size_t total = sound.samples.size() * sizeof(sound.samples[0]);
  std::size_t written = 0;
  while (written < total) {
    if (broken()) return failed();
    const std::size_t room = pa_stream_writable_size(stream.get());
    if (room == static_cast<std::size_t>(-1)) return failed();
    if (room > 0) {
      const std::size_t chunk = std::min(room, total - written);
      if (pa_stream_write(stream.get(), bytes + written, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        return failed();
      }
      written += chunk;
    } else if (!Pump(doneBy, ticker)) {
      return timedOut();
    }
  }

  // Draining also starts a stream whose sound is shorter than its buffer.
  if (!stream.StartDrain()) return failed();
  while (!stream.drained()) {
    if (broken()) return failed();
    if (!Pump(doneBy, ticker)) return timedOut();
  }
  return Result::kPlayed;
}

}  // namespace morvesta
