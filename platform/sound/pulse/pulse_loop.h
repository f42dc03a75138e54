// The toss sound's loop on a libpulse main loop that outlives it: a plain
// one, as the sound's tests and benchmark run it without Qt.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/sound/pulse/loop_timer.h"
#include "platform/sound/sound_loop.h"

struct pa_mainloop_api;

namespace morvesta {

class PulseLoop final : public SoundLoop {
 public:
  explicit PulseLoop(pa_mainloop_api* loop) : loop_(loop) {}

  std::unique_ptr<Timer> NewTimer(std::function<void()> fired) override {
    return std::make_unique<LoopTimer>(loop_, std::move(fired));
  }

 private:
  pa_mainloop_api* loop_;
};

}  // namespace morvesta
