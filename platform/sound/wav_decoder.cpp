#include "platform/sound/wav_decoder.h"

#include <pulse/sample.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/sound/riff_check.h"

namespace morvesta {
namespace {

// A sound longer than this is taken as a mistake rather than decoded into
// memory: ten minutes of stereo is already about 100 MB.
constexpr sf_count_t kMaxSeconds = 600;

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

bool ServerTakes(const SF_INFO& info) {
  pa_sample_spec format{};
  format.format = PA_SAMPLE_S16NE;
  format.rate = static_cast<std::uint32_t>(info.samplerate);
  format.channels = static_cast<std::uint8_t>(info.channels);
  return info.samplerate > 0 && info.channels > 0 &&
         info.channels <= static_cast<int>(PA_CHANNELS_MAX) && pa_sample_spec_valid(&format);
}

}  // namespace

std::optional<PcmSound> DecodeWav(const std::filesystem::path& file) {
  if (!HasCompleteWaveData(file)) return std::nullopt;

  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> sound(sf_open(file.c_str(), SFM_READ, &info));
  if (!sound) return std::nullopt;
  const int container = info.format & SF_FORMAT_TYPEMASK;
  if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) return std::nullopt;
  if (!ServerTakes(info) || info.frames <= 0) return std::nullopt;
  if (info.frames > kMaxSeconds * info.samplerate) return std::nullopt;

  // Read through floats, which libsndfile scales alike from every sample
  // format (integer ones exactly), and clip here: a float file may hold
  // values beyond full scale.
  const std::size_t count = static_cast<std::size_t>(info.frames) * info.channels;
  std::vector<float> values(count);
  if (sf_readf_float(sound.get(), values.data(), info.frames) != info.frames) return std::nullopt;

  PcmSound pcm;
  pcm.rate = info.samplerate;
  pcm.channels = info.channels;
  pcm.samples.resize(count);
  std::transform(values.begin(), values.end(), pcm.samples.begin(), [](float v) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
  });
  return pcm;
}

}  // namespace morvesta
