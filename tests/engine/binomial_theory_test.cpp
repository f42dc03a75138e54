// The theory against values worked out by hand, and a tally's own mean and
// deviation beside it.

#include "platform/binomial_theory.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace morvesta {
namespace {

struct TheoryCase {
  int coins;
  std::vector<double> shares;  // rows 0 to coins; the rest must be 0
  double mean;
  double deviation;
};

TEST(BinomialTheoryTest, SharesMeanAndDeviationForEachCoinCount) {
  const TheoryCase cases[] = {
      {1, {0.5, 0.5}, 0.5, 0.5},
      {2, {0.25, 0.5, 0.25}, 1.0, 0.7071},
      {5, {0.03125, 0.15625, 0.3125, 0.3125, 0.15625, 0.03125}, 2.5, 1.1180},
      {10,
       {1 / 1024.0, 10 / 1024.0, 45 / 1024.0, 120 / 1024.0, 210 / 1024.0, 0.2461, 210 / 1024.0,
        120 / 1024.0, 45 / 1024.0, 10 / 1024.0, 1 / 1024.0},
       5.0,
       1.5811},
  };
  for (const TheoryCase& test : cases) {
    SCOPED_TRACE(test.coins);
    const BinomialTheory theory = TheoryOf(test.coins);
    double sum = 0;
    for (int k = 0; k < kTallyRows; ++k) {
      const double expected = k < static_cast<int>(test.shares.size()) ? test.shares[k] : 0.0;
      EXPECT_NEAR(theory.share[k], expected, 0.00005) << "row " << k;
      sum += theory.share[k];
    }
    EXPECT_DOUBLE_EQ(sum, 1.0);
    EXPECT_DOUBLE_EQ(theory.mean, test.mean);
    EXPECT_NEAR(theory.deviation, test.deviation, 0.00005);
  }
}

TEST(BinomialTheoryTest, TallyFiguresAreThePopulationsAndZeroForNothing) {
  struct Case {
    std::array<std::int16_t, kTallyRows> tally;
    int trials;
    double mean;
    double deviation;
  };
  const Case cases[] = {
      {{}, 0, 0, 0},
      // One row only: no spread at all.
      {{0, 0, 0, 7}, 7, 3, 0},
      // 0 and 2 heads once each: mean 1, each a distance 1 from it.
      {{1, 0, 1}, 2, 1, 1},
      // 1, 2, 2, 3 heads: mean 2, variance (1 + 0 + 0 + 1) / 4.
      {{0, 1, 2, 1}, 4, 2, 0.7071},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32767}, 32767, 10, 0},
  };
  for (const Case& test : cases) {
    const TallyFigures figures = FiguresOf(test.tally);
    EXPECT_EQ(figures.trials, test.trials);
    EXPECT_DOUBLE_EQ(figures.mean, test.mean);
    EXPECT_NEAR(figures.deviation, test.deviation, 0.00005);
  }
}

}  // namespace
}  // namespace morvesta
