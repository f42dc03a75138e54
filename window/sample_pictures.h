// The three coin pictures as the window's boxes hold them: heads, tails and
// blank, made once at start-up.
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
