#include "platform/sound/sound_cache.h"

#include <system_error>

#include "platform/sound/wav_decoder.h"

namespace morvesta {

std::shared_ptr<const PcmSound> SoundCache::Get(const std::filesystem::path& file,
                                                const std::function<void()>& between) {
  std::error_code error;
  Stamp now{file, std::filesystem::file_size(file, error), {}};
  if (!error) now.modified = std::filesystem::last_write_time(file, error);
  if (error) {
    loaded_ = false;
    sound_.reset();
    return nullptr;
  }
  if (!loaded_ || !(now == stamp_)) {
    std::optional<PcmSound> decoded = DecodeWav(file, between);
    sound_ = decoded ? std::make_shared<const PcmSound>(std::move(*decoded)) : nullptr;
    stamp_ = std::move(now);
    loaded_ = true;
  }
  return sound_;
}

}  // namespace morvesta
