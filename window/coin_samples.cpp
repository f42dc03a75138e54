#include "window/coin_samples.h"

#include "assets/coin_pictures.h"
#include "window/image_box.h"

namespace morvesta {

SamplePictures LoadSamplePictures() {
  // Each picture carries what a screen reader says of a coin showing it.
  auto picture = [](CoinPicture which, const char* spoken) {
    return std::make_shared<const PixmapPicture>(LoadCoinPicture(which), QString::fromUtf8(spoken));
  };
  return {picture(CoinPicture::Heads, "表"), picture(CoinPicture::Tails, "裏"),
          picture(CoinPicture::Blank, "なし")};
}

}  // namespace morvesta
