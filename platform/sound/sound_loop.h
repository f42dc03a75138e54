// The main loop that the toss sound runs on, as the sound sees it: timers,
// so that it can wait for the clock, and let the loop's other work go
// between the chunks of a long decode, without ever waiting itself. Each
// sound back end serves them from the loop the program runs.
#pragma once

#include <functional>
#include <memory>

#include "platform/sound/sound_player.h"

namespace morvesta {

class SoundLoop {
 public:
  // Calls its function once a set time has come, from the loop.
  class Timer {
   public:
    virtual ~Timer() = default;
    // Fires once, at `when` or soon after; replaces a time set before.
    virtual void At(SoundClock::time_point when) = 0;
    virtual void Cancel() = 0;
  };

  virtual ~SoundLoop() = default;
  // Each must be freed before the loop.
  virtual std::unique_ptr<Timer> NewTimer(std::function<void()> fired) = 0;
};

}  // namespace morvesta
