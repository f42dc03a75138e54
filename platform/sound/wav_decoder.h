// Turns a WAV file into samples that the sound server will take, through
// libsndfile. Anything else (no file, not a WAV, cut off, a format the
// server cannot play, more samples than kMaxDecodedBytes holds, no memory
// to hold them) gives nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/sound/pcm_sound.h"

namespace morvesta {

// The most memory a decoded sound may take, as interleaved 16-bit samples:
// six minutes of CD-quality stereo, far more than any toss sound needs. A
// file that would need more is refused from its header alone, so that a
// wrong or hostile file cannot run the program out of memory.
inline constexpr std::size_t kMaxDecodedBytes = 64 * 1024 * 1024;

// Decodes `file` a chunk at a time, calling `between` after each chunk that
// has more after it, so that a window can go on drawing through a long
// decode; a file at the cap makes over a hundred calls. Floating-point
// files keep their level, and values beyond full scale clip to it.
std::optional<PcmSound> DecodeWav(const std::filesystem::path& file,
                                  const std::function<void()>& between = {});

}  // namespace morvesta
