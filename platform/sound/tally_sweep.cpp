#include "platform/sound/tally_sweep.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <span>

namespace morvesta {
namespace {

constexpr double kPi = std::numbers::pi;

std::size_t FramesOf(std::chrono::milliseconds span) {
  return static_cast<std::size_t>(span.count()) * kSweepRate / 1000;
}

// One period of a plucked triangle at `hz`: odd harmonics falling off as
// 1/n², band-limited below the Nyquist frequency, so that it is neither a
// bare sine nor like the toss's strike. Its level does not depend on its
// pitch, so notes across the range sound equally loud. Made once a note
// and read round at the note's pace, so that the sweep is made at once
// when asked for: summed sample by sample, a low note's fifty harmonics
// take tens of milliseconds. Read between its kPeriod steps, each harmonic
// errs by some four millionths of full level.
constexpr std::size_t kPeriod = 512;

std::vector<double> TrianglePeriod(double hz) {
  static const std::vector<double> sine = [] {
    std::vector<double> one(kPeriod);
    for (std::size_t j = 0; j < kPeriod; ++j) one[j] = std::sin(2 * kPi * j / kPeriod);
    return one;
  }();
  std::vector<double> gains;  // of the harmonics 1, 3, 5, ...
  for (std::size_t n = 1; static_cast<double>(n) * hz < kSweepRate / 2.0; n += 2) {
    const double sign = (n / 2) % 2 == 0 ? 1.0 : -1.0;
    gains.push_back(sign * 8 / (kPi * kPi * static_cast<double>(n * n)));
  }
  std::vector<double> period(kPeriod);
  for (std::size_t j = 0; j < kPeriod; ++j) {
    double sum = 0;
    for (std::size_t h = 0; h < gains.size(); ++h)
      sum += gains[h] * sine[((2 * h + 1) * j) % kPeriod];
    period[j] = sum;
  }
  return period;
}

// One period of a bowed tone at `hz`: the fundamental with its second and
// third harmonics, band-limited as the triangle is. Held where the
// triangle dies away, it is set softer, to be about as loud over a note.
std::vector<double> BowedPeriod(double hz) {
  constexpr double kGains[] = {0.4, 0.15, 0.06};
  std::vector<double> period(kPeriod);
  for (std::size_t j = 0; j < kPeriod; ++j) {
    double sum = 0;
    for (std::size_t h = 0; h < std::size(kGains); ++h) {
      if (static_cast<double>(h + 1) * hz >= kSweepRate / 2.0) break;
      sum += kGains[h] * std::sin(2 * kPi * static_cast<double>((h + 1) * j) / kPeriod);
    }
    period[j] = sum;
  }
  return period;
}

// The note at `hz`, read round `period` with linear interpolation.
void Note(std::vector<double>& out, double hz, const std::vector<double>& period) {
  const double step = hz * kPeriod / kSweepRate;
  double phase = 0;
  for (double& sample : out) {
    const auto at = static_cast<std::size_t>(phase);
    const double frac = phase - static_cast<double>(at);
    const double next = period[(at + 1) % kPeriod];
    sample = period[at] + frac * (next - period[at]);
    phase += step;
    if (phase >= kPeriod) phase -= kPeriod;
  }
}

// A short attack and a decay, and both ends faded to silence so that no
// edge clicks, laid on `out`.
void Envelope(std::span<double> out) {
  const std::size_t frames = out.size();
  constexpr double kAttack = 0.008, kRelease = 0.02, kDecay = 0.12;
  const double fade = std::exp(-1.0 / (kSweepRate * kDecay));
  double decay = 1;
  for (double& sample : out) {
    sample *= decay;
    decay *= fade;
  }
  // The rise and the fall each touch only the few frames at their end.
  const double riseStep = 1.0 / (kSweepRate * kAttack), fallStep = 1.0 / (kSweepRate * kRelease);
  const auto rising = std::min(frames, static_cast<std::size_t>(std::ceil(kSweepRate * kAttack)));
  const auto falling = std::min(frames, static_cast<std::size_t>(std::ceil(kSweepRate * kRelease)));
  for (std::size_t i = 0; i < rising; ++i)
    out[i] *= std::min(1.0, static_cast<double>(i) * riseStep);
  for (std::size_t i = frames - falling; i < frames; ++i) {
    out[i] *= std::min(1.0, static_cast<double>(frames - i) * fallStep);
  }
}

// A slow rise, held, and a slow fall: a bow drawn across a string, not
// plucked.
void BowedEnvelope(std::span<double> out) {
  const std::size_t frames = out.size();
  const auto rising = std::min(frames, FramesOf(std::chrono::milliseconds{60}));
  const auto falling = std::min(frames, FramesOf(std::chrono::milliseconds{50}));
  for (std::size_t i = 0; i < rising; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(rising);
    out[i] *= x * x * (3 - 2 * x);
  }
  for (std::size_t i = frames - falling; i < frames; ++i) {
    const double x = static_cast<double>(frames - i) / static_cast<double>(falling);
    out[i] *= x * x * (3 - 2 * x);
  }
}

// Low-passed noise that dies away: a dull tap with no pitch.
void Click(std::span<double> out) {
  std::uint32_t seed = 2026;
  double low = 0;
  const std::size_t frames = FramesOf(kSweepClick);
  for (std::size_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double white = static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1;
    low += 0.15 * (white - low);
    out[i] = 1.6 * low;
  }
  Envelope(out.first(frames));
}

}  // namespace

std::vector<SweepSlot> SweepSlots(std::span<const std::int16_t> tally, int coins) {
  const auto rows = std::min<std::size_t>(tally.size(), static_cast<std::size_t>(coins) + 1);
  const auto played = tally.first(rows);
  const std::int16_t most = played.empty() ? 0 : *std::ranges::max_element(played);
  std::vector<SweepSlot> slots;
  if (most <= 0) return slots;
  for (std::size_t row = 0; row < rows; ++row) {
    SweepSlot slot{static_cast<int>(row), std::nullopt};
    if (played[row] > 0) {
      slot.note =
          kSweepLowestNote +
          static_cast<int>(std::lround(kSweepSpan * static_cast<double>(played[row]) / most));
    }
    slots.push_back(slot);
  }
  return slots;
}

std::vector<SweepSlot> TheorySweepSlots(std::span<const std::int16_t> tally, int coins,
                                        std::span<const double> expected) {
  const auto rows = std::min({tally.size(), expected.size(), static_cast<std::size_t>(coins) + 1});
  double most = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    most = std::max({most, static_cast<double>(tally[row]), expected[row]});
  }
  std::vector<SweepSlot> slots;
  if (most <= 0) return slots;
  for (std::size_t row = 0; row < rows; ++row) {
    SweepSlot slot{static_cast<int>(row), std::nullopt};
    if (expected[row] > 0) {
      slot.note =
          kSweepLowestNote + static_cast<int>(std::lround(kSweepSpan * expected[row] / most));
    }
    slots.push_back(slot);
  }
  return slots;
}

