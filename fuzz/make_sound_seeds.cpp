// Writes the sound target's seed corpus into the folder given: a short WAV
// in every coding that libsndfile writes into a WAV or WAVEX file, a few
// channel counts and rates, an odd-length chunk before the data, a
// big-endian RIFX file, and cut-off copies. Run by hand (see README.md);
// the files it wrote are committed.

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A tone at libsndfile's float scale; `peak` above 1 goes beyond full scale.
std::vector<float> Tone(int frames, int channels, double peak) {
  std::vector<float> values(static_cast<std::size_t>(frames * channels));
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      values[static_cast<std::size_t>(i * channels + c)] =
          static_cast<float>(peak * std::sin(2 * std::numbers::pi * (440.0 + 110 * c) * i / 8000));
    }
  }
  return values;
}

bool Write(const fs::path& file, int format, int rate, int channels, int frames, double peak) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  if (!sf_format_check(&info)) return false;
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sound) {
    fs::remove(file);
    return false;
  }
  const std::vector<float> values = Tone(frames, channels, peak);
  const bool ok = sf_writef_float(sound, values.data(), frames) == frames;
  sf_close(sound);
  if (!ok) fs::remove(file);
  return ok;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Save(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

void Put16(std::string& bytes, unsigned value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8 & 0xFF);
}

void Put32(std::string& bytes, std::uint32_t value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}

// libsndfile reads MPEG Layer III inside a WAV but writes it only as a bare
// stream: the stream, put into a WAV by hand (format tag 0x55, as
// MPEGLAYER3WAVEFORMAT describes it, with its "fact" chunk).
void WriteMp3Wav(const fs::path& file) {
  const fs::path stream = file.string() + ".mp3";
  const int rate = 8000;
  const int frames = 1200;
  if (!Write(stream, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, rate, 1, frames, 0.5)) return;
  const std::string mp3 = Read(stream);
  fs::remove(stream);
  std::string fmt;
  Put16(fmt, 0x55);  // WAVE_FORMAT_MPEGLAYER3
  Put16(fmt, 1);     // channels
  Put32(fmt, rate);
  Put32(fmt, 1000);  // bytes per second: 8 kbit/s
  Put16(fmt, 1);     // block align
  Put16(fmt, 0);     // bits per sample
  Put16(fmt, 12);    // extra bytes
  Put16(fmt, 1);     // MPEGLAYER3_ID_MPEG
  Put32(fmt, 2);     // MPEGLAYER3_FLAG_PADDING_OFF
  Put16(fmt, 144);   // block size
  Put16(fmt, 1);     // frames per block
  Put16(fmt, 1393);  // codec delay
  std::string body = "WAVEfmt ";
  Put32(body, static_cast<std::uint32_t>(fmt.size()));
  body += fmt;
  body += "fact";
  Put32(body, 4);
  Put32(body, frames);
  body += "data";
  Put32(body, static_cast<std::uint32_t>(mp3.size()));
  body += mp3;
  if (mp3.size() % 2 != 0) body += '\0';
  std::string riff = "RIFF";
  Put32(riff, static_cast<std::uint32_t>(body.size()));
  Save(file, riff + body);
}

std::string Lowercase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ' || c == '/') c = '-';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sound_seeds FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);

  int subtypes = 0;
  sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof subtypes);
  for (int i = 0; i < subtypes; ++i) {
    SF_FORMAT_INFO subtype{};
    subtype.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
    const std::string name = Lowercase(subtype.name);
    // Floating-point ones go beyond full scale, to be clipped.
    const int coding = subtype.format & SF_FORMAT_SUBMASK;
    const double peak = coding == SF_FORMAT_FLOAT || coding == SF_FORMAT_DOUBLE ? 1.5 : 0.5;
    Write(out / ("wav-" + name + ".wav"), SF_FORMAT_WAV | subtype.format, 8000, 1, 200, peak);
  }
  for (int coding : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT, SF_FORMAT_ULAW}) {
    SF_FORMAT_INFO subtype{};
    subtype.format = coding;
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &subtype, sizeof subtype);
    Write(out / ("wavex-" + Lowercase(subtype.name) + ".wav"), SF_FORMAT_WAVEX | coding, 22050, 2,
          100, 0.5);
  }
  WriteMp3Wav(out / "wav-mpeg-layer-iii.wav");
  Write(out / "wavex-6-channels.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 48000, 6, 20, 0.5);
  Write(out / "wav-stereo-44100.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 100, 0.5);
  Write(out / "rifx-big-endian.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 8000, 1, 50,
        0.5);

  // An odd-length chunk, padded to even, between "fmt " and "data".
  const fs::path plain = out / "wav-stereo-44100.wav";
  std::string bytes = Read(plain);
  const std::size_t data = bytes.find("data");
  if (data != std::string::npos && bytes.size() > 44) {
    std::string odd = bytes;
    odd.insert(data, std::string("junk\x03\0\0\0abc\0", 12));
    const auto riffLength = static_cast<std::uint32_t>(odd.size() - 8);
    for (int b = 0; b < 4; ++b) odd[4 + b] = static_cast<char>(riffLength >> (8 * b));
    Save(out / "wav-odd-chunk.wav", odd);

    // Cut off in the RIFF header, in "fmt ", in the data chunk's header,
    // and halfway through the samples.
    for (std::size_t cut :
         {std::size_t{10}, std::size_t{30}, data + 6, (data + bytes.size()) / 2}) {
      Save(out / ("cut-at-" + std::to_string(cut) + ".wav"), bytes.substr(0, cut));
    }
  }
  return 0;
}
