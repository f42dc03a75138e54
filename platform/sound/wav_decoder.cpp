#include "platform/sound/wav_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/sound/riff_check.h"

namespace morvesta {
namespace {

// Samples decoded in one step: half a MiB of output,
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

struct WavDecoding::File {
  std::unique_ptr<SNDFILE, SndfileCloser> sound;
};

WavDecoding::WavDecoding(const std::filesystem::path& file) {
  if (!HasCompleteWaveData(file)) return;

  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> sound(sf_open(file.c_str(), SFM_READ, &info));
  if (!sound) return;
  const int container = info.format & SF_FORMAT_TYPEMASK;
  if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) return;
  if (!Playable(info.samplerate, info.channels) || info.frames <= 0) return;
  const auto channels = static_cast<std::size_t>(info.channels);
  if (static_cast<std::uint64_t>(info.frames) >
      kMaxDecodedBytes / sizeof(std::int16_t) / channels) {
    return;
  }

  frames_ = static_cast<std::size_t>(info.frames);
  chunkFrames_ = std::max<std::size_t>(1, kChunkSamples / channels);
  pcm_.rate = info.samplerate;
  pcm_.channels = info.channels;
  // libsndfile reads floating-point data as shorts unscaled (0.5 becomes 0),
  // or, asked to scale, scaled to the file's own peak, which makes a quiet
  // file loud. Those files go through floats instead, one chunk at a time,
  // and clip here; every other coding reads straight into the samples.
  // Reserved, not filled: filling tens of MiB at once would hold up the
  // window as long as a chunk's worth of decoding does many times over.
  try {
    pcm_.samples.reserve(frames_ * channels);
    if (IsFloatingPoint(info)) floats_.resize(std::min(frames_, chunkFrames_) * channels);
  } catch (const std::bad_alloc&) {
    return;
  }
  file_ = std::make_unique<File>(File{std::move(sound)});
}

WavDecoding::~WavDecoding() = default;

bool WavDecoding::Step() {
  if (!file_) return true;
  const auto channels = static_cast<std::size_t>(pcm_.channels);
  const std::size_t count = std::min(chunkFrames_, frames_ - done_);
  pcm_.samples.resize((done_ + count) * channels);  // within what was reserved
  std::int16_t* out = pcm_.samples.data() + done_ * channels;
  const auto want = static_cast<sf_count_t>(count);
  bool read = false;
  if (floats_.empty()) {
    read = sf_readf_short(file_->sound.get(), out, want) == want;
  } else if (sf_readf_float(file_->sound.get(), floats_.data(), want) == want) {
    std::transform(floats_.begin(), floats_.begin() + count * channels, out, ClipToShort);
    read = true;
  }
  done_ += count;
  if (read && done_ < frames_) return false;
  whole_ = read;
  file_.reset();
  return true;
}

std::optional<PcmSound> WavDecoding::Take() {
  if (!whole_) return std::nullopt;
  whole_ = false;
  return std::move(pcm_);
}

std::optional<PcmSound> DecodeWav(const std::filesystem::path& file) {
  WavDecoding decoding(file);
  while (!decoding.Step()) {
  }
  return decoding.Take();
}

}  // namespace morvesta
