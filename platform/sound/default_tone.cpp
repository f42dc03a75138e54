#include "platform/sound/default_tone.h"

#include <cmath>
#include <numbers>

namespace morvesta {
namespace {

PcmSound MakeTone() {
  constexpr int kRate = 44100;
  constexpr double kSeconds = 0.2;
  constexpr double kPitch = 784.0;  // G5: clear but not shrill
  constexpr double kPeak = 0.25;    // about -12 dBFS: soft beside any real sound
  const int frames = static_cast<int>(kRate * kSeconds);
  const double attack = 0.005 * kRate;  // soft onset, no click at the start

  PcmSound tone;
  tone.rate = kRate;
  tone.channels = 1;
  tone.samples.resize(frames);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double rise = i < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * i / attack) : 1.0;
    // A raised-cosine fall to exactly zero at the last frame, so the tone
    // ends without a click whatever the decay left.
    const double fall = 0.5 + 0.5 * std::cos(std::numbers::pi * i / (frames - 1));
    const double decay = std::exp(-t / 0.08);
    const double wave = std::sin(2 * std::numbers::pi * kPitch * t) +
                        0.2 * std::sin(2 * std::numbers::pi * 2 * kPitch * t);
    tone.samples[i] =
        static_cast<std::int16_t>(std::lround(32767 * kPeak / 1.2 * rise * fall * decay * wave));
  }
  return tone;
}

}  // namespace

const PcmSound& DefaultTone() {
  static const PcmSound tone = MakeTone();
  return tone;
}

}  // namespace morvesta
