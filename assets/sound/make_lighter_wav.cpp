// Draws the toss sound: a lighter's lid clicking open on its metal case,
// then the flint wheel's short rasp, all ringing out and fading to silence.
// Writes a 16-bit, 44.1 kHz mono WAV.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 0.3;
constexpr double kPeakDb = -4.0;  // headroom below the -3 dBFS ceiling
constexpr double kTwoPi = 2 * std::numbers::pi;

// One mode of the metal case: it rings at `hz` and dies away over `decay` s.
struct Mode {
  double hz, gain, decay;
};

// Inharmonic partials, as a small steel box gives; the low ones last.
constexpr Mode kCase[] = {
    {2217, 1.00, 0.090}, {3541, 0.55, 0.060}, {4969, 0.40, 0.042},
    {6612, 0.26, 0.028}, {8410, 0.16, 0.018},
};

// Adds the case's ring, struck with `force` at time `at` (seconds).
void Strike(std::vector<double>& out, double at, double force, double brightness) {
  const int first = static_cast<int>(at * kRate);
  for (const Mode& m : kCase) {
    // Light taps (the flint's sparks) excite the high modes more than the low.
    const double gain = force * m.gain * std::pow(m.hz / kCase[0].hz, brightness);
    for (int i = first; i < static_cast<int>(out.size()); ++i) {
      const double t = static_cast<double>(i - first) / kRate;
      const double e = std::exp(-t / m.decay);
      if (e < 1e-4) break;
      out[i] += gain * e * std::sin(kTwoPi * m.hz * t);
    }
  }
}

// Second-order band-pass (RBJ cookbook), for the wheel's rasp.
class BandPass {
 public:
  BandPass(double hz, double q) {
    const double w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0_ = alpha / a0;
    a1_ = -2 * std::cos(w) / a0;
    a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * x - b0_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, a1_, a2_, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

std::vector<double> Draw() {
  const int frames = static_cast<int>(kRate * kSeconds);
  std::vector<double> out(frames, 0.0);
  std::mt19937 random(20251220);  // fixed: the same file every time
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  // The lid: one firm strike, with a very short tick of its own on top.
  Strike(out, 0.0, 1.0, 0.0);
  for (int i = 0; i < kRate / 1000; ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] += 0.5 * std::sin(kTwoPi * 900 * t) * std::exp(-t / 0.0004);
  }

  // The wheel: about 70 ms of rasp from 45 ms on, rising fast and fading,
  // with sparks that tap the case here and there.
  const double wheelAt = 0.045, wheelFor = 0.07;
  BandPass rasp(4200, 1.2);
  BandPass grit(7400, 2.0);
  for (int i = static_cast<int>(wheelAt * kRate); i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate - wheelAt;
    const double envelope = (1 - std::exp(-t / 0.004)) * std::exp(-t / (wheelFor / 2.5));
    const double n = noise(random);
    out[i] += 0.30 * envelope * (rasp(n) + 0.6 * grit(n));
  }
  for (int spark = 0; spark < 9; ++spark) {
    Strike(out, wheelAt + wheelFor * unit(random), 0.06 + 0.08 * unit(random), 0.6);
  }

  // Rid the start of any DC step and round off the top a little, then let
  // the whole fade to exactly nothing over the last 90 ms.
  double lowState = 0, highIn = 0, highOut = 0;
  const double lowCoef = std::exp(-kTwoPi * 11000.0 / kRate);
  const double highCoef = std::exp(-kTwoPi * 60.0 / kRate);
  const int fadeFrames = static_cast<int>(0.09 * kRate);
  for (int i = 0; i < frames; ++i) {
    lowState = (1 - lowCoef) * out[i] + lowCoef * lowState;
    const double high = highCoef * (highOut + lowState - highIn);
    highIn = lowState;
    highOut = high;
    const int left = frames - 1 - i;
    const double fade =
        left < fadeFrames ? 0.5 - 0.5 * std::cos(std::numbers::pi * left / fadeFrames) : 1.0;
    out[i] = high * fade;
  }

  double peak = 0;
  for (double x : out) peak = std::max(peak, std::abs(x));
  const double scale = std::pow(10.0, kPeakDb / 20) / peak;
  for (double& x : out) x *= scale;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_lighter_wav OUT.wav\n");
    return 2;
  }
  const std::vector<double> sound = Draw();
  std::vector<short> pcm(sound.size());
  std::transform(sound.begin(), sound.end(), pcm.begin(),
                 [](double x) { return static_cast<short>(std::lround(x * 32767)); });

  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "make_lighter_wav: %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  const bool ok = sf_writef_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size())) ==
                  static_cast<sf_count_t>(pcm.size());
  sf_close(file);
  return ok ? 0 : 1;
}
