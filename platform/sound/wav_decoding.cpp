#include "platform/sound/wav_decoding.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>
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

// A file descriptor, closed with its owner.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool IsFloatingPoint(const SF_INFO& info) {
  const int coding = info.format & SF_FORMAT_SUBMASK;
  return coding == SF_FORMAT_FLOAT || coding == SF_FORMAT_DOUBLE;
}

std::int16_t ClipToShort(float value) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(value * 32768.0f, -32768.0f, 32767.0f)));
}

// The encodings, by format tag, and the sample sizes of each that
// libsndfile decodes from a WAV file; no sizes means whatever the file
// says. Only for a file that libsndfile cannot open: whether to tell of an
// encoding it does not decode, or of a broken file.
struct Decodable {
  unsigned tag;
  std::array<int, 4> bits;
};
constexpr Decodable kDecodable[] = {
    {0x0001, {8, 16, 24, 32}},  // integer PCM
    {0x0003, {32, 64}},         // floating point
    {0x0006, {8}},              // A-law
    {0x0007, {8}},              // mu-law
    {0x0002, {4}},              // Microsoft ADPCM
    {0x0011, {4}},              // IMA ADPCM
    {0x0031, {}},               // GSM 6.10
    {0x0040, {4}},              // G.721 ADPCM
    {0x0055, {}},               // MPEG Layer III
};

bool Decodes(const WavFormat& format) {
  for (const Decodable& d : kDecodable) {
    if (d.tag != format.tag) continue;
    if (d.bits[0] == 0) return true;
    return format.bits != 0 && std::find(d.bits.begin(), d.bits.end(), format.bits) != d.bits.end();
  }
  return false;
}

// libsndfile's own words on the file it last failed to open, without the
// full stop that ends them.
std::string LibsndfileSays() {
  std::string text = sf_strerror(nullptr);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return "libsndfile finds \"" + text + "\"";
}

}  // namespace

struct WavDecoding::File {
  Descriptor fd;  // libsndfile's, closed after it
  std::unique_ptr<SNDFILE, SndfileCloser> sound;
};

void WavDecoding::Fail(SoundFileProblem problem) {
  problem.path = path_;
  problem_ = std::move(problem);
}

WavDecoding::WavDecoding(const std::filesystem::path& file) : path_(file) {
  using Fault = SoundFileFault;
  const auto notWav = [this](std::string what) {
    Fail({.fault = Fault::kNotWav, .detail = std::move(what)});
  };
  // Opened here first, so that a file the system will not let be read says
  // why; never waiting, as a named pipe would have it.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    Fail({.fault = Fault::kNotReadable, .detail = std::strerror(errno)});
    return;
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    Fail({.fault = Fault::kNotReadable, .detail = std::strerror(errno)});
    return;
  }
  if (!S_ISREG(status.st_mode)) {
    std::error_code error;
    Fail({.fault = Fault::kNotRegularFile, .type = std::filesystem::status(file, error).type()});
    return;
  }

  const WaveCheck check = CheckWaveLayout(file);
  if (check.layout != WaveLayout::kComplete) {
    notWav(check.layout == WaveLayout::kNotRiffWave ? "it does not begin as RIFF/WAVE"
           : check.layout == WaveLayout::kNoData    ? "it has no sound data"
                                                    : "its sound data is cut off");
    return;
  }

  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> sound(sf_open_fd(fd.get(), SFM_READ, &info, SF_FALSE));
  if (!sound) {
    if (check.format &&
        (!Decodes(*check.format) || !Playable(check.format->rate, check.format->channels))) {
      Fail({.fault = Fault::kUnplayableFormat, .format = *check.format});
    } else {
      notWav(LibsndfileSays());
    }
    return;
  }
  const int container = info.format & SF_FORMAT_TYPEMASK;
  if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) {
    notWav("libsndfile reads it as another kind of file");
    return;
  }
  if (!Playable(info.samplerate, info.channels)) {
    WavFormat format = check.format.value_or(WavFormat{});
    format.channels = info.channels;
    format.rate = info.samplerate;
    Fail({.fault = Fault::kUnplayableFormat, .format = format});
    return;
  }
  if (info.frames <= 0) {
    notWav("it has no sound data");
    return;
  }
  const auto channels = static_cast<std::size_t>(info.channels);
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(info.frames) * channels * sizeof(std::int16_t);
  if (static_cast<std::uint64_t>(info.frames) >
      kMaxDecodedBytes / sizeof(std::int16_t) / channels) {
    Fail({.fault = Fault::kTooLarge, .decodedBytes = bytes});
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
    Fail({.fault = Fault::kNoMemory, .decodedBytes = bytes});
    return;
  }
  file_ = std::make_unique<File>(File{std::move(fd), std::move(sound)});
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
  if (!read) {
    Fail({.fault = SoundFileFault::kNotWav,
          .detail = "libsndfile stops before the end of its sound data"});
  }
  file_.reset();
  return true;
}

std::optional<PcmSound> WavDecoding::Take() {
  if (!whole_) return std::nullopt;
  whole_ = false;
  return std::move(pcm_);
}

std::optional<PcmSound> DecodeWav(const std::filesystem::path& file, SoundFileProblem* why) {
  WavDecoding decoding(file);
  while (!decoding.Step()) {
  }
  if (why && decoding.Problem()) *why = *decoding.Problem();
  return decoding.Take();
}

}  // namespace morvesta
