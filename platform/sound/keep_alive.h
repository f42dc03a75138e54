// Paces the calls of the window's keepAlive while a sound is waited for,
// and waits in silence when there is nothing to play.
#pragma once

#include <chrono>
#include <functional>

#include "platform/sound/sound_player.h"

namespace morvesta {

using SoundClock = std::chrono::steady_clock;

class KeepAliveTicker {
 public:
  // Well inside kKeepAliveEvery, so that a late wake-up of the waiting
  // thread still keeps it in time.
  static constexpr std::chrono::milliseconds kEvery = kKeepAliveEvery / 5;

  explicit KeepAliveTicker(const std::function<void()>& keepAlive)
      : keepAlive_(keepAlive), last_(SoundClock::now()) {}

  // When keepAlive is next due; a wait must not run past it.
  SoundClock::time_point Due() const { return last_ + kEvery; }

  // Calls keepAlive if it is due.
  void Tick();

  // Waits without sound until `until`, ticking on the way.
  void WaitUntil(SoundClock::time_point until);

 private:
  const std::function<void()>& keepAlive_;
  SoundClock::time_point last_;
};

}  // namespace morvesta
