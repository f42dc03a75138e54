#include "platform/sound/wav_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/sound/riff_check.h"
#include "platform/sound/sample_format.h"

namespace morvesta {
namespace {

// Samples decoded between two calls of the callback: half a MiB of output,
// a millisecond or two of work, whatever the channel count.
constexpr std::size_t kChunkSamples = 256 * 1024;

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

bool IsFloatingPoint(const SF_INFO& info) {
  const int coding = info.format & SF_FORMAT_SUBMASK;
  return coding == SF_FORMAT_FLOAT || coding == SF_FORMAT_DOUBLE;
}

std::int16_t ClipToShort(float value) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
}

}  // namespace

std::optional<PcmSound> DecodeWav(const std::filesystem::path& file,
                                  const std::function<void()>& between) {
  if (!HasCompleteWaveData(file)) return std::nullopt;

  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> sound(sf_open(file.c_str(), SFM_READ, &info));
  if (!sound) return std::nullopt;
  const int container = info.format & SF_FORMAT_TYPEMASK;
  if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) return std::nullopt;
  if (!PlayableFormat(info.samplerate, info.channels) || info.frames <= 0) return std::nullopt;
  const auto channels = static_cast<std::size_t>(info.channels);
  if (static_cast<std::uint64_t>(info.frames) >
      kMaxDecodedBytes / sizeof(std::int16_t) / channels) {
    return std::nullopt;
  }

  const auto frames = static_cast<std::size_t>(info.frames);
  const std::size_t chunkFrames = std::max<std::size_t>(1, kChunkSamples / channels);
  PcmSound pcm;
  pcm.rate = info.samplerate;
  pcm.channels = info.channels;
  // libsndfile reads floating-point data as shorts unscaled (0.5 becomes 0),
  // or, asked to scale, scaled to the file's own peak, which makes a quiet
  // file loud. Those files go through floats instead, one chunk at a time,
  // and clip here; every other coding reads straight into the samples.
  // Reserved, not filled: filling tens of MiB at once would hold up the
  // window as long as a chunk's worth of decoding does many times over.
  std::vector<float> floats;
  try {
    pcm.samples.reserve(frames * channels);
    if (IsFloatingPoint(info)) floats.resize(std::min(frames, chunkFrames) * channels);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }

  for (std::size_t done = 0; done < frames;) {
    const std::size_t count = std::min(chunkFrames, frames - done);
    pcm.samples.resize((done + count) * channels);  // within what was reserved
    std::int16_t* out = pcm.samples.data() + done * channels;
    const auto want = static_cast<sf_count_t>(count);
    if (floats.empty()) {
      if (sf_readf_short(sound.get(), out, want) != want) return std::nullopt;
    } else {
      if (sf_readf_float(sound.get(), floats.data(), want) != want) return std::nullopt;
      std::transform(floats.begin(), floats.begin() + count * channels, out, ClipToShort);
    }
    done += count;
    if (done < frames && between) between();
  }
  return pcm;
}

}  // namespace morvesta
