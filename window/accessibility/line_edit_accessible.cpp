/*
 * Answers a screen reader's questions about a QLineEdit by asking the box anew at each call, so
 * there is no copy of its text or caret to keep in step. Ranges run from start up to but not
 * including end. Reading goes by the displayed text, while the edits pass through Replace, which
 * works on the real text. The three offset queries turn the caret's special value into a real
 * position and leave finding the boundaries to Qt.
 */
#include "window/accessibility/line_edit_accessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>

namespace morvesta {
namespace {

// AT-SPI's offset for "where the caret is".
constexpr int kAtCaret = -2;

}  // namespace

LineEditAccessible::LineEditAccessible(QLineEdit* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

QLineEdit* LineEditAccessible::box() const {
  return static_cast<QLineEdit*>(widget());
}

// Each interface is a separate base class, so the cast to it must come before the pointer turns
// into void*; a plain this could point at the wrong base.
void* LineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QString LineEditAccessible::text(QAccessible::Text kind) const {
  // The displayed text, so that a box in password mode gives out its mask characters and not what
  // was typed.
  if (kind == QAccessible::Value) return box()->displayText();
  return QAccessibleWidget::text(kind);
}

QAccessible::State LineEditAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = true;
  state.readOnly = box()->isReadOnly();
  state.passwordEdit = box()->echoMode() != QLineEdit::Normal;
  state.selectableText = true;
  return state;
}

QString LineEditAccessible::text(int start, int end) const {
  if (start > end) return QString();
  // A length that runs past the text is cut by mid: on a box holding 10, start 1 and end 5 give 0.
  return box()->displayText().mid(start, end - start);
}

int LineEditAccessible::characterCount() const {
  return static_cast<int>(box()->displayText().size());
}

void LineEditAccessible::selection(int index, int* start, int* end) const {
  *start = *end = 0;
  // A line edit has at most one selection, at index 0; for anything else both ends stay 0.
  if (index != 0 || !box()->hasSelectedText()) return;
  *start = box()->selectionStart();
  *end = *start + box()->selectionLength();
}

int LineEditAccessible::selectionCount() const {
  return box()->hasSelectedText() ? 1 : 0;
}

// With room for one selection only, adding one replaces the present one.
void LineEditAccessible::addSelection(int start, int end) {
  setSelection(0, start, end);
}

void LineEditAccessible::removeSelection(int index) {
  if (index == 0) box()->deselect();
}

void LineEditAccessible::setSelection(int index, int start, int end) {
  if (index == 0) box()->setSelection(start, end - start);
}

int LineEditAccessible::cursorPosition() const {
  return box()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position) {
  box()->setCursorPosition(position);
}

QRect LineEditAccessible::characterRect(int offset) const {
  const QString shown = box()->displayText();
  if (offset < 0 || offset >= shown.size()) return QRect();
  // Where the box lays out its text, as far as its public face tells: its
  // text starts past its frame and margins; a box of a few digits never
  // scrolls.
  const QFontMetrics metrics(box()->font());
  const QRect inside = box()->contentsRect().marginsRemoved(box()->textMargins());
  const int x = inside.left() + metrics.horizontalAdvance(shown.left(offset));
  const int y = inside.top() + (inside.height() - metrics.height()) / 2;
  const QRect local(x, y, metrics.horizontalAdvance(shown.mid(offset, 1)), metrics.height());
  // The rectangle is worked out in the box's own coordinates, but a screen reader expects screen
  // coordinates.
  return QRect(box()->mapToGlobal(local.topLeft()), local.size());
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const {
  return box()->cursorPositionAt(box()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int start, int end) {
  // The end is visited first, so that the caret finishes at start and the start is in view even if
  // the range is wider than the box.
  box()->setCursorPosition(end);
  box()->setCursorPosition(start);
}

QString LineEditAccessible::attributes(int, int* start, int* end) const {
  *start = 0;
  *end = characterCount();
  return QString();
}

QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                             int* start, int* end) const {
  // Resolved here, so that the base class gets a real position.
  if (offset == kAtCaret) offset = cursorPosition();
  return QAccessibleTextInterface::textBeforeOffset(offset, boundary, start, end);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                         int* start, int* end) const {
  if (offset == kAtCaret) offset = cursorPosition();
  return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                            int* start, int* end) const {
  if (offset == kAtCaret) offset = cursorPosition();
  return QAccessibleTextInterface::textAfterOffset(offset, boundary, start, end);
}

void LineEditAccessible::Replace(int start, int end, const QString& text) {
  if (box()->isReadOnly()) return;
  // The real text, not the displayed one: writing that back would replace a password with its mask
  // characters.
  const QString now = box()->text();
  start = std::clamp(start, 0, static_cast<int>(now.size()));
  // Clamped from start, so the length is never negative. On a box holding 10, replacing 1 to 9
  // with 5 cuts end to 2 and leaves 15; an insertion has end equal to start and removes nothing.
  end = std::clamp(end, start, static_cast<int>(now.size()));
  box()->setText(QString(now).replace(start, end - start, text));
}

void LineEditAccessible::deleteText(int start, int end) {
  Replace(start, end, QString());
}

void LineEditAccessible::insertText(int offset, const QString& text) {
  Replace(offset, offset, text);
}

void LineEditAccessible::replaceText(int start, int end, const QString& text) {
  Replace(start, end, text);
}

}  // namespace morvesta
