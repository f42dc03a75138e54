// Tells an X11 desktop which desktop entry the window belongs to.
#pragma once

#include <QString>
#include <QWidget>

namespace morvesta {

// On X11, names the entry `appId` (its file name without ".desktop") on the
// window, in the properties GNOME and KDE read, as the app id does on
// Wayland. Elsewhere (Wayland, offscreen, minimal, vnc) it does nothing. Call it before the window
// is shown, so that the desktop finds the names when it first takes the window in.
void NameDesktopEntry(QWidget& window, const QString& appId);

}  // namespace morvesta
