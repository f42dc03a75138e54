#include "window/accessibility/widget_roles.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "window/accessibility/announcer.h"
#include "window/accessibility/line_edit_accessible.h"
#include "window/image_box.h"
#include "window/picture_box.h"

namespace morvesta {
namespace {

// A label read as text, so that a screen reader can walk its characters as
// in any other static text, and that names the box it captions.
class LabelAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && label()->accessibleName().isEmpty()) return label()->text();
    return QAccessibleWidget::text(kind);
  }

  QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto found = QAccessibleWidget::relations(match);
    if ((match & QAccessible::Labelled) && label()->buddy()) {
      found.append(
          {QAccessible::queryAccessibleInterface(label()->buddy()), QAccessible::Labelled});
    }
    return found;
  }

  // What the label shows; it has neither a cursor nor a selection.
  QString text(int start, int end) const override {
    return label()->text().mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(label()->text().size()); }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

 private:
  QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

// A coin box; the one that lies outside the window is not showing, though
// it exists.
class ImageBoxAccessible final : public QAccessibleWidget {
 public:
  explicit ImageBoxAccessible(ImageBox* box) : QAccessibleWidget(box, QAccessible::Graphic) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const QWidget* box = widget();
    const QRect onWindow(box->mapTo(box->window(), QPoint()), box->size());
    if (!onWindow.intersects(box->window()->rect())) state.offscreen = true;
    return state;
  }
};

// A bar box, read as a chart whose value is its row's count and whose name
// is its reading. The name is read from the box each time it is asked for,
// not kept as the widget's accessible name: a change of that name goes out
// through Qt 6.4's bridge with the object in place of the new name, which
// Orca cannot speak and fails on, dropping the bar's changes from then on.
class BarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit BarAccessible(PictureBox* box) : QAccessibleWidget(box, QAccessible::Chart) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return bar()->reading();
    return QAccessibleWidget::text(kind);
  }

  QVariant currentValue() const override { return bar()->count(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 32767; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  PictureBox* bar() const { return static_cast<PictureBox*>(widget()); }
};

// Qt asks once for each class of `object`, from its own class up to
// QObject, until a factory answers; the answer goes by what `object` is,
// so the first question settles it.
QAccessibleInterface* RoleFor(const QString&, QObject* object) {
  if (auto* box = qobject_cast<ImageBox*>(object)) return new ImageBoxAccessible(box);
  // A message's words are its label's; a name of its own would be spoken
  // twice over and keep Orca from brailling the label.
  if (auto* notice = qobject_cast<Notice*>(object)) {
    return new QAccessibleWidget(notice, QAccessible::Notification);
  }
  if (auto* bar = qobject_cast<MessageBar*>(object)) {
    return new QAccessibleWidget(bar, QAccessible::StatusBar);
  }
  if (auto* box = qobject_cast<QLineEdit*>(object)) return new LineEditAccessible(box);
  if (auto* bar = qobject_cast<PictureBox*>(object)) return new BarAccessible(bar);
  if (auto* label = qobject_cast<QLabel*>(object)) return new LabelAccessible(label);
  // The only plain frames are the three that group the window's controls;
  // a bar box and a label are frames too, and were answered above.
  if (object && object->metaObject() == &QFrame::staticMetaObject) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
  }
  // The window itself, a plain widget at the top.
  if (object && object->metaObject() == &QWidget::staticMetaObject) {
    auto* widget = static_cast<QWidget*>(object);
    if (widget->isWindow()) return new QAccessibleWidget(widget, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(RoleFor);
    return true;
  }();
  (void)installed;
}

}  // namespace morvesta
