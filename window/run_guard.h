// Keeps a run to itself while the window goes on with its events between
// tosses: every click, key press and input method event meant for the run
// is dropped as it comes, while the window system's own events (repaints,
// the desktop's pings, the close request, a screen reader's questions) are
// answered at once. Only the way out stays open: a click on the exit
// button, Tab and Shift+Tab to reach it, and Space or Enter on it; and the
// keys that only look or listen (the one that says the last message again,
// say), where they are let through. The text
// boxes are read-only meanwhile and tell an input method that they take no
// composition, and any write that does not come from the run itself, a
// screen reader's included, is undone at once, so that nothing changes
// what the run reads.
#pragma once

#include <QObject>
#include <QString>
#include <utility>
#include <vector>

#include "window/accessibility/quiet_boxes.h"

class QLineEdit;
class QWidget;

namespace morvesta {

class RunGuard final : public QObject {
 public:
  // `boxes` are every text box of the window, all of them locked during a
  // run.
  RunGuard(QWidget* exitButton, std::vector<QLineEdit*> boxes)
      : exitButton_(exitButton), boxes_(boxes), quiet_(std::move(boxes)) {}

  // Lets `key` (a keypad key as well) through during a run while the
  // focus is on one of `widgets`: a key that changes nothing the run
  // reads, which a listener or the class may want at any moment.
  void LetKeyThroughOn(QKeyCombination key, std::vector<QWidget*> widgets) {
    letThrough_.push_back({key, std::move(widgets)});
  }

  // A run begins or ends. Both discard whatever the input method was
  // composing, so that nothing of it is left over to land in a box later.
  void Begin();
  void End();

  // Puts `text` into `box`: the one way the text of a box changes during a
  // run, and one that a screen reader hears of only once the run is over.
  void Write(QLineEdit& box, const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool LetThrough(QObject* watched, QEvent* event) const;
  void Lock();
  void Unlock();

  QWidget* exitButton_;
  std::vector<QLineEdit*> boxes_;
  QuietBoxes quiet_;
  struct KeyOn {
    QKeyCombination key;
    std::vector<QWidget*> widgets;
  };
  std::vector<KeyOn> letThrough_;
  std::vector<QMetaObject::Connection> undoing_;
  bool writing_ = false;
};

}  // namespace morvesta
