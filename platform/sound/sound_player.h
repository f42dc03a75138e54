// Something that plays the toss sound to its end. The window owns one and
// hands it the means to stay alive (keepAlive) while it waits.
#pragma once

#include <chrono>
#include <functional>

namespace morvesta {

// The longest that a run may keep the window from its events: 終了 and the
// close box act within this, and a window manager never sees it hang.
inline constexpr std::chrono::milliseconds kKeepAliveEvery{50};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;

  // Plays the sound and returns once it has been heard to its end (or, when
  // it cannot be played, once its length has passed in silence). While it
  // waits it calls keepAlive at least every kKeepAliveEvery; keepAlive may end the
  // process but must not re-enter Play.
  virtual void Play(const std::function<void()>& keepAlive) = 0;

  // No toss follows soon (a run has ended): lets the sound device sleep.
  virtual void Rest() {}
};

// Plays nothing and returns at once: for tests and benchmarks.
class SilentSound final : public SoundPlayer {
 public:
  void Play(const std::function<void()>&) override {}
};

}  // namespace morvesta
