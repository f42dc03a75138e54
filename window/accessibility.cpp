/*
 * Supplies Qt with a factory that picks a screen reader role from a widget's class name. For a
 * class it does not list it returns null, which leaves the choice to Qt's own handling.
 */
#include "window/accessibility.h"

#include <QAccessibleWidget>

#include "window/image_box.h"
#include "window/picture_box.h"

namespace morvesta {
namespace {

QAccessibleInterface* RoleFor(const QString& className, QObject* object) {
  // The factory can be asked about objects that are not widgets, and the cast below is valid only
  // for widgets.
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String("morvesta::ImageBox")) {
    return new QAccessibleWidget(widget, QAccessible::Graphic);
  }
  if (className == QLatin1String("morvesta::PictureBox")) {
    return new QAccessibleWidget(widget, QAccessible::Chart);
  }
  // The only plain frames are the three that group the window's controls.
  if (className == QLatin1String("QFrame")) {
    return new QAccessibleWidget(widget, QAccessible::Grouping);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  // A local static is initialized once, so a repeated call does not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(RoleFor);
    return true;
  }();
  (void)installed;
}

}  // namespace morvesta
