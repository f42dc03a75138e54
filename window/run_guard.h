// Keeps the window alive while a run holds the event thread: handles the
// window system's own events (repaints, the desktop's pings, the close
// request) but drops every click and key press meant for the run. Only the
// way out stays open: a click on the exit button, Tab and Shift+Tab to reach
// it, and Space or Enter on it. The text boxes are read-only meanwhile, and
// any write that does not come from the run itself, a screen reader's
// included, is undone at once, so that nothing changes what the run reads.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <initializer_list>
#include <vector>

class QLineEdit;
class QWidget;

namespace morvesta {

class RunGuard final : public QObject {
 public:
  RunGuard(QWidget* exitButton, std::initializer_list<QLineEdit*> boxes)
      : exitButton_(exitButton), boxes_(boxes) {}

  // Marks a run from construction to destruction; leaving it drops whatever
  // input arrived during the run's last moments.
  class Scope {
   public:
    explicit Scope(RunGuard& guard) : guard_(guard) { guard_.Begin(); }
    ~Scope() { guard_.End(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    RunGuard& guard_;
  };

  bool running() const { return running_; }

  // Puts `text` into `box`: the one way the text of a box changes during a
  // run.
  void Write(QLineEdit& box, const QString& text);

  // Handles what is pending, with input dropped. Does nothing outside a run,
  // and nothing when called again from within itself.
  void KeepAlive();
  // KeepAlive, unless the last one was very recent: cheap enough to call
  // after every repaint.
  void KeepAliveIfDue();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Begin();
  void End();

  bool LetThrough(QObject* watched, QEvent* event) const;
  void Lock();
  void Unlock();

  QWidget* exitButton_;
  std::vector<QLineEdit*> boxes_;
  std::vector<QMetaObject::Connection> undoing_;
  bool writing_ = false;
  bool running_ = false;
  bool pumping_ = false;
  QElapsedTimer sinceLastPump_;
};

}  // namespace morvesta
