#include "window/accessibility/announcer.h"

#include <QAccessible>
#include <QTimer>

namespace morvesta {

Notice::Notice(QWidget* window, const QString& words) : QWidget(window), words_(words) {
  // Out of the tab order and out of sight; only a screen reader finds it.
  setFocusPolicy(Qt::NoFocus);
  hide();
}

Announcer::Announcer(QWidget& window, std::chrono::milliseconds keep)
    : window_(window), keep_(keep) {}

void Announcer::Say(const QString& words) {
  if (!window_.isActiveWindow()) return;
  auto* notice = new Notice(&window_, words);
  QAccessibleEvent shown(notice, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
  QTimer::singleShot(keep_, notice, &QObject::deleteLater);
}

QList<const Notice*> Announcer::notices() const {
  QList<const Notice*> kept;
  for (const Notice* notice : window_.findChildren<Notice*>(Qt::FindDirectChildrenOnly)) {
    kept.append(notice);
  }
  return kept;
}

}  // namespace morvesta
