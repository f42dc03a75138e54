#include "window/announcer.h"

#include <QAccessible>

namespace morvesta {

Announcer::Announcer(QWidget* window) : QWidget(window) {
  // Out of the tab order and out of sight; only a screen reader finds it.
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void Announcer::Say(const QString& words) {
  if (!window()->isActiveWindow()) return;
  words_ = words;
  ++times_;
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

}  // namespace morvesta
