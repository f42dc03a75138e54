// Makes the three sample coins that the window's coin boxes show: heads (表),
// tails (裏) and blank. They are made once at start-up and shared.
#pragma once

#include "assets/coin_picture.h"
#include "platform/window_ops.h"

namespace morvesta {

struct SamplePictures {
  PictureHandle heads, tails, blank;

  const PictureHandle& Of(CoinPicture which) const {
    switch (which) {
      case CoinPicture::Heads: return heads;
      case CoinPicture::Tails: return tails;
      case CoinPicture::Blank: break;
    }
    return blank;
  }
};

SamplePictures LoadSamplePictures();

}  // namespace morvesta
