/*
 * Turns a steady-clock time into a wall-clock event of libpulse: At records the time, Arm sets the
 * event by what is left, and OnTime either calls back or arms again.
 */
#include "platform/sound/pulse/loop_timer.h"

#include <pulse/mainloop-api.h>
#include <pulse/timeval.h>

#include <chrono>
#include <new>

namespace morvesta {

LoopTimer::LoopTimer(pa_mainloop_api* loop, std::function<void()> fired)
    : loop_(loop), fired_(std::move(fired)) {
  // Made once, disabled: a loop that cannot even make an event is out of
  // memory, as libpulse's own loops would abort.
  event_ = loop_->time_new(loop_, nullptr, &LoopTimer::OnTime, this);
  if (!event_) throw std::bad_alloc();
}

LoopTimer::~LoopTimer() {
  loop_->time_free(event_);
}

void LoopTimer::At(SoundClock::time_point when) {
  when_ = when;
  set_ = true;
  Arm();
}

void LoopTimer::Cancel() {
  set_ = false;
  loop_->time_restart(event_, nullptr);
}

void LoopTimer::Arm() {
  // Rounded up, 1.2 µs to 2 µs: cut down to 1, the event could come before when_ and need arming
  // again.
  const auto wait = std::chrono::ceil<std::chrono::microseconds>(when_ - SoundClock::now());
  timeval at{};
  pa_gettimeofday(&at);
  if (wait.count() > 0) pa_timeval_add(&at, static_cast<pa_usec_t>(wait.count()));
  loop_->time_restart(event_, &at);
}

void LoopTimer::OnTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto& timer = *static_cast<LoopTimer*>(self);
  if (!timer.set_) return;
  if (SoundClock::now() < timer.when_) {
    timer.Arm();
    return;
  }
  // Cleared before the call, which may set a new time through At; done after it, this would cancel
  // that.
  timer.set_ = false;
  timer.loop_->time_restart(timer.event_, nullptr);
  timer.fired_();
}

}  // namespace morvesta
