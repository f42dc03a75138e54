// Why the toss sound's file is not played, as the look-up and the decoding
// find it, and the line that tells whoever started the program what to do
// about it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvesta {

enum class SoundFileFault {
  kNotFound,          // in none of the folders
  kNotReadable,       // the system refused to open or read it
  kNotRegularFile,    // a folder, a pipe, a device
  kTooLarge,          // its samples, decoded, would exceed kMaxDecodedBytes
  kNotWav,            // not RIFF/WAVE, or its chunks or data are broken
  kUnplayableFormat,  // a WAV of an encoding, channel count or rate not played
  kNoMemory,          // no room for its samples
};

// A WAV's format as its "fmt " chunk gives it.
struct WavFormat {
  // The format tag: 1 integer PCM, 3 floating point, and so on; for an
  // extensible file, the tag its sub-format stands for.
  unsigned tag = 0;
  int bits = 0;  // per sample, 0 where the chunk gives none
  int channels = 0;
  int rate = 0;
  bool operator==(const WavFormat&) const = default;
};

struct SoundFileProblem {
  SoundFileFault fault = SoundFileFault::kNotFound;
  // The file tried; for kNotFound, the name looked for.
  std::filesystem::path path{};
  std::vector<std::filesystem::path> folders{};  // kNotFound: where, in order
  // kNotReadable: the system's error text. kNotWav: what is wrong with it
  // ("its sound data is cut off").
  std::string detail{};
  std::filesystem::file_type type = std::filesystem::file_type::none;  // kNotRegularFile
  std::uint64_t decodedBytes = 0;                                      // kTooLarge, kNoMemory
  WavFormat format{};                                                  // kUnplayableFormat
  bool operator==(const SoundFileProblem&) const = default;
};

// The line for stderr, without the program's name or a newline: the path
// tried, the reason, and that the built-in sound plays instead.
std::string Describe(const SoundFileProblem& problem);

// What a file of that type is, as the lines for the user call it: "a
// folder", "a named pipe".
std::string FileKindName(std::filesystem::file_type type);

}  // namespace morvesta
