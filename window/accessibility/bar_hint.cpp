#include "window/accessibility/bar_hint.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "window/accessibility/spoken_words.h"
#include "window/picture_box.h"

namespace morvesta {

BarHint::BarHint(QWidget& window, const std::array<PictureBox*, kTallyRows>& bars)
    : announcer_(window) {
  focus_ = connect(qApp, &QApplication::focusChanged, this, [this, bars](QWidget*, QWidget* now) {
    if (told_ || std::find(bars.begin(), bars.end(), now) == bars.end()) return;
    told_ = true;
    disconnect(focus_);
    // After the bar's own reading has gone out with the focus: told before
    // it, the hint's flash on the braille display would give way to the
    // bar's line at once.
    QTimer::singleShot(0, this, [this] { announcer_.Say(TallyHint()); });
  });
}

BarHint::~BarHint() {
  disconnect(focus_);
}

}  // namespace morvesta
