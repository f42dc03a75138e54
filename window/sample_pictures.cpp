#include "window/sample_pictures.h"

#include "assets/picture_resources.h"
#include "window/accessibility/spoken_words.h"
#include "window/image_box.h"

namespace morvesta {

SamplePictures LoadSamplePictures() {
  // Each picture carries what a screen reader says of a coin showing it.
  auto picture = [](CoinPicture which) {
    return std::make_shared<const PixmapPicture>(LoadCoinPicture(which), CoinReading(which));
  };
  return {picture(CoinPicture::Heads), picture(CoinPicture::Tails), picture(CoinPicture::Blank)};
}

}  // namespace morvesta
