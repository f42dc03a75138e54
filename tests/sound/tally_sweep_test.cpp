// The tally heard as a graph: which rows sound as which notes, and the
// synthesised sweep measured on its samples, slot by slot.
#include "platform/sound/tally_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace morvesta {
namespace {

// Marks a row without a note, whose slot the sweep fills with a click.
constexpr std::optional<int> kClick = std::nullopt;

struct MappingCase {
  std::string name;
  std::vector<std::int16_t> tally;
  // Rows 0 to coins are played, so 2 coins give 3 notes however long the tally is.
  int coins;
  std::vector<std::optional<int>> notes;  // one a row played
};

// Named in listings by its name, not by its bytes.
void PrintTo(const MappingCase& c, std::ostream* out) {
  *out << c.name;
}

class SweepMappingTest : public ::testing::TestWithParam<MappingCase> {};

// In one_peak the largest count is 6, so a count of 1 gives 57 + round(4) = 61 and 4 gives 57 + 16
// = 73. Only played rows set the largest: {1, 2, 3, 4} with 2 coins is scaled by 3, giving 65, 73,
// 81, where scaling by 4 would give 63, 69, 75. A tiny share still sounds as note 57; only a count
// of zero becomes a click.
TEST_P(SweepMappingTest, RowsSoundAsTheirShareOfTheLargestCount) {
  const MappingCase& c = GetParam();
  const std::vector<SweepSlot> slots = SweepSlots(c.tally, c.coins);
  // Fatal on a mismatch, because the loop indexes c.notes by slot.
  ASSERT_EQ(slots.size(), c.notes.size());
  for (std::size_t row = 0; row < slots.size(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(slots[row].row, static_cast<int>(row));
    EXPECT_EQ(slots[row].note, c.notes[row]);
  }
}

// Notes are 57 + round(24 × count ÷ largest): A3 near zero, A5 at the peak.
INSTANTIATE_TEST_SUITE_P(
    Tallies, SweepMappingTest,
    ::testing::Values(MappingCase{"one_peak", {1, 4, 6, 4, 1}, 4, {61, 73, 81, 73, 61}},
                      MappingCase{"flat", {5, 5, 5}, 2, {81, 81, 81}},
                      MappingCase{"single_row", {0, 0, 7, 0}, 3, {kClick, kClick, 81, kClick}},
                      MappingCase{"ties_at_the_top", {3, 3, 1}, 2, {81, 81, 65}},
                      MappingCase{"two_coins", {25, 50, 25}, 2, {69, 81, 69}},
                      MappingCase{"ten_coins",
                                  {0, 1, 4, 11, 20, 25, 20, 11, 4, 1, 0},
                                  10,
                                  {kClick, 58, 61, 68, 76, 81, 76, 68, 61, 58, kClick}},
                      MappingCase{"most_beside_one", {32767, 1}, 1, {81, 57}},
                      MappingCase{
                          "rows_past_the_coins_are_not_played", {1, 2, 3, 4}, 2, {65, 73, 81}},
                      MappingCase{"nothing_tallied", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, {}}),
    [](const auto& info) { return info.param.name; });

// The samples of one channel from `from` for `count` frames, as doubles.
std::vector<double> Channel(const PcmSound& sound, int channel, std::size_t from,
                            std::size_t count) {
  std::vector<double> out;
  for (std::size_t f = from; f < from + count; ++f) {
    // Frames are interleaved left, right: channel 1 of frame 3 is samples[7].
    out.push_back(sound.samples[f * 2 + static_cast<std::size_t>(channel)]);
  }
  return out;
}

// Multiplies before dividing, so 250 ms at 44100 Hz comes to 11025 frames; a fraction of a frame
// is dropped.
std::size_t Frames(std::chrono::milliseconds span) {
  return static_cast<std::size_t>(span.count()) * kSweepRate / 1000;
}

// The frequency by its rising zero crossings, found between samples.
double MeasuredHz(const std::vector<double>& x) {
  std::optional<double> first;
  double last = 0;
  int crossings = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      // A straight line between the two samples gives the crossing: -100 followed by 300 crosses a
      // quarter of the way along.
      const double at = static_cast<double>(i - 1) + -x[i - 1] / (x[i] - x[i - 1]);
      if (!first) first = at;
      last = at;
      ++crossings;
    }
  }
  // The first and last of n crossings enclose n - 1 periods, so x needs at least two. Crossings at
  // 10, 110 and 210 give 2 × 44100 / 200 = 441 Hz.
  return (crossings - 1) * kSweepRate / (last - *first);
}

