// Keeps the decoded toss sound between tosses and decodes the file again
// only when its size or modification time has changed, so a new file
// dropped in between runs is heard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/sound/pcm_sound.h"
#include "platform/sound/sound_file_problem.h"

namespace morvesta {

class SoundCache {
 public:
  using Samples = std::shared_ptr<const PcmSound>;

  // What is kept for `file` as it is now: its samples, or null when it
  // cannot be played (a file that failed is not read again either until it
  // changes). Nothing when the file is new or has changed: the caller
  // decodes it and hands the outcome to Decoded.
  std::optional<Samples> Find(const std::filesystem::path& file);
  // Keeps what decoding the file that Find last missed gave, with why it
  // gave nothing if it did, and returns it.
  Samples Decoded(std::optional<PcmSound> decoded, std::optional<SoundFileProblem> why = {});
  // Why the samples that Find or Decoded last gave are null.
  const std::optional<SoundFileProblem>& Problem() const { return problem_; }

  // Find, and the decode at once when it misses.
  Samples Get(const std::filesystem::path& file);

 private:
  struct Stamp {
    std::filesystem::path file;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const Stamp&) const = default;
  };

  bool loaded_ = false;
  Stamp stamp_;
  Stamp missed_;  // the file as Find last missed it
  std::shared_ptr<const PcmSound> sound_;
  std::optional<SoundFileProblem> problem_;
};

}  // namespace morvesta
