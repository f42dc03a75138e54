#include "window/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace morvesta {
namespace {

// The start of a span `length` long placed at `start`, kept within the
// span of `areaLength` from `areaStart`.
int KeepWithin(int start, int length, int areaStart, int areaLength) {
  if (length >= areaLength) return areaStart;
  return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

QRect KeepInside(const QRect& window, const QRect& area) {
  const int x = KeepWithin(window.x(), window.width(), area.x(), area.width());
  const int y = KeepWithin(window.y(), window.height(), area.y(), area.height());
  return QRect(QPoint(x, y), window.size());
}

void PlaceOnScreen(QWidget& form, const QRect& client) {
  const QScreen* screen = QGuiApplication::screenAt(client.topLeft());
  if (!screen) screen = QGuiApplication::primaryScreen();
  form.setGeometry(screen ? KeepInside(client, screen->availableGeometry()) : client);
}

}  // namespace morvesta
