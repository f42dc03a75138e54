#include "window/accessibility/bar_keys.h"

#include <QKeyEvent>
#include <algorithm>
#include <utility>

#include "window/picture_box.h"

namespace morvesta {

BarKeys::BarKeys(Bars bars, std::function<void()> space, std::function<void()> escape,
                 std::function<void()> repeat, TheoryKeys theory, std::function<void(int row)> step,
                 std::function<void(bool faster)> pace)
    : bars_(bars),
      space_(std::move(space)),
      escape_(std::move(escape)),
      repeat_(std::move(repeat)),
      theory_(std::move(theory)),
      step_(std::move(step)),
      pace_(std::move(pace)) {
  for (PictureBox* bar : bars_) bar->installEventFilter(this);
}

bool BarKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // With a modifier held, the key means something else to someone else.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  const auto at = std::find(bars_.begin(), bars_.end(), watched);
  if (at == bars_.end()) return false;
  const int row = static_cast<int>(at - bars_.begin());
  const int last = kTallyRows - 1;
  int to = row;
  switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: to = std::max(row - 1, 0); break;
    case Qt::Key_Down:
    case Qt::Key_Right: to = std::min(row + 1, last); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = last; break;
    case Qt::Key_BracketRight:
    case Qt::Key_BracketLeft:
      if (pace_) pace_(key->key() == Qt::Key_BracketRight);
      return true;
    case Qt::Key_Space:
      if (!key->isAutoRepeat()) space_();
      return true;
    case Qt::Key_Escape: escape_(); return true;
    case Qt::Key_L: repeat_(); return true;
    // Held down, M would flicker the marks and T start the sweep over.
    case Qt::Key_M:
      if (!key->isAutoRepeat() && theory_.marks) theory_.marks();
      return true;
    case Qt::Key_T:
      if (!key->isAutoRepeat() && theory_.sound) theory_.sound();
      return true;
    case Qt::Key_I:
      if (theory_.compare) theory_.compare();
      return true;
    default: return false;
  }
  if (to != row) bars_[to]->setFocus(Qt::OtherFocusReason);
  // After the move, whose change of focus silences whatever sounded; at an
  // edge the same row sounds again.
  if (step_) step_(to);
  return true;
}

}  // namespace morvesta
