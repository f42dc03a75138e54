#include "window/run_guard.h"

#include <QApplication>
#include <QEvent>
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

}  // namespace

void RunGuard::Begin() {
  running_ = true;
  qApp->installEventFilter(this);
  sinceLastPump_.start();
}

void RunGuard::End() {
  // Input that reached us during the last moments of the run is dropped
  // too, rather than delivered to the idle window as if given afterwards.
  KeepAlive();
  qApp->removeEventFilter(this);
  running_ = false;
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
  return !IsClickOn(watched, event, exitButton_);
}

}  // namespace morvesta
