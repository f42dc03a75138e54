#include "platform/binomial_theory.h"

#include <algorithm>
#include <cmath>

namespace morvesta {

BinomialTheory TheoryOf(int coins) {
  const int n = std::clamp(coins, 0, kTallyRows - 1);
  BinomialTheory theory;
  // Pascal's row, built up exactly: every C(10, k) is well within a double.
  std::array<double, kTallyRows> row{};
  row[0] = 1;
  for (int m = 1; m <= n; ++m) {
    for (int k = m; k > 0; --k) row[k] += row[k - 1];
  }
  const double all = std::ldexp(1.0, n);
  for (int k = 0; k <= n; ++k) theory.share[k] = row[k] / all;
  theory.mean = n / 2.0;
  theory.deviation = std::sqrt(static_cast<double>(n)) / 2;
  return theory;
}

TallyFigures FiguresOf(std::span<const std::int16_t> tally) {
  TallyFigures figures;
  double sum = 0, squares = 0;
  for (std::size_t k = 0; k < tally.size(); ++k) {
    figures.trials += tally[k];
    sum += static_cast<double>(k) * tally[k];
    squares += static_cast<double>(k * k) * tally[k];
  }
  if (figures.trials <= 0) return TallyFigures{};
  figures.mean = sum / figures.trials;
  // Never below 0, however the rounding falls for a tally of one row.
  figures.deviation =
      std::sqrt(std::max(0.0, squares / figures.trials - figures.mean * figures.mean));
  return figures;
}

}  // namespace morvesta
