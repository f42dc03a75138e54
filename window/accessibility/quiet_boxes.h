// Keeps a run's writes into the text boxes from a screen reader while the
// run lasts, and tells each box's change once when it ends.
//
// A run writes the trial number into its box at every toss. Qt's line edit
// tells each write to the screen reader as a change of its text, and Orca
// speaks every one when the box has the focus: a number every 0.3 s, which
// a Japanese voice takes three times as long to say, so that the run's own
// messages came tens of seconds late.
#pragma once

#include <QString>
#include <vector>

class QLineEdit;

namespace morvesta {

class QuietBoxes final {
 public:
  explicit QuietBoxes(std::vector<QLineEdit*> boxes) : boxes_(std::move(boxes)) {}

  // A run begins: what each box holds is what its change is told from.
  void Begin();
  // Puts `text` into `box` without a word to a screen reader.
  static void Write(QLineEdit& box, const QString& text);
  // The run is over: each box that changed tells its change, once.
  void End();

 private:
  std::vector<QLineEdit*> boxes_;
  std::vector<QString> before_;
};

}  // namespace morvesta
