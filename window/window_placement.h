// Decides where the window opens: at the layout's corner, unless the window
// would not fit on the screen there. Only X11 heeds it; on Wayland the compositor
// places every window itself and Qt ignores the position.
#pragma once

#include <QRect>

class QWidget;

namespace morvesta {

// `window` moved just enough to lie inside `area`, in each direction on its
// own; in a direction where it is larger than the area, it starts at the
// area's edge. A window that fits is returned as it is. Same units for both.
QRect KeepInside(const QRect& window, const QRect& area);

// Sets `form`'s client area to `client`, kept inside the available area
// (without panels and docks) of the screen that holds its corner, or of the
// primary screen if none does.
void PlaceOnScreen(QWidget& form, const QRect& client);

}  // namespace morvesta
