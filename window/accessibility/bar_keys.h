// The keys of the eleven bars, which read as one chart: the arrows move the
// focus to the neighbouring bar, Home and End to the first and the last,
// without going round; Space and Escape are handed on, for sounding the
// tally and silencing it, L, for hearing the last message again, and the
// theory's keys: M to show it on the bars, T to hear it, I to hear how the
// tally compares with it. Tab still goes through the window as before.
#pragma once

#include <QObject>
#include <array>
#include <functional>

#include "platform/controls.h"

namespace morvesta {

class PictureBox;

class BarKeys final : public QObject {
 public:
  using Bars = std::array<PictureBox*, kTallyRows>;

  // The theory's keys, each called for the key pressed on any bar.
  struct TheoryKeys {
    std::function<void()> marks;    // M
    std::function<void()> sound;    // T
    std::function<void()> compare;  // I
  };

  // `bars` in the order of their rows, top to bottom. `space`, `escape`
  // and `repeat` (L) are called for the key pressed on any bar; a Space,
  // an M or a T held down counts once.
  BarKeys(Bars bars, std::function<void()> space, std::function<void()> escape,
          std::function<void()> repeat, TheoryKeys theory = {},
          std::function<void(int row)> step = nullptr,
          std::function<void(bool faster)> pace = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Bars bars_;
  std::function<void()> space_;
  std::function<void()> escape_;
  std::function<void()> repeat_;
  TheoryKeys theory_;
  std::function<void(int row)> step_;
  std::function<void(bool faster)> pace_;
};

}  // namespace morvesta
