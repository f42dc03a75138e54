// Something that plays the toss sound to its end without waiting for it:
// it says when the sound is over through a callback from its main loop.
#pragma once

#include <chrono>
#include <functional>

namespace morvesta {

using SoundClock = std::chrono::steady_clock;

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;

  // Starts the sound and returns at once; `heard` is called when it has
  // been heard to its end (or, when it cannot be played, once its length
  // has passed in silence), from the sound's main loop and never before
  // Play has returned. Play is not called again before that.
  virtual void Play(std::function<void()> heard) = 0;

  // No toss follows soon (a run has ended): lets the sound device sleep.
  virtual void Rest() {}
};

}  // namespace morvesta
