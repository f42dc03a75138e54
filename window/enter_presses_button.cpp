/*
 * An event filter on the button turns a plain Enter or Return into a click.
 */
#include "window/enter_presses_button.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace morvesta {
namespace {

class EnterPresses final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Enter && key->key() != Qt::Key_Return) return false;
    // Keypad Enter carries KeypadModifier, so it still counts as plain; Ctrl+Enter goes on to the
    // button.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    static_cast<QAbstractButton*>(watched)->click();
    return true;
  }
};

}  // namespace

void LetEnterPress(QAbstractButton& button) {
  // The button is the filter's parent and deletes it.
  button.installEventFilter(new EnterPresses(&button));
}

}  // namespace morvesta
