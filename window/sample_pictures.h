// Where the three coin pictures come from: heads, tails and blank, made once
// at start-up. Showing them, and copying them between boxes, is done elsewhere.
#pragma once

#include "platform/window_ops.h"

namespace morvesta {

// The three pictures the sample boxes start with. Who holds them afterwards
// is up to the boxes that show them.
struct SamplePictures {
  PictureHandle heads, tails, blank;
};

SamplePictures LoadSamplePictures();

}  // namespace morvesta
