// Draws the coin pictures and the bar-chart icon from code, pixel for pixel
// the same on every run.
#pragma once

#include <QImage>

#include "assets/coin_picture.h"
#include "assets/icon_sizes.h"

namespace morvesta::art {

// A 64·scale square picture (scale 1 or 2), every pixel opaque. A face is
// the coin on black, its disc spanning pixels 7·scale to 57·scale - 1 on
// both axes; the blank is all the near-black (1, 1, 1) that stands for no
// coin.
QImage DrawCoinPicture(CoinPicture picture, int scale);

// The bar chart at size × size pixels (any of kIconSizes), in
// ARGB32: every pixel either a fully opaque bar colour or fully transparent.
// At 32 it is the design itself; multiples of 32 repeat each of its pixels,
// and 16 and 48 lay the same nine bars out on their own pixel grid.
QImage DrawIcon(int size);

}  // namespace morvesta::art
