/*
 * Keeps the last decoding's outcome, sound or problem, under a stamp of the file's path, size and
 * modification time. Decoded files its result under the stamp that a missed Find left behind.
 */
#include "platform/sound/sound_cache.h"

#include <system_error>

#include "platform/sound/wav_decoding.h"

namespace morvesta {

std::optional<SoundCache::Samples> SoundCache::Find(const std::filesystem::path& file) {
  std::error_code error;
  Stamp now{file, std::filesystem::file_size(file, error), {}};
  if (!error) now.modified = std::filesystem::last_write_time(file, error);
  if (error) {
    loaded_ = false;
    sound_.reset();
    problem_ = {.fault = SoundFileFault::kNotReadable, .path = file, .detail = error.message()};
    return Samples();
  }
  // After a failed decoding this is a null pointer in a filled optional, so Get does not decode
  // again.
  if (loaded_ && now == stamp_) return sound_;
  missed_ = std::move(now);
  return std::nullopt;
}

SoundCache::Samples SoundCache::Decoded(std::optional<PcmSound> decoded,
                                        std::optional<SoundFileProblem> why) {
  sound_ = decoded ? std::make_shared<const PcmSound>(std::move(*decoded)) : nullptr;
  problem_ = sound_ ? std::nullopt : std::move(why);
  // This stamp predates the decoding, so a change of size or time during it shows at the next
  // Find.
  stamp_ = std::move(missed_);
  loaded_ = true;
  return sound_;
}

SoundCache::Samples SoundCache::Get(const std::filesystem::path& file) {
  if (std::optional<Samples> kept = Find(file)) return *kept;
  SoundFileProblem why;
  std::optional<PcmSound> decoded = DecodeWav(file, &why);
  return Decoded(std::move(decoded), std::move(why));
}

}  // namespace morvesta
