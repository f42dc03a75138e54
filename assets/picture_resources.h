// The coin pictures and the window icon as built into the program, loaded
// at the size that suits the screen.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "assets/coin_picture.h"

namespace morvesta {

// The picture, 64 × 64 device-independent pixels. On screens at 150 % and
// more it is the 128 × 128 drawing with a device pixel ratio of 2, so that
// it stays sharp; below that, the 64 × 64 one, shown unscaled at 100 %.
QPixmap LoadCoinPicture(CoinPicture which, qreal screen_ratio);

// As above, for the ratio of the application's primary screen.
QPixmap LoadCoinPicture(CoinPicture which);

// The bar chart at every size it is drawn at (kIconSizes), or only those up
// to `largest`.
QIcon MorvestaIcon(int largest = 256);

}  // namespace morvesta
