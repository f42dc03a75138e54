// The theory as the window shows, tells and copies it: a mark on each bar
// at the length of its row's share, what the bars' readings add, the
// window's messages about it, and the tally with the theory's shares on
// the clipboard. It keeps nothing of its own: whether the theory is shown,
// and for how many coins, is FormState's, which tells it.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "platform/binomial_theory.h"
#include "platform/controls.h"
#include "window/accessibility/announcer.h"
#include "window/form_builder.h"
#include "window/qt_window_ops.h"

class QMimeData;

namespace morvesta {

class PictureBox;

class TheoryView final {
 public:
  TheoryView(QWidget& window, const FormWidgets& widgets, QtWindowOps& ops);

  // Marks the bars, and adds to their readings, for `theory`; none, the
  // bars and readings are as they are without it.
  void Show(const std::optional<BinomialTheory>& theory);

  // One of the window's messages.
  void Say(const QString& words);

  // Puts the tally rows as the window shows them, with `theory`'s shares,
  // on the clipboard.
  void Copy(const BinomialTheory& theory);

 private:
  const FormWidgets& widgets_;
  QtWindowOps& ops_;
  Announcer announcer_;
};

// The header and the eleven rows (heads, count and share as the labels
// show them, the theory's share to four decimals) as tab-separated text
// and as an HTML table, which a spreadsheet pastes as cells.
QMimeData* TallyTable(const FormWidgets& widgets, const BinomialTheory& theory);

}  // namespace morvesta
