// The toss sound's loop on Qt's own event loop, the window's: each timer a
// precise single-shot QTimer, so that the sound needs nothing of a sound
// server's client library to wait for the clock.
#pragma once

#include <functional>
#include <memory>

#include "platform/sound/sound_loop.h"

namespace morvesta {

class QtSoundLoop final : public SoundLoop {
 public:
  std::unique_ptr<Timer> NewTimer(std::function<void()> fired) override;
};

}  // namespace morvesta
