// The coin pictures and the window icon as built into the program. Which box
// shows which picture, and how it scales it, is left to the window.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace morvesta {

// The three pictures a coin box can show; which box shows which is the
// window's choice.
enum class CoinPicture { Heads, Tails, Blank };

// The picture, 64 × 64 device-independent pixels. On screens at 150 % and
// more it is the 128 × 128 drawing with a device pixel ratio of 2, so that
// it stays sharp; below that, the 64 × 64 one, shown unscaled at 100 %.
QPixmap LoadCoinPicture(CoinPicture which, qreal screen_ratio);

// As above, for the ratio of the application's primary screen.
QPixmap LoadCoinPicture(CoinPicture which);

// The bar chart at every size the desktop may ask for, 16 to 256 pixels, or
// only those up to `largest`.
QIcon MorvestaIcon(int largest = 256);

}  // namespace morvesta
