// One coin-tossing experiment: its state, the reset, the toss, the record of
// a trial and the run. It leaves every picture, text, sound and number
// conversion to WindowOps and the value steps, and handles no errors.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>

#include "engine/run_coroutine.h"
#include "platform/controls.h"
#include "platform/uniform_random.h"
#include "platform/window_ops.h"

namespace morvesta {

class Experiment {
 public:
  Experiment(WindowOps& window, UniformRandom& random) : window_(window), random_(random) {}

  // What a run's end hands on: null, or the OverflowError from the boxes
  // that stopped it at the step that failed.
  using RunEnded = std::function<void(std::exception_ptr stopped)>;

  // The click on スタート: reset, read the trial count, then toss and record
  // trial after trial, each record once its toss's sound has been heard.
  // Returns as soon as a sound is playing, and goes on when the window says
  // it has been heard; `ended` is called once the run is over, which may be
  // before Run returns. No second run starts before `ended`.
  void Run(RunEnded ended);

  void ResetTally();
  void TossCoins();
  void RecordTrial();

  // How many coins the last toss of the run tossed: 1 to 10, or 0 while
  // the run has tossed none.
  std::int16_t CoinsTossed() const { return tossed_; }
  // The coins that a toss would toss, as the coin box reads now: 1 to 10.
  // Throws OverflowError as a toss would.
  std::int16_t ReadCoinCount();

  // The state, read and written directly by the procedures above and shown
  // as it stands by the window. Each array has one slot more than the
  // window has coins or rows; that last slot is never used and stays 0.
  std::array<std::int16_t, kCoinBoxes + 1> CoinFace{};  // 1 heads, 0 tails
  std::int16_t TrialsDone = 0;
  std::array<std::int16_t, kTallyRows + 1> HeadTally{};  // slot k: trials with k heads
  std::int16_t TrialsPlanned = 0;

 private:
  RunCoroutine Trials();
  // Waits, inside Trials, for the sound that the last TossCoins started.
  auto SoundHeard();
  void Heard();
  void Resume();

  WindowOps& window_;
  UniformRandom& random_;
  RunCoroutine run_;
  RunEnded ended_;
  std::int16_t tossed_ = 0;
  bool heard_ = false;    // the last toss's sound has ended
  bool waiting_ = false;  // and Trials waits for it
};

}  // namespace morvesta
