// What a tally of fair coin tosses tends to: for n coins, the share of the
// trials that show k heads is C(n, k) / 2ⁿ, their mean n / 2 and their
// standard deviation √n / 2. And the same two figures of a tally as it
// stands, for setting the one beside the other. Plain numbers, no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/controls.h"

namespace morvesta {

struct BinomialTheory {
  // Slot k: the share of the trials with k heads; 0 beyond the coins.
  std::array<double, kTallyRows> share{};
  double mean = 0;
  double deviation = 0;
};

// The theory for `coins` coins, 1 to 10 (a tally has no more rows).
BinomialTheory TheoryOf(int coins);

struct TallyFigures {
  int trials = 0;
  // Of the heads per trial, over the tally's trials; the deviation is the
  // population's, as the theory's is. Both 0 when nothing is tallied.
  double mean = 0;
  double deviation = 0;
};

// `tally` slot k: the trials with k heads.
TallyFigures FiguresOf(std::span<const std::int16_t> tally);

}  // namespace morvesta
