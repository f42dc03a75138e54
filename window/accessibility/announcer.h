// Tells a screen reader something without moving the focus. Every message
// of the window goes to one status bar of its own (MessageBar), where each
// is a notification: a widget with no name of its own that holds its words
// in a label inside it. Orca speaks such a notification as it is shown and,
// since it lies in a status bar, brailles the label's words too, though the
// bar is never seen; Orca's own command that reads the status bar finds the
// last message there, and so does the bars' key that says it again.
//
// A screen reader reads a notification's words when it comes to it, which
// may be a while after it was shown; since no message is ever written over
// another, one that is behind still speaks each message as it was said.
// Each is kept long enough for a reader far behind, then removed; the last
// stays until another is said.
//
// Nothing is put on the controls themselves: a change to a control's name
// or description reaches Orca through Qt 6.4's bridge as the control rather
// than as the text, which Orca cannot speak and logs as an error, and a
// control read later would carry a stale message.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>

namespace morvesta {

// One message, unseen: a notification whose words are in a label inside.
class Notice final : public QWidget {
  Q_OBJECT

 public:
  Notice(QWidget* bar, const QString& words);

  const QString& words() const { return words_; }

 private:
  const QString words_;
};

// The window's status bar for screen readers: a strip one pixel high along
// the window's bottom edge, below every control, that paints nothing and
// takes neither focus nor clicks, so the window looks as it always has.
// It shows only the last message; those before are hidden, but kept.
class MessageBar final : public QWidget {
  Q_OBJECT

 public:
  // `window`'s bar, made the first time it is asked for.
  static MessageBar& Of(QWidget& window);

  // Shows `words` as the newest message, each earlier one kept for `keep`.
  // An aside (what a focused control has become, say) is a message like any
  // other, but it is not what asides wait after: see lastMessage().
  void Show(const QString& words, std::chrono::milliseconds keep, bool aside = false);

  // The last message shown, or nothing if none has been.
  const Notice* last() const { return last_; }
  // When the last message that was not an aside was shown; the start of
  // the clock if none has been.
  std::chrono::steady_clock::time_point lastMessage() const { return lastMessage_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit MessageBar(QWidget& window);
  void FitWindow();

  QWidget& window_;
  QPointer<Notice> last_;
  std::chrono::steady_clock::time_point lastMessage_{};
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
  // Says what a focused control has become (MessageBar::Show).
  void SayAside(const QString& words);
  // Says the window's last message again, whoever said it; with none said
  // yet, says so.
  void Repeat();

  // The messages said and still kept, oldest first.
  QList<const Notice*> notices() const;

 private:
  void Show(const QString& words, bool aside);

  QWidget& window_;
  const std::chrono::milliseconds keep_;
};

}  // namespace morvesta
