/*
 * Splits a wait into sleeps that end whenever the callback falls due.
 */
#include "platform/sound/keep_alive.h"

#include <algorithm>
#include <thread>

namespace morvesta {

void KeepAliveTicker::Tick() {
  const SoundClock::time_point now = SoundClock::now();
  if (now < Due()) return;
  // Taken before the call, so the callback's own duration counts towards the next period.
  last_ = now;
  if (keepAlive_) keepAlive_();
}

void KeepAliveTicker::WaitUntil(SoundClock::time_point until) {
  for (;;) {
    Tick();
    const SoundClock::time_point now = SoundClock::now();
    if (now >= until) return;
    std::this_thread::sleep_until(std::min(until, Due()));
  }
}

}  // namespace morvesta
