// Where the three coin pictures come from: heads, tails and blank, made once
// at start-up. Showing them, and copying them between boxes, is done elsewhere.
#pragma once

#include "platform/window_ops.h"

namespace morvesta {

struct SamplePictures {
  PictureHandle heads, tails, blank;
};

SamplePictures LoadSamplePictures();

}  // namespace morvesta
