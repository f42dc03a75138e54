// Draws the coin pictures and the bar-chart icon from code, pixel for pixel
// the same on every run. Turning them into files is image_files' job.
#pragma once

#include <QImage>

namespace morvesta::art {

// The two faces that DrawCoin can draw; the blank picture has no face and
// is DrawBlank's.
enum class Coin { Heads, Tails };

// A 64·scale square picture (scale 1 or 2), every pixel opaque: the coin on
// black, its disc spanning pixels 7·scale to 57·scale - 1 on both axes.
QImage DrawCoin(Coin coin, int scale);

// A 64·scale square of the near-black (1, 1, 1) that stands for no coin.
QImage DrawBlank(int scale);

// The bar chart at size × size pixels (16, 32, 48, 64, 128 or 256), in
// ARGB32: every pixel either a fully opaque bar colour or fully transparent.
// At 32 it is the design itself; multiples of 32 repeat each of its pixels,
// and 16 and 48 lay the same nine bars out on their own pixel grid.
QImage DrawIcon(int size);

}  // namespace morvesta::art
