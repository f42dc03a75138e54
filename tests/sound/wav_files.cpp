/*
 * Makes the sound files and byte strings the tests work with, some through libsndfile and some
 * with headers laid down byte by byte, where a false or odd field is wanted. The table of broken
 * files pairs recipes with the message expected for each. Recipes that need libsndfile write into
 * a scratch folder, which must already exist, and read the bytes back. They reuse fixed file names
 * there, so two of them must not run in one folder at the same time. The fuzz inputs come from
 * running the same table and cutting each result to length.
 */
#include "tests/sound/wav_files.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace morvesta::testing {

PcmSound Tone(int ms, double peak, int rate, int channels, double hz) {
  PcmSound tone;
  tone.rate = rate;
  tone.channels = channels;
  // Multiplying first keeps the fraction of a second: 44100 * 100 / 1000 gives 4410 frames. The
  // product is an int, so at 44100 Hz it fits up to 48695 ms.
  const int frames = rate * ms / 1000;
  tone.samples.resize(static_cast<std::size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    // A sine window keeps every inner frame away from zero once the
    // carrier's own zero crossings are lifted by a small offset.
    const double window = std::sin(std::numbers::pi * (i + 0.5) / frames);
    // The carrier runs from -0.6 to 1.0, so with `peak` at most 1 the sample below stays within 16
    // bits.
    const double wave = 0.8 * std::sin(2 * std::numbers::pi * hz * i / rate) + 0.2;
    const auto value = static_cast<std::int16_t>(std::lround(32767 * peak * window * wave));
    // A sample that rounds to 0 becomes 1, so no frame is ever digital silence, even at the faint
    // ends of the window. All channels of a frame get the same value.
    for (int c = 0; c < channels; ++c) tone.samples[i * channels + c] = value ? value : 1;
  }
  return tone;
}

void WriteWav(const std::filesystem::path& file, const PcmSound& sound) {
  SF_INFO info{};
  info.samplerate = sound.rate;
  info.channels = sound.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  // The count is in frames, not samples: one stereo frame takes two shorts from the interleaved
  // data.
  sf_writef_short(out, sound.samples.data(), static_cast<sf_count_t>(sound.Frames()));
  sf_close(out);
}

void WriteSparseWav(const std::filesystem::path& file, int rate, int channels,
                    std::uint32_t dataBytes) {
  std::string header;
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header.push_back(static_cast<char>(value >> (8 * i)));
  };
  const auto blockAlign = static_cast<std::uint32_t>(channels) * 2;
  header += "RIFF";
  // The RIFF size leaves out its own 8 bytes of tag and size, hence 36 of the 44 header bytes. For
  // 1000 data bytes it is 1036 and the file is 1044 long. The sum is 32-bit, so `dataBytes` may be
  // at most 4294967259.
  put(36 + dataBytes, 4);
  header += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // integer PCM
  put(static_cast<std::uint32_t>(channels), 2);
  put(static_cast<std::uint32_t>(rate), 4);
  put(static_cast<std::uint32_t>(rate) * blockAlign, 4);
  put(blockAlign, 2);
  put(16, 2);
  header += "data";
  put(dataBytes, 4);
  WriteBytes(file, header);
  // Widened before adding, so the file length cannot wrap at 4 GiB. The added part reads as zeros,
  // which is silence in 16-bit PCM.
  std::filesystem::resize_file(file, header.size() + std::uintmax_t{dataBytes});
}

void WriteWav(const std::filesystem::path& file, int rate, int channels, int format,
              const std::vector<float>& values) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  // Whole frames only: five values for two channels write two frames and leave the fifth value
  // out.
  sf_writef_float(out, values.data(), static_cast<sf_count_t>(values.size()) / channels);
  sf_close(out);
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the file can be
  // read or resized straight after.
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

