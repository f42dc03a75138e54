// The program's own toss sound, made in code: a short soft tone that plays
// when "lighter.wav" cannot be.
#pragma once

#include "platform/sound/pcm_sound.h"

namespace morvesta {

// About 0.2 s, mono, 44.1 kHz, well below full scale, fading to silence.
const PcmSound& DefaultTone();

}  // namespace morvesta