// Ten times the log of the mean square, which equals twenty times the log of the RMS. The
// reference is a sample value of 1, not full scale, so a steady 1000 reads 60 dB; the tests use
// only differences between two results.
double RmsDb(const std::vector<double>& x) {
  double sum = 0;
  for (double v : x) sum += v * v;
  return 10 * std::log10(sum / static_cast<double>(x.size()));
}

double Peak(const std::vector<double>& x) {
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::abs(v));
  return peak;
}

TEST(SweepSoundTest, EachSlotSoundsItsNoteOrAClickAndNothingElse) {
  const std::vector<SweepSlot> slots = {{0, 57}, {1, kClick}, {2, 81}, {3, 69}, {4, 58}};
  const PcmSound sound = SweepSound(slots);
  EXPECT_EQ(sound.rate, 44100);
  EXPECT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.Frames(), 11466u + 5 * 11025u) << "260 ms, then 250 ms a slot";

  const std::size_t lead = Frames(kSweepLead), slot = Frames(kSweepSlot);
  const std::size_t note = Frames(kSweepNote), click = Frames(kSweepClick);
  EXPECT_EQ(Peak(Channel(sound, 0, 0, lead)), 0) << "the screen reader's echo goes first";
  std::vector<double> loudness;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    SCOPED_TRACE(s);
    const std::size_t at = lead + s * slot;
    const std::vector<double> left = Channel(sound, 0, at, note);
    const std::vector<double> right = Channel(sound, 1, at, note);
    std::vector<double> mono(note);
    // The pan shares a note between the channels, so pitch and loudness are taken from the sum; in
    // doubles it may pass the 16-bit range.
    for (std::size_t i = 0; i < note; ++i) mono[i] = left[i] + right[i];
    EXPECT_EQ(Peak(Channel(sound, 0, at + note, slot - note)), 0);
    EXPECT_EQ(Peak(Channel(sound, 1, at + note, slot - note)), 0);
    EXPECT_LT(Peak(left), 32767) << "no clipping";
    EXPECT_LT(Peak(right), 32767) << "no clipping";
    // Faded in and out: no step at either edge.
    EXPECT_LT(std::abs(mono.front()), 100);
    EXPECT_LT(std::abs(mono.back()), 100);
    if (slots[s].note) {
      const double hz = 440 * std::pow(2.0, (*slots[s].note - 69) / 12.0);
      // One percent is well inside a semitone, which is about six percent, so a neighbouring note
      // fails.
      EXPECT_NEAR(MeasuredHz(mono), hz, hz * 0.01);
      loudness.push_back(RmsDb(mono));
      EXPECT_GT(Peak(mono), 8000) << "clearly heard";
    } else {
      EXPECT_GT(Peak(mono), 1000) << "an empty row's slot is still heard";
      const std::vector<double> after(mono.begin() + static_cast<std::ptrdiff_t>(click),
                                      mono.end());
      EXPECT_EQ(Peak(after), 0) << "a click, not a note";
    }
  }
  // Holds one level per slot with a note, four here; minmax needs at least one.
  const auto [quietest, loudest] = std::ranges::minmax(loudness);
  EXPECT_LT(loudest - quietest, 1.0) << "equal loudness across the range, in dB";

  // Left of the middle at the first slot, right of it at the last.
  const auto power = [&](int channel, std::size_t s) {
    return RmsDb(Channel(sound, channel, lead + s * slot, note));
  };
  EXPECT_GT(power(0, 0), power(1, 0));
  EXPECT_LT(power(0, 4), power(1, 4));
}

// Twelve notes double the frequency, so 57 and 81 lie an octave either side of 69. Note 60 is nine
// semitones below it: 440 × 2^(-9/12).
TEST(SweepSoundTest, NoteFrequenciesAreEqualTempered) {
  EXPECT_DOUBLE_EQ(NoteHz(69), 440.0);
  EXPECT_DOUBLE_EQ(NoteHz(57), 220.0);
  EXPECT_DOUBLE_EQ(NoteHz(81), 880.0);
  EXPECT_NEAR(NoteHz(60), 261.626, 0.001);
}

}  // namespace
}  // namespace morvesta
