#include "window/run_guard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "platform/sound/sound_player.h"

namespace morvesta {
namespace {

// Often enough that a run which refreshes without pause still hands the
// window its events well within kKeepAliveEvery; seldom enough to cost
// little after every repaint.
constexpr qint64 kPumpIntervalMs = kKeepAliveEvery.count() * 2 / 5;

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
  }
}

bool IsClick(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
}

// A click reaches the window first and the widget under it afterwards, so
// both legs of a click on `button` must pass.
bool IsClickOn(QObject* watched, QEvent* event, QWidget* button) {
  if (!button || !IsClick(event->type())) return false;
  if (watched == button) return true;
  if (watched != button->window()->windowHandle()) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  return button->rect().contains(button->mapFromGlobal(mouse->globalPosition().toPoint()));
}

// Tab and Shift+Tab, pressed or let go, wherever the focus is.
bool IsFocusMove(const QKeyEvent& key) {
  return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

// What presses a focused button: Space, Enter or Return.
bool IsPress(const QKeyEvent& key) {
  return key.key() == Qt::Key_Space || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Return;
}

}  // namespace

void RunGuard::Begin() {
  running_ = true;
  Lock();
  qApp->installEventFilter(this);
  sinceLastPump_.start();
}

void RunGuard::End() {
  // Input that reached us during the last moments of the run is dropped
  // too, rather than delivered to the idle window as if given afterwards.
  KeepAlive();
  qApp->removeEventFilter(this);
  Unlock();
  running_ = false;
}

void RunGuard::Write(QLineEdit& box, const QString& text) {
  writing_ = true;
  box.setText(text);
  writing_ = false;
}

void RunGuard::Lock() {
  for (QLineEdit* box : boxes_) {
    // Read-only looks the same as editable here; only the cursor stops.
    box->setReadOnly(true);
    // Writes through the accessibility interface pass read-only by.
    undoing_.push_back(
        connect(box, &QLineEdit::textChanged, this, [this, box, kept = box->text()]() mutable {
          if (writing_) {
            kept = box->text();
            return;
          }
          Write(*box, kept);
        }));
  }
}

void RunGuard::Unlock() {
  for (const QMetaObject::Connection& connection : undoing_) disconnect(connection);
  undoing_.clear();
  for (QLineEdit* box : boxes_) box->setReadOnly(false);
}

void RunGuard::KeepAlive() {
  if (!running_ || pumping_) return;
  pumping_ = true;
  QCoreApplication::processEvents();
  pumping_ = false;
  sinceLastPump_.start();
}

void RunGuard::KeepAliveIfDue() {
  if (running_ && sinceLastPump_.hasExpired(kPumpIntervalMs)) KeepAlive();
}

bool RunGuard::eventFilter(QObject* watched, QEvent* event) {
  if (!running_ || !IsInput(event->type())) return false;
  return !LetThrough(watched, event);
}

bool RunGuard::LetThrough(QObject* watched, QEvent* event) const {
  if (IsClickOn(watched, event, exitButton_)) return true;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (IsFocusMove(key)) return true;
  return exitButton_ && IsPress(key) && QApplication::focusWidget() == exitButton_;
}

}  // namespace morvesta
