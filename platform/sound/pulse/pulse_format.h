// How the PulseAudio output hands the server a sound: interleaved
// native-endian 16-bit samples at the sound's own rate and channel count.
#pragma once

#include <pulse/sample.h>

#include <optional>

namespace morvesta {

// The server's description of a sound of this rate and channel count, or
// nothing when the program does not play such a sound (see Playable).
std::optional<pa_sample_spec> PulseFormat(int rate, int channels);

}  // namespace morvesta
