#include "platform/sound/pulse/pulse_format.h"

#include <cstdint>

#include "platform/sound/pcm_sound.h"

namespace morvesta {

// Every sound that the program plays must be one that the server takes.
static_assert(kMaxPlayableRate <= PA_RATE_MAX && kMaxPlayableChannels <= PA_CHANNELS_MAX);

std::optional<pa_sample_spec> PulseFormat(int rate, int channels) {
  if (!Playable(rate, channels)) return std::nullopt;
  pa_sample_spec format{};
  format.format = PA_SAMPLE_S16NE;
  format.rate = static_cast<std::uint32_t>(rate);
  format.channels = static_cast<std::uint8_t>(channels);
  return format;
}

}  // namespace morvesta
