// Sound files for the tests, good and broken, written into a folder the
// test owns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/pcm_sound.h"

namespace morvesta::testing {

// A tone of `ms` milliseconds at `peak` (0..1 of full scale), rising and
// falling smoothly, with no silent stretch inside it.
PcmSound Tone(int ms, double peak, int rate = 44100, int channels = 1, double hz = 523.25);

// A 16-bit PCM WAV (libsndfile's own writing, so a correct one).
void WriteWav(const std::filesystem::path& file, const PcmSound& sound);

// A WAV in any of libsndfile's formats (SF_FORMAT_* bits) from interleaved
// values at libsndfile's float scale, full scale at 1.0. Writing shorts
// would not do for floating-point files: libsndfile stores them unscaled.
void WriteWav(const std::filesystem::path& file, int rate, int channels, int format,
              const std::vector<float>& values);

// A 16-bit PCM WAV of silence whose data chunk holds `dataBytes` bytes but
// takes no room on disk: the file is extended past its header as a hole.
void WriteSparseWav(const std::filesystem::path& file, int rate, int channels,
                    std::uint32_t dataBytes);

void WriteBytes(const std::filesystem::path& file, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& file);

// Files that the toss must not play, but must survive: the tone of its own
// stands in for them.
struct BrokenFile {
  const char* name;
  std::string (*make)(const std::filesystem::path& scratch);  // the file's bytes
  const char* says;  // the message about it, after the file's path
};
const std::vector<BrokenFile>& BrokenFiles();
inline void PrintTo(const BrokenFile& file, std::ostream* out) {
  *out << file.name;
}

// The broken files as the sound file's fuzz target replays them, each under
// its name in lower case with hyphens ("header-only"): its first
// kFuzzedBytes, the most the target is fuzzed with.
inline constexpr std::size_t kFuzzedBytes = 4096;
std::string FuzzInputName(const BrokenFile& file);
void WriteFuzzInputs(const std::filesystem::path& folder);

// The committed toss sound, in the source tree.
std::filesystem::path CommittedSound();

}  // namespace morvesta::testing
