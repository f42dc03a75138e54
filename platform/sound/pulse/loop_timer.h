// SoundLoop's timer on a libpulse main loop: the window's own, served from
// Qt's event loop (QtPulseLoop), or a plain one in the tests.
#pragma once

#include <functional>

#include "platform/sound/sound_loop.h"
#include "platform/sound/sound_player.h"

struct pa_mainloop_api;
struct pa_time_event;

namespace morvesta {

// libpulse's time events run on the wall clock; one that wakes early, as a
// clock that was set back makes it, waits again for the rest.
class LoopTimer final : public SoundLoop::Timer {
 public:
  LoopTimer(pa_mainloop_api* loop, std::function<void()> fired);
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;
  ~LoopTimer() override;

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

}  // namespace morvesta
