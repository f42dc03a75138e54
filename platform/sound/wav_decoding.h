// Turns a WAV file into samples that the program plays, through
// libsndfile. Anything else (no file, not a WAV, cut off, an encoding it
// does not decode, a rate or channel count that Playable refuses, more
// samples than kMaxDecodedBytes holds, no memory to hold them) gives
// nothing, and says why.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sound/pcm_sound.h"
#include "platform/sound/sound_file_problem.h"

namespace morvesta {

// The most memory a decoded sound may take, as interleaved 16-bit samples:
// six minutes of CD-quality stereo, far more than any toss sound needs. A
// file that would need more is refused from its header alone, so that a
// wrong or hostile file cannot run the program out of memory.
inline constexpr std::size_t kMaxDecodedBytes = 64 * 1024 * 1024;

// Decodes a file a chunk at a time, so that a caller on the window's thread
// can let the window's events through between chunks: a chunk is a
// millisecond or two of work, and a file at the cap takes over a hundred.
// Floating-point files keep their level, and values beyond full scale clip
// to it.
class WavDecoding {
 public:
  // Opens the file and reads its header; what cannot be played ends the
  // decode at once.
  explicit WavDecoding(const std::filesystem::path& file);
  WavDecoding(const WavDecoding&) = delete;
  WavDecoding& operator=(const WavDecoding&) = delete;
  ~WavDecoding();

  // Decodes the next chunk; true once the decode is over, whole or failed.
  bool Step();
  // Once over: the samples, or nothing.
  std::optional<PcmSound> Take();
  // Once over without samples: why.
  const std::optional<SoundFileProblem>& Problem() const { return problem_; }

 private:
  void Fail(SoundFileProblem problem);

  struct File;
  std::unique_ptr<File> file_;  // null once over
  PcmSound pcm_;
  std::vector<float> floats_;  // a chunk's worth, for floating-point files
  std::size_t frames_ = 0, done_ = 0, chunkFrames_ = 0;
  bool whole_ = false;
  std::filesystem::path path_;
  std::optional<SoundFileProblem> problem_;
};

// Decodes `file` all at once; where that gives nothing, `why` (if given)
// says why.
std::optional<PcmSound> DecodeWav(const std::filesystem::path& file,
                                  SoundFileProblem* why = nullptr);

}  // namespace morvesta
