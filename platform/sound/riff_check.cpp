/*
 * Steps from chunk header to chunk header, without reading the samples, until the first "data"
 * chunk, whose stated length is held against the file's size. The result is filled in on the way,
 * so a failed read or an early end of the file returns what is known by then.
 */
#include "platform/sound/riff_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

namespace morvesta {
namespace {

std::uint32_t LittleEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  // The top byte is cast first, since 0x80 << 24 does not fit an int.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

unsigned LittleEndian16(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return b[0] | (b[1] << 8);
}

// WAVE_FORMAT_EXTENSIBLE: the encoding is the sub-format's, whose GUID
// starts with the format tag it stands for.
constexpr unsigned kExtensible = 0xFFFE;

std::optional<WavFormat> ReadFormat(std::ifstream& in, std::uintmax_t length) {
  std::array<char, 40> fmt{};
  if (length < 16) return std::nullopt;
  const auto wanted = static_cast<std::streamsize>(std::min<std::uintmax_t>(length, fmt.size()));
  if (!in.read(fmt.data(), wanted)) return std::nullopt;
  WavFormat format;
  format.tag = LittleEndian16(fmt.data());
  format.channels = static_cast<int>(LittleEndian16(fmt.data() + 2));
  // Capped so that a rate above INT32_MAX does not turn negative.
  format.rate =
      static_cast<int>(std::min<std::uint32_t>(LittleEndian32(fmt.data() + 4), INT32_MAX));
  format.bits = static_cast<int>(LittleEndian16(fmt.data() + 14));
  // The sub-format's tag is in bytes 24 and 25; a 16-byte chunk keeps 0xFFFE.
  if (format.tag == kExtensible && wanted >= 26) format.tag = LittleEndian16(fmt.data() + 24);
  return format;
}

}  // namespace

WaveCheck CheckWaveLayout(const std::filesystem::path& file) {
  WaveCheck check;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return check;
  std::ifstream in(file, std::ios::binary);
  std::array<char, 12> head{};
  if (!in.read(head.data(), head.size())) return check;
  if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
    return check;
  }
  check.layout = WaveLayout::kNoData;
  std::uintmax_t offset = head.size();
  std::array<char, 8> chunk{};
  while (offset + chunk.size() <= size) {
    // ReadFormat moves the read position, so each round seeks anew.
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(chunk.data(), chunk.size())) return check;
    const std::uintmax_t length = LittleEndian32(chunk.data() + 4);
    const std::uintmax_t body = offset + chunk.size();
    if (std::memcmp(chunk.data(), "data", 4) == 0) {
      if (length == 0) return check;
      // With the body at 44 and a length of 1000, 1044 bytes are complete and 1043 are cut off.
      check.layout = body + length <= size ? WaveLayout::kComplete : WaveLayout::kDataCutOff;
      return check;
    }
    if (std::memcmp(chunk.data(), "fmt ", 4) == 0 && !check.format) {
      check.format = ReadFormat(in, length);
    }
    // A 17-byte body at 20 puts the next header at 38.
    offset = body + length + (length & 1);  // chunks are padded to even length
  }
  return check;
}

}  // namespace morvesta
