// Keeps the window alive while a run holds the event thread: handles the
// window system's own events (repaints, the desktop's pings, the close
// request) but drops every click and key press meant for the run.
#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace morvesta {

class RunGuard final : public QObject {
 public:
  // Clicks on `exitButton` still get through during a run.
  explicit RunGuard(QWidget* exitButton) : exitButton_(exitButton) {}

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

  QWidget* exitButton_;
  bool running_ = false;
  bool pumping_ = false;
  QElapsedTimer sinceLastPump_;
};

}  // namespace morvesta
