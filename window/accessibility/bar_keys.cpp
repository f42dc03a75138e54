#include "window/accessibility/bar_keys.h"

#include <QKeyEvent>
#include <algorithm>
#include <utility>

#include "window/picture_box.h"

namespace morvesta {

BarKeys::BarKeys(Bars bars, std::function<void()> space, std::function<void()> escape,
                 std::function<void()> repeat)
    : bars_(bars),
      space_(std::move(space)),
      escape_(std::move(escape)),
      repeat_(std::move(repeat)) {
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
    case Qt::Key_Space:
      if (!key->isAutoRepeat()) space_();
      return true;
    case Qt::Key_Escape: escape_(); return true;
    case Qt::Key_L: repeat_(); return true;
    default: return false;
  }
  if (to != row) bars_[to]->setFocus(Qt::OtherFocusReason);
  return true;
}

}  // namespace morvesta
