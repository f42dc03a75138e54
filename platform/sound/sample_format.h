// The format in which the sound server is handed every sound: interleaved
// native-endian 16-bit samples at the sound's own rate and channel count.
#pragma once

#include <pulse/sample.h>

#include <optional>

namespace morvesta {

// The server's description of that format, or nothing when the server
// cannot play a sound of this rate and channel count.
std::optional<pa_sample_spec> PlayableFormat(int rate, int channels);

}  // namespace morvesta