double NoteHz(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

namespace {

// Slot `s` of `count` into `sound`, from frame `at`: its note or its click,
// placed from a little left of the middle to a little right of it, at
// equal power, so that heard in mono every slot is as loud.
void PutSlot(PcmSound& sound, std::size_t at, const SweepSlot& slot, std::size_t s,
             std::size_t count, SweepTimbre timbre, std::size_t note,
             std::map<int, std::vector<double>>& periods) {
  // As loud as a toss (EBU R 128 over each sound), so that a sweep heard
  // after a run is not faint; nothing reaches full scale.
  constexpr double kLevel = 0.79 * 32767;
  std::vector<double> mono(note, 0.0);
  if (slot.note) {
    const double hz = NoteHz(*slot.note);
    auto [period, made] = periods.try_emplace(*slot.note);
    const bool bowed = timbre == SweepTimbre::kBowed;
    if (made) period->second = bowed ? BowedPeriod(hz) : TrianglePeriod(hz);
    Note(mono, hz, period->second);
    if (bowed) {
      BowedEnvelope(mono);
    } else {
      Envelope(mono);
    }
  } else {
    Click(mono);
  }
  const double across = count > 1 ? static_cast<double>(s) / (count - 1) : 0.5;
  const double angle = (0.3 + 0.4 * across) * kPi / 2;
  const double left = std::cos(angle) * std::sqrt(2.0), right = std::sin(angle) * std::sqrt(2.0);
  for (std::size_t i = 0; i < note; ++i) {
    const auto put = [&](double gain) {
      const double x = std::clamp(kLevel / std::sqrt(2.0) * gain * mono[i], -32767.0, 32767.0);
      // To the nearest, halves away from zero, without a call or a
      // branch per sample: a sound's sign is no pattern to predict.
      return static_cast<std::int16_t>(x + std::copysign(0.5, x));
    };
    sound.samples[(at + i) * 2] = put(left);
    sound.samples[(at + i) * 2 + 1] = put(right);
  }
}

}  // namespace

PcmSound SweepSound(const std::vector<SweepSlot>& slots, SweepTimbre timbre, SweepPace pace,
                    std::size_t from) {
  const std::size_t lead = FramesOf(pace.lead), slot = FramesOf(pace.slot);
  const std::size_t note = FramesOf(pace.note());
  from = std::min(from, slots.size());
  PcmSound sound;
  sound.rate = kSweepRate;
  sound.channels = 2;
  sound.samples.assign((lead + (slots.size() - from) * slot) * 2, 0);
  std::map<int, std::vector<double>> periods;  // by note, each made once
  for (std::size_t s = from; s < slots.size(); ++s) {
    PutSlot(sound, lead + (s - from) * slot, slots[s], s, slots.size(), timbre, note, periods);
  }
  return sound;
}

PcmSound SweepStep(const std::vector<SweepSlot>& slots, int row, SweepPace pace) {
  const std::size_t note = FramesOf(pace.note());
  PcmSound sound;
  sound.rate = kSweepRate;
  sound.channels = 2;
  sound.samples.assign(note * 2, 0);
  std::map<int, std::vector<double>> periods;
  std::size_t s = 0;
  while (s < slots.size() && slots[s].row != row) ++s;
  if (s < slots.size()) {
    PutSlot(sound, 0, slots[s], s, slots.size(), SweepTimbre::kPlucked, note, periods);
  } else {
    PutSlot(sound, 0, SweepSlot{row, std::nullopt}, 1, 2, SweepTimbre::kPlucked, note, periods);
  }
  return sound;
}

}  // namespace morvesta
