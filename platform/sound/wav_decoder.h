// Turns a WAV file into samples that the sound server will take, through
// libsndfile. Anything else (no file, not a WAV, cut off, a format the
// server cannot play) gives nothing; what to play instead is the caller's.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/sound/pcm_sound.h"

namespace morvesta {

std::optional<PcmSound> DecodeWav(const std::filesystem::path& file);

}  // namespace morvesta
