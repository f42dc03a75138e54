// One coin-tossing experiment: its state, the reset, the toss, the record of
// a trial and the run. It leaves every picture, text, sound and number
// conversion to WindowOps and the value steps, and handles no errors.
#pragma once

#include <array>
#include <cstdint>

#include "platform/uniform_random.h"
#include "platform/window_ops.h"

namespace morvesta {

class Experiment {
 public:
  Experiment(WindowOps& window, UniformRandom& random) : window_(window), random_(random) {}

  // The click on スタート: reset, read the trial count, toss and record.
  // An OverflowError from the boxes escapes at the step that failed.
  void Run();

  void ResetTally();
  void TossCoins();
  void RecordTrial();

  // The state, read and written directly by the procedures above and shown
  // as it stands by the window. Slot 10 of CoinFace and slot 11 of
  // HeadTally are never used and stay 0.
  std::array<std::int16_t, 11> CoinFace{};  // 1 heads, 0 tails
  std::int16_t TrialsDone = 0;
  std::array<std::int16_t, 12> HeadTally{};  // slot k: trials with k heads
  std::int16_t TrialsPlanned = 0;

 private:
  std::int16_t ReadCoinCount();

  WindowOps& window_;
  UniformRandom& random_;
};

}  // namespace morvesta
