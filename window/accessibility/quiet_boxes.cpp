#include "window/accessibility/quiet_boxes.h"

#include <QAccessible>
#include <QLineEdit>

namespace morvesta {
namespace {

// The box being written, whose events go nowhere meanwhile, and whatever
// handled the window's accessibility events before (none, as a rule: then
// they go to the platform's screen-reader bridge).
QObject* writing = nullptr;
QAccessible::UpdateHandler before = nullptr;

void DropWriting(QAccessibleEvent* event) {
  if (event->object() == writing) return;
  QAccessible::installUpdateHandler(before);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(DropWriting);
}

}  // namespace

void QuietBoxes::Begin() {
  before_.clear();
  for (QLineEdit* box : boxes_) before_.push_back(box->text());
}

void QuietBoxes::Write(QLineEdit& box, const QString& text) {
  QObject* const outer = writing;
  writing = &box;
  const QAccessible::UpdateHandler kept = QAccessible::installUpdateHandler(DropWriting);
  // A write within a write (the box's own signals may write it again)
  // leaves the handler as it found it.
  if (kept != DropWriting) before = kept;
  box.setText(text);
  if (kept != DropWriting) QAccessible::installUpdateHandler(kept);
  writing = outer;
}

void QuietBoxes::End() {
  for (std::size_t i = 0; i < boxes_.size() && i < before_.size(); ++i) {
    QLineEdit* box = boxes_[i];
    if (box->text() == before_[i]) continue;
    QAccessibleTextUpdateEvent changed(box, 0, before_[i], box->text());
    QAccessible::updateAccessibility(&changed);
  }
  before_.clear();
}

}  // namespace morvesta
