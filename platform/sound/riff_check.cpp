#include "platform/sound/riff_check.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

namespace morvesta {
namespace {

std::uint32_t LittleEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace

bool HasCompleteWaveData(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return false;
  std::ifstream in(file, std::ios::binary);
  std::array<char, 12> head{};
  if (!in.read(head.data(), head.size())) return false;
  if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  std::uintmax_t offset = head.size();
  std::array<char, 8> chunk{};
  while (offset + chunk.size() <= size) {
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(chunk.data(), chunk.size())) return false;
    const std::uintmax_t length = LittleEndian32(chunk.data() + 4);
    const std::uintmax_t body = offset + chunk.size();
    if (std::memcmp(chunk.data(), "data", 4) == 0) return length > 0 && body + length <= size;
    offset = body + length + (length & 1);  // chunks are padded to even length
  }
  return false;
}

}  // namespace morvesta
