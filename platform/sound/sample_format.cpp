/*
 * Fills in libpulse's sample description and has libpulse itself confirm it.
 */
#include "platform/sound/sample_format.h"

#include <cstdint>

namespace morvesta {

std::optional<pa_sample_spec> PlayableFormat(int rate, int channels) {
  // Checked before the casts: 257 channels narrowed to eight bits would pass as 1.
  if (rate <= 0 || channels <= 0 || channels > static_cast<int>(PA_CHANNELS_MAX)) {
    return std::nullopt;
  }
  pa_sample_spec format{};
  format.format = PA_SAMPLE_S16NE;
  format.rate = static_cast<std::uint32_t>(rate);
  format.channels = static_cast<std::uint8_t>(channels);
  if (!pa_sample_spec_valid(&format)) return std::nullopt;
  return format;
}

}  // namespace morvesta
