// Tells a screen reader something without moving the focus: an accessible
// notification that belongs to the window but is never seen. Its name is
// what it last said, and it is "shown" to the screen reader each time it
// says something, which is when screen readers speak a notification. (A
// change to a control's description would be quieter, but Orca does not
// speak one from a Qt program: Qt hands it the control, not the text.)
#pragma once

#include <QString>
#include <QWidget>

namespace morvesta {

class Announcer final : public QWidget {
  Q_OBJECT

 public:
  explicit Announcer(QWidget* window);

  // Said only while the window is the active one: with another window in
  // front, no one at this one is listening.
  void Say(const QString& words);

  // What it last said, and how many times it has said anything.
  const QString& words() const { return words_; }
  int times() const { return times_; }

 private:
  QString words_;
  int times_ = 0;
};

}  // namespace morvesta
