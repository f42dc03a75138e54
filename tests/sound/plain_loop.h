// A plain libpulse main loop, standing in for the window's in the sound's
// tests and benchmark: it runs a toss until its sound has been heard, and
// can do something of the test's own at a chosen moment meanwhile.
#pragma once

#include <pulse/mainloop.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sound/pulse/loop_timer.h"
#include "platform/sound/pulse/pulse_loop.h"
#include "platform/sound/pulse/pulse_output.h"
#include "platform/sound/sound_player.h"
#include "platform/sound/toss_sound.h"

namespace morvesta::testing {

class PlainLoop {
 public:
  PlainLoop() : loop_(pa_mainloop_new()) {}
  PlainLoop(const PlainLoop&) = delete;
  PlainLoop& operator=(const PlainLoop&) = delete;
  ~PlainLoop() {
    timers_.clear();
    pa_mainloop_free(loop_);
  }

  pa_mainloop_api* api() { return pa_mainloop_get_api(loop_); }
  // The toss sound on this loop, as the program makes it on the window's,
  // looking for its file in `folders`.
  TossSound Sound(std::vector<std::filesystem::path> folders) {
    return TossSound(port_, std::make_unique<PulseOutput>(api()), std::move(folders));
  }
  // For a test that goes round the loop itself.
  pa_mainloop* raw() { return loop_; }

  // Runs the loop until `done` holds, or it fails (then false).
  bool RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) return false;
    }
    return true;
  }

  // One toss, from Play to its sound's end: how long it took, or zero if
  // the loop failed.
  SoundClock::duration Toss(SoundPlayer& sound) {
    const auto start = SoundClock::now();
    bool heard = false;
    sound.Play([&heard] { heard = true; });
    if (!RunUntil([&heard] { return heard; })) return {};
    const auto took = SoundClock::now() - start;
    Settle();
    return took;
  }

  // Runs what is due without waiting, as the window's loop would go on
  // to do at once: what the sound queued for its server goes out.
  void Settle() {
    for (int round = 0; round < 10 && pa_mainloop_iterate(loop_, 0, nullptr) > 0; ++round) {
    }
  }

  // Runs the loop for a while: what the sound queued for its server goes
  // out, and what the server says comes in.
  void RunFor(SoundClock::duration span) {
    bool over = false;
    After(span, [&over] { over = true; });
    RunUntil([&over] { return over; });
  }

  // Calls `what` once, `after` from now, while the loop runs.
  void After(SoundClock::duration after, std::function<void()> what) {
    timers_.push_back(std::make_unique<LoopTimer>(api(), std::move(what)));
    timers_.back()->At(SoundClock::now() + after);
  }

 private:
  pa_mainloop* loop_;
  PulseLoop port_{pa_mainloop_get_api(loop_)};
  std::vector<std::unique_ptr<LoopTimer>> timers_;
};

}  // namespace morvesta::testing
