// A text box as a screen reader reads it: its text, caret and selection,
// and writing to it, as Qt's own interface for a line edit offers them,
// but with the text's attributes reported as one run over the whole text.
//
// Qt 6.4's own interface reports each attribute run as empty, starting and
// ending at the offset asked about. Orca, which speaks a selection run by
// run, then cuts the selected text short at the first character: tabbing
// into a box holding 10, which selects it all, was read as "1 selected",
// and a box holding 5 as just "selected". The box has no attributes of its
// own, so one empty run over all of it is what is true.
#pragma once

#include <QAccessibleWidget>

class QLineEdit;

namespace morvesta {

class LineEditAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
 public:
  explicit LineEditAccessible(QLineEdit* box);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text kind) const override;
  QAccessible::State state() const override;

  // QAccessibleTextInterface
  QString text(int start, int end) const override;
  int characterCount() const override;
  void selection(int index, int* start, int* end) const override;
  int selectionCount() const override;
  void addSelection(int start, int end) override;
  void removeSelection(int index) override;
  void setSelection(int index, int start, int end) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int start, int end) override;
  QString attributes(int offset, int* start, int* end) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override;

  // QAccessibleEditableTextInterface: each a no-op on a read-only box.
  void deleteText(int start, int end) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int start, int end, const QString& text) override;

 private:
  QLineEdit* box() const;
  // The box's text with [start, end) replaced by `text`, unless it is
  // read-only.
  void Replace(int start, int end, const QString& text);
};

}  // namespace morvesta
