// Tells a screen reader something without moving the focus. Each message
// is a notification of its own: a widget of the window that is never seen,
// named with the message and "shown" to the screen reader once, which is
// when screen readers speak a notification. A screen reader reads the name
// when it comes to the notification, which may be a while after it was
// shown; since no message is ever written over another, one that is behind
// still speaks each message as it was said. Each is kept long enough for a
// reader far behind, then removed.
//
// Nothing is put on the controls themselves: a change to a control's
// description reaches Orca as the control rather than as the text, which
// Orca cannot speak and logs as an error, and a control read later would
// carry a stale message.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <chrono>

namespace morvesta {

// One message, unseen; its accessible name is the message.
class Notice final : public QWidget {
  Q_OBJECT

 public:
  Notice(QWidget* window, const QString& words);

  const QString& words() const { return words_; }

 private:
  const QString words_;
};

class Announcer final {
 public:
  // Ample for a screen reader that is behind: it speaks a notification
  // within a second or two of its turn in the reader's queue.
  static constexpr std::chrono::seconds kKeep{60};

  explicit Announcer(QWidget& window, std::chrono::milliseconds keep = kKeep);

  // Said only while the window is the active one: with another window in
  // front, no one at this one is listening.
  void Say(const QString& words);

  // The messages said and still kept, oldest first.
  QList<const Notice*> notices() const;

 private:
  QWidget& window_;
  const std::chrono::milliseconds keep_;
};

}  // namespace morvesta
