// The tally heard as a graph: which rows sound as which notes, and the
// synthesised sweep measured on its samples, slot by slot.
#include "platform/sound/tally_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sound/wav_decoding.h"

namespace morvesta {
namespace {

// Loudness as EBU R 128 weighs it (ITU-R BS.1770: the K filter, then the
// mean square summed over the channels), over the whole of a short sound,
// which is shorter than the 400 ms blocks that gating works on.
double Loudness(const std::vector<std::int16_t>& samples, int channels, int rate) {
  struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double Run(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };
  const auto shelf = [rate] {
    const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(std::numbers::pi * f0 / rate), vh = std::pow(10.0, gain / 20);
    const double vb = std::pow(vh, 0.4996667741545416), a0 = 1 + k / q + k * k;
    return Biquad{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
                  (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  };
  const auto highPass = [rate] {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / rate), a0 = 1 + k / q + k * k;
    return Biquad{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  };
  double sum = 0;
  const std::size_t frames = samples.size() / channels;
  for (int c = 0; c < channels; ++c) {
    Biquad first = shelf(), second = highPass();
    for (std::size_t i = 0; i < frames; ++i) {
      const double y = second.Run(first.Run(samples[i * channels + c] / 32768.0));
      sum += y * y;
    }
  }
  return -0.691 + 10 * std::log10(sum / frames);
}

// The toss sound as the program installs it, duplicated on both channels
// as a server plays a mono sound on two speakers.
std::vector<std::int16_t> TossAsPlayed() {
  const std::optional<PcmSound> toss = DecodeWav(MORVESTA_SOURCE_DIR "/assets/lighter.wav");
  EXPECT_TRUE(toss && toss->channels == 1);
  std::vector<std::int16_t> stereo;
  if (!toss) return stereo;
  for (std::int16_t sample : toss->samples) stereo.insert(stereo.end(), {sample, sample});
  return stereo;
}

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

struct TheoryCase {
  std::string name;
  std::vector<std::int16_t> tally;
  int coins;
  std::vector<double> expected;
  std::vector<std::optional<int>> notes;
};

// The expected counts on the tally's scale: 57 + round(24 × count ÷ the
// larger of the two maxima).
TEST(TheorySweepSlotsTest, ExpectedCountsSoundOnTheTallysOwnScale) {
  const TheoryCase cases[] = {
      // The tally's peak, 30, is above the theory's 25: 25 is not A5.
      {"tally_higher", {10, 30, 10}, 2, {12.5, 25, 12.5}, {67, 77, 67}},
      // The theory's peak, 50, above the tally's 40: A5 is the theory's.
      {"theory_higher", {30, 40, 30}, 2, {25, 50, 25}, {69, 81, 69}},
      // Before any run: the shares themselves.
      {"nothing_tallied", {0, 0, 0, 0}, 3, {0.125, 0.375, 0.375, 0.125}, {65, 81, 81, 65}},
      {"rows_past_the_coins_are_not_played", {1, 1, 0, 0}, 1, {1, 1, 0, 0}, {81, 81}},
      {"nothing_at_all", {0, 0}, 1, {0, 0}, {}},
  };
  for (const TheoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SweepSlot> slots = TheorySweepSlots(c.tally, c.coins, c.expected);
    ASSERT_EQ(slots.size(), c.notes.size());
    for (std::size_t row = 0; row < slots.size(); ++row) {
      EXPECT_EQ(slots[row].row, static_cast<int>(row));
      EXPECT_EQ(slots[row].note, c.notes[row]) << "row " << row;
    }
  }
}

// The level of the component of `x` at `hz`, by a single-bin transform.
double LevelAt(const std::vector<double>& x, double hz) {
  double re = 0, im = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / kSweepRate;
    re += x[i] * std::cos(phase);
    im += x[i] * std::sin(phase);
  }
  return 20 * std::log10(std::hypot(re, im) / static_cast<double>(x.size()) + 1e-12);
}

// The two sweeps, note for note: the same pitch and place, told apart by
// the second harmonic, which only the bowed note has, and by its hold,
// where the plucked note dies away.
TEST(SweepSoundTest, TheBowedNoteHasThePitchButNotTheTimbreOfThePluckedOne) {
  const std::vector<SweepSlot> slots = {{0, 57}, {1, 69}, {2, 81}};
  const PcmSound plucked = SweepSound(slots);
  const PcmSound bowed = SweepSound(slots, SweepTimbre::kBowed);
  ASSERT_EQ(bowed.Frames(), plucked.Frames());
  const std::size_t lead = Frames(kSweepLead), slot = Frames(kSweepSlot);
  const std::size_t note = Frames(kSweepNote);
  for (std::size_t s = 0; s < slots.size(); ++s) {
    SCOPED_TRACE(s);
    const std::size_t at = lead + s * slot;
    const double hz = NoteHz(*slots[s].note);
    const std::vector<double> one = Channel(bowed, 0, at, note);
    const std::vector<double> other = Channel(plucked, 0, at, note);
    EXPECT_NEAR(MeasuredHz(one), hz, hz * 0.01);
    EXPECT_EQ(Peak(Channel(bowed, 0, at + note, slot - note)), 0);
    EXPECT_LT(std::abs(one.front()), 100);
    EXPECT_LT(std::abs(one.back()), 100);
    EXPECT_LT(Peak(one), 32767) << "no clipping";
    // The middle of the note, away from both fades.
    const std::vector<double> middle(one.begin() + note / 4, one.begin() + 3 * note / 4);
    const std::vector<double> pluckedMiddle(other.begin() + note / 4, other.begin() + 3 * note / 4);
    EXPECT_GT(LevelAt(middle, 2 * hz) - LevelAt(middle, hz), -12.0);
    EXPECT_LT(LevelAt(pluckedMiddle, 2 * hz) - LevelAt(pluckedMiddle, hz), -40.0);
    const auto rms = [](const std::vector<double>& x, std::size_t from, std::size_t to) {
      return RmsDb(std::vector<double>(x.begin() + from, x.begin() + to));
    };
    // 70 to 100 ms against 120 to 150 ms.
    const std::size_t ms = kSweepRate / 1000;
    EXPECT_LT(std::abs(rms(one, 70 * ms, 100 * ms) - rms(one, 120 * ms, 150 * ms)), 1.0) << "held";
    EXPECT_GT(rms(other, 70 * ms, 100 * ms) - rms(other, 120 * ms, 150 * ms), 2.0) << "dying away";
    EXPECT_NEAR(RmsDb(middle), RmsDb(pluckedMiddle), 6.0) << "about as loud";
  }
}

// A step among the bars sounds its row as the sweep does, where the sweep
// puts it, at once and no longer than the note; a row past the coins is a
// click at the right.
TEST(SweepSoundTest, AStepSoundsItsRowAsTheSweepDoes) {
  const std::int16_t tally[] = {1, 4, 6, 0, 1};
  const auto rows = SweepSlots(tally, 4);
  const PcmSound sweep = SweepSound(rows);
  const std::size_t note = Frames(kSweepNote), slot = Frames(kSweepSlot);
  for (int row = 0; row <= 4; ++row) {
    const PcmSound step = SweepStep(rows, row);
    ASSERT_EQ(step.samples.size(), note * 2) << row;
    const auto from = sweep.samples.begin() + (Frames(kSweepLead) + row * slot) * 2;
    EXPECT_TRUE(std::equal(step.samples.begin(), step.samples.end(), from)) << row;
  }
  const PcmSound past = SweepStep(rows, 7);
  ASSERT_EQ(past.samples.size(), note * 2);
  long left = 0, right = 0;
  for (std::size_t i = 0; i < note; ++i) {
    left += std::abs(past.samples[i * 2]);
    right += std::abs(past.samples[i * 2 + 1]);
  }
  EXPECT_GT(left + right, 0) << "a click";
  EXPECT_GT(right, left) << "at the right";
}

// Every note of the sweep is about as loud as a toss, so that after a run
// it is not faint, from the lowest to the highest; an empty row's click
// is a little softer than a note; nothing clips.
TEST(SweepSoundTest, EachNoteIsAsLoudAsATossAndAClickALittleSofter) {
  const double toss = Loudness(TossAsPlayed(), 2, 44100);
  std::vector<SweepSlot> rows;
  for (int note = kSweepLowestNote; note <= kSweepLowestNote + kSweepSpan; ++note) {
    rows.push_back({static_cast<int>(rows.size()), note});
  }
  rows.push_back({static_cast<int>(rows.size()), std::nullopt});
  double quietest = 0, loudest = -100;
  for (int row = 0; row < static_cast<int>(rows.size()) - 1; ++row) {
    const PcmSound step = SweepStep(rows, row);
    const double note = Loudness(step.samples, 2, kSweepRate);
    EXPECT_NEAR(note, toss, 2.0) << "note " << *rows[row].note;
    quietest = std::min(quietest, note);
    loudest = std::max(loudest, note);
    for (std::int16_t sample : step.samples) ASSERT_LT(std::abs(sample), 32767) << row;
  }
  const std::vector<std::int16_t> click = [&] {
    const PcmSound step = SweepStep(rows, static_cast<int>(rows.size()) - 1);
    // The click alone, as long as it lasts.
    return std::vector<std::int16_t>(step.samples.begin(),
                                     step.samples.begin() + Frames(kSweepClick) * 2);
  }();
  const double clicked = Loudness(click, 2, kSweepRate);
  EXPECT_NEAR(clicked, (quietest + loudest) / 2 - 3, 1.5);
  std::printf("toss %.2f LUFS, notes %.2f to %.2f, click %.2f\n", toss, quietest, loudest, clicked);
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
