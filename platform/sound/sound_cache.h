// Keeps the decoded toss sound between tosses and decodes the file again
// only when its size or modification time has changed, so a new file
// dropped in between runs is heard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/sound/pcm_sound.h"

namespace morvesta {

class SoundCache {
 public:
  // The samples of `file`, or null when it cannot be played. A file that
  // failed is not read again either until it changes. While a file is
  // decoded, `between` is called between its chunks (see DecodeWav).
  std::shared_ptr<const PcmSound> Get(const std::filesystem::path& file,
                                      const std::function<void()>& between = {});

 private:
  struct Stamp {
    std::filesystem::path file;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const Stamp&) const = default;
  };

  bool loaded_ = false;
  Stamp stamp_;
  std::shared_ptr<const PcmSound> sound_;
};

}  // namespace morvesta
