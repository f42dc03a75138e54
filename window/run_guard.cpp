#include "window/run_guard.h"

#include <QApplication>
#include <QEvent>
#include <QInputDevice>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace morvesta {
namespace {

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

// Whether `watched` is, or lies in, a window other than `exitButton`'s.
bool InOtherWindow(QObject* watched, const QWidget* exitButton) {
  if (!exitButton) return false;
  const QWidget* own = exitButton->window();
  if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window() != own;
  if (auto* window = qobject_cast<QWindow*>(watched)) {
    return window != own->windowHandle() && window->isTopLevel() && window->type() != Qt::ToolTip;
  }
  return false;
}

// Tab and Shift+Tab, pressed or let go, wherever the focus is.
bool IsFocusMove(const QKeyEvent& key) {
  return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

// What presses a focused button: Space, Enter or Return.
bool IsPress(const QKeyEvent& key) {
  return key.key() == Qt::Key_Space || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Return;
}

// Answers an input method's questions as `box` would, but that it takes
// no composition. A read-only line edit still says that it does, and an
// input method then composes the keys typed into it: the composition would
// stay open past the run and land in the box at the next key.
void AnswerWithoutComposing(QLineEdit& box, QInputMethodQueryEvent& query) {
  for (unsigned bit = 0; bit < 32; ++bit) {
    const auto asked = static_cast<Qt::InputMethodQuery>(query.queries().toInt() & (1u << bit));
    if (!asked) continue;
    query.setValue(asked, asked == Qt::ImEnabled ? QVariant(false) : box.inputMethodQuery(asked));
  }
  query.accept();
}

// Whether there is a keyboard, and so an input method, to compose with.
// Where there is none, the input method is best left alone: Qt 6.4's input
// context for Wayland reaches for the seat's keyboard unchecked, and a
// compositor without a seat, as a headless one, has none.
bool CanCompose() {
  const QList<const QInputDevice*> devices = QInputDevice::devices();
  return std::any_of(devices.begin(), devices.end(), [](const QInputDevice* device) {
    return device->type() == QInputDevice::DeviceType::Keyboard;
  });
}

}  // namespace

void RunGuard::Begin() {
  quiet_.Begin();
  Lock();
  qApp->installEventFilter(this);
  // With input dropped already, so that an input method which commits what
  // it had on a reset commits into nothing; then it asks afresh whether the
  // focus takes compositions, and hears that no box does.
  if (CanCompose()) {
    qApp->inputMethod()->reset();
    qApp->inputMethod()->update(Qt::ImEnabled);
  }
}

void RunGuard::End() {
  // Still dropping input, for the same reason. A box that takes typing
  // again tells the input method so itself.
  if (CanCompose()) qApp->inputMethod()->reset();
  qApp->removeEventFilter(this);
  Unlock();
  quiet_.End();
}

void RunGuard::Write(QLineEdit& box, const QString& text) {
  writing_ = true;
  QuietBoxes::Write(box, text);
  writing_ = false;
}

void RunGuard::Lock() {
  for (QLineEdit* box : boxes_) {
    // Read-only looks the same as editable here; only the cursor stops.
    box->setReadOnly(true);
    // Whatever writes past read-only, a screen reader through some other
    // way in than the box's own interface, is undone.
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

// Installed only while a run lasts.
bool RunGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::InputMethodQuery) {
    const auto box = std::find(boxes_.begin(), boxes_.end(), watched);
    if (box == boxes_.end()) return false;
    AnswerWithoutComposing(**box, *static_cast<QInputMethodQueryEvent*>(event));
    return true;
  }
  if (!IsInput(event->type())) return false;
  return !LetThrough(watched, event);
}

bool RunGuard::LetThrough(QObject* watched, QEvent* event) const {
  if (IsClickOn(watched, event, exitButton_)) return true;
  // A window of the program's own opened over the run, the list of keys,
  // takes its input as ever: nothing in it reaches what the run reads.
  if (InOtherWindow(watched, exitButton_)) return true;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (IsFocusMove(key)) return true;
  const QKeyCombination pressed(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key()));
  for (const KeyOn& on : letThrough_) {
    if (on.key == pressed && std::find(on.widgets.begin(), on.widgets.end(),
                                       QApplication::focusWidget()) != on.widgets.end()) {
      return true;
    }
  }
  return exitButton_ && IsPress(key) && QApplication::focusWidget() == exitButton_;
}

}  // namespace morvesta