namespace {

namespace fs = std::filesystem;

// 4410 mono frames make 8820 data bytes behind a 44-byte header. The offsets 12, 40 and 44 in the
// table below rely on that layout.
std::string GoodWav(const fs::path& dir) {
  WriteWav(dir / "good.wav", Tone(100, 0.5));
  return ReadBytes(dir / "good.wav");
}

// Little-endian, as RIFF has its numbers.
void Put(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// A WAV as a file of any format might have it: a "fmt " chunk of
// `fmtBytes` (its first 16 as far as they fit), then `dataBytes` of data.
std::string HandMadeWav(unsigned tag, int channels, int rate, int bits, std::uint32_t fmtBytes,
                        std::uint32_t dataBytes) {
  std::string fmt;
  // Counts at least 8 bits a sample, so the block size does not fall to 0 for small `bits`; two
  // channels of 16 bits give 4.
  const auto blockAlign = static_cast<std::uint32_t>(channels * std::max(bits, 8) / 8);
  Put(fmt, tag, 2);
  Put(fmt, static_cast<std::uint32_t>(channels), 2);
  Put(fmt, static_cast<std::uint32_t>(rate), 4);
  Put(fmt, static_cast<std::uint32_t>(rate) * blockAlign, 4);
  Put(fmt, blockAlign, 2);
  Put(fmt, static_cast<std::uint32_t>(bits), 2);
  // Cuts or pads the chunk to the size it will claim. At 14 bytes the bits field is lost, yet the
  // chunk sizes still agree with the contents.
  fmt.resize(fmtBytes, '\0');
  std::string wav = "RIFF";
  Put(wav, 4 + 8 + fmtBytes + 8 + dataBytes, 4);
  wav += "WAVEfmt ";
  Put(wav, fmtBytes, 4);
  wav += fmt + "data";
  Put(wav, dataBytes, 4);
  wav.append(dataBytes, '\x11');
  return wav;
}

std::string WavWithFormat(const fs::path& dir, int format, int rate, int channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* out = sf_open((dir / "other").c_str(), SFM_WRITE, &info);
  // A format libsndfile refuses gives no bytes here, where WriteWav would throw.
  if (!out) return "";
  std::vector<short> silence(static_cast<std::size_t>(channels) * 4410, 100);
  sf_writef_short(out, silence.data(), 4410);
  sf_close(out);
  return ReadBytes(dir / "other");
}

}  // namespace

const std::vector<BrokenFile>& BrokenFiles() {
  constexpr const char* kNotRiffWave =
      " is not a WAV file Morvesta can read: it does not begin as RIFF/WAVE; the built-in sound "
      "plays instead";
  constexpr const char* kCutOff =
      " is not a WAV file Morvesta can read: its sound data is cut off; the built-in sound plays "
      "instead";
  constexpr const char* kNoData =
      " is not a WAV file Morvesta can read: it has no sound data; the built-in sound plays "
      "instead";
  // Built once, and the reference stays valid until the program ends. The recipes capture nothing,
  // so they fit plain function pointers and run only when `make` is called. Cutting at 44 leaves a
  // header that still claims 8820 bytes; cutting at 40 keeps the "data" tag, and four zero bytes
  // then give it a size of 0. Names must stay distinct, as they become file names.
  static const std::vector<BrokenFile> files = {
      {"ZeroBytes", [](const fs::path&) { return std::string(); }, kNotRiffWave},
      {"HeaderOnly", [](const fs::path& d) { return GoodWav(d).substr(0, 44); }, kCutOff},
      {"RandomBytes",
       [](const fs::path&) {
         // A fixed seed gives the same bytes on every run, so the expected message can be fixed
         // too.
         std::mt19937 random(7);
         std::string bytes(20000, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         return bytes;
       },
       kNotRiffWave},
      {"RandomBytesBehindRiffHeader",
       [](const fs::path& d) {
         std::string bytes = GoodWav(d);
         std::mt19937 random(11);
         // Starts at 12 to keep "RIFF", the size and "WAVE"; the chunks after them are
         // overwritten.
         for (std::size_t i = 12; i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
         return bytes;
       },
       kNoData},
      {"DataChunkClaimsMoreThanTheFileHolds",
       [](const fs::path& d) { return GoodWav(d).substr(0, 44 + 4000); }, kCutOff},
      {"Text", [](const fs::path&) { return std::string("this is not a sound\n"); }, kNotRiffWave},
      {"EmptyDataChunk",
       [](const fs::path& d) { return GoodWav(d).substr(0, 40) + std::string(4, '\0'); }, kNoData},
      {"AiffNotWav",
       [](const fs::path& d) {
         return WavWithFormat(d, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1);
       },
       kNotRiffWave},
      {"RateTheServerCannotTake",
       [](const fs::path& d) {
         return WavWithFormat(d, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 768000, 1);
       },
       " is a WAV of a kind Morvesta does not play (16-bit PCM, 1 channel, 768000 Hz): Morvesta "
       "plays rates of 1 to 384000 Hz; the built-in sound plays instead"},
      {"MoreChannelsThanTheServerTakes",
       [](const fs::path& d) {
         return WavWithFormat(d, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 44100, 40);
       },
       " is a WAV of a kind Morvesta does not play (16-bit PCM, 40 channels, 44100 Hz): Morvesta "
       "plays 1 to 32 channels; the built-in sound plays instead"},
      {"EncodingLibsndfileDoesNotDecode",
       [](const fs::path&) { return HandMadeWav(0x2000, 2, 48000, 16, 16, 4000); },
       " is a WAV of a kind Morvesta does not play (16-bit format 0x2000, 2 channels, 48000 Hz): "
       "Morvesta does not decode 16-bit format 0x2000; the built-in sound plays instead"},
      // Too short to tell its format by: what is wrong is libsndfile's to say.
      {"ShortFormatChunk", [](const fs::path&) { return HandMadeWav(1, 1, 8000, 16, 14, 4000); },
       " is not a WAV file Morvesta can read: libsndfile finds \"Error in WAV/W64/RF64 file. Short "
       "'fmt ' chunk\"; the built-in sound plays instead"},
  };
  return files;
}

// Each capital starts a new word, so "AiffNotWav" gives "aiff-not-wav", while an acronym in
// capitals would be split into single letters.
std::string FuzzInputName(const BrokenFile& file) {
  std::string name;
  for (const char* c = file.name; *c; ++c) {
    // The cast matters where char is signed, as isupper is undefined for negative values other
    // than EOF.
    if (std::isupper(static_cast<unsigned char>(*c))) {
      if (!name.empty()) name += '-';
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    } else {
      name += *c;
    }
  }
  return name;
}

void WriteFuzzInputs(const std::filesystem::path& folder) {
  const fs::path scratch = folder / ".scratch";
  // Creates `folder` as well, being the parent, before any recipe writes into it.
  fs::create_directories(scratch);
  for (const BrokenFile& file : BrokenFiles()) {
    // Shorter results are kept whole: the 4044 bytes of the cut-off data chunk stay, while 20000
    // random bytes become 4096. A cut file may therefore be broken in another way than its table
    // message says.
    WriteBytes(folder / FuzzInputName(file), file.make(scratch).substr(0, kFuzzedBytes));
  }
  // Takes the intermediate files away, so they do not end up among the fuzz inputs.
  fs::remove_all(scratch);
}

std::filesystem::path CommittedSound() {
  return std::filesystem::path(MORVESTA_SOURCE_DIR) / "assets" / "lighter.wav";
}

}  // namespace morvesta::testing
