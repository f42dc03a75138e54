// A timer and a call soon on a libpulse main loop: the window's own, or a
// plain one in the tests. They let the sound wait for the server and for
// the clock without ever waiting itself, and serve as the toss sound's loop
// (PulseLoop).
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/sound/sound_loop.h"
#include "platform/sound/sound_player.h"

struct pa_defer_event;
struct pa_mainloop_api;
struct pa_time_event;

namespace morvesta {

// Calls `fired` once a set time has come. The loop's timers run on the
// wall clock; one that wakes early, as a clock that was set back makes it,
// waits again for the rest.
class LoopTimer final : public SoundLoop::Timer {
 public:
  LoopTimer(pa_mainloop_api* loop, std::function<void()> fired);
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;
  ~LoopTimer() override;

  // Fires once, at `when` or soon after; replaces a time set before.
  void At(SoundClock::time_point when) override;
  void Cancel() override;

 private:
  static void OnTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  void Arm();

  pa_mainloop_api* loop_;
  std::function<void()> fired_;
  pa_time_event* event_ = nullptr;
  SoundClock::time_point when_{};
  bool set_ = false;
};

// Calls `call` on the loop's next round, once however often it was asked
// for in between: so that what a libpulse callback asks for runs outside
// of libpulse's own calls.
class LoopCall final : public SoundLoop::Call {
 public:
  LoopCall(pa_mainloop_api* loop, std::function<void()> call);
  LoopCall(const LoopCall&) = delete;
  LoopCall& operator=(const LoopCall&) = delete;
  ~LoopCall() override;

  void Soon() override;

 private:
  static void OnDefer(pa_mainloop_api*, pa_defer_event*, void* self);

  pa_mainloop_api* loop_;
  std::function<void()> call_;
  pa_defer_event* event_ = nullptr;
};

// The toss sound's loop, on a libpulse main loop that outlives it.
class PulseLoop final : public SoundLoop {
 public:
  explicit PulseLoop(pa_mainloop_api* loop) : loop_(loop) {}

  pa_mainloop_api* api() const { return loop_; }
  std::unique_ptr<Timer> NewTimer(std::function<void()> fired) override {
    return std::make_unique<LoopTimer>(loop_, std::move(fired));
  }
  std::unique_ptr<Call> NewCall(std::function<void()> call) override {
    return std::make_unique<LoopCall>(loop_, std::move(call));
  }

 private:
  pa_mainloop_api* loop_;
};

}  // namespace morvesta
