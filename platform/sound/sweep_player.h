// Something that plays the tally's sweep (tally_sweep.h) without waiting for
// it, and can silence it at once: the sweep is long, and whoever listens
// may have heard enough of it.
#pragma once

#include <functional>

#include "platform/sound/pcm_sound.h"

namespace morvesta {

class SweepPlayer {
 public:
  virtual ~SweepPlayer() = default;

  // Starts `sweep` and returns at once; `heard` is called when it has been
  // heard to its end (or, when it cannot be played, once its length has
  // passed in silence), from the sound's main loop and never before
  // PlaySweep has returned. Not called again before `heard` or StopSweep.
  virtual void PlaySweep(PcmSound sweep, std::function<void()> heard) = 0;

  // Silences the sweep at once; its `heard` is not called. Nothing to do
  // when none is playing.
  virtual void StopSweep() = 0;
};

}  // namespace morvesta
