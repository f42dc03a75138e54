// What the window is doing: idle, running the experiment, or sounding the
// tally as a graph. This is the one place that knows, and holds it; each
// state is begun and ended here, in one order, and the parts that behave
// differently in each (the guard on input, the narrator, what a screen
// reader is told of the controls, the toss sound, the sweep) are told here,
// or ask here, never each other, and keep no flag of their own for it.
//
// What each state lets through:
//   idle      every key and click; Space on a bar sounds the tally.
//   running   only the way out: a click on 終了, Space or Enter on it, and
//             Tab and Shift+Tab to reach it (RunGuard drops the rest).
//   sounding  every key and click; Space or Escape on a bar, any move of
//             the focus, and スタート silence the sweep first, and 終了 or
//             the close box end the program as they do when idle.
#pragma once

#include <exception>
#include <functional>

#include "engine/experiment.h"
#include "platform/sound/sound_player.h"
#include "window/accessibility/run_narrator.h"
#include "window/qt_window_ops.h"
#include "window/run_guard.h"
#include "window/tally_sounding.h"

namespace morvesta {

class FormState final {
 public:
  enum class Mode { kIdle, kRunning, kSounding };

  struct Parts {
    Experiment& experiment;
    RunGuard& guard;
    RunNarrator& narrator;
    QtWindowOps& ops;
    SoundPlayer& sound;
    TallySounding& tally;
  };

  explicit FormState(Parts parts) : parts_(parts) {}

  Mode mode() const { return mode_; }
  bool running() const { return mode_ == Mode::kRunning; }

  // スタート. A sweep falls silent, then the run begins. `ended` is called
  // once the run is over and the window idle again, with whether a box
  // held a number beyond 16 bits, which stopped the run.
  using RunEnded = std::function<void(bool overflowed)>;
  void BeginRun(RunEnded ended);

  // Space on a bar: sounds the tally of the last run, when idle; silences
  // it, when sounding; nothing during a run.
  void SpaceOnBar();
  // Escape on a bar, or the focus moved: silences the tally, if it sounds.
  void Silence();
  // The sweep has played to its end.
  void SweepHeard();

 private:
  void EndRun(std::exception_ptr stopped, const RunEnded& ended);

  Parts parts_;
  Mode mode_ = Mode::kIdle;
  // How many coins the last run tossed, and so the rows it can have filled.
  int coins_ = 0;
};

}  // namespace morvesta
