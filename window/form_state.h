// What the window is doing: idle, running the experiment, or sounding the
// tally as a graph. This is the one place that knows, and holds it; each
// state is begun and ended here, in one order, and the parts that behave
// differently in each (the guard on input, the narrator, what a screen
// reader is told of the controls, the toss sound, the sweep) are told here,
// or ask here, never each other, and keep no flag of their own for it.
//
// What each state lets through:
//   idle      every key and click; Space on a bar sounds the tally, T the
//             theory.
//   running   only the way out: a click on 終了, Space or Enter on it, and
//             Tab and Shift+Tab to reach it; and what only looks or
//             listens: L and M on a bar, Ctrl+C outside the boxes
//             (RunGuard drops the rest).
//   sounding  every key and click; Space, T or Escape on a bar, any move of
//             the focus, and スタート silence the sweep first, and 終了 or
//             the close box end the program as they do when idle.
//
// Whether the theory is shown on the bars, and for how many coins, is
// kept here too, and shown by the theory's view: it is a view of the
// tally, which can be on in any state.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <span>

#include "engine/experiment.h"
#include "platform/sound/sound_player.h"
#include "window/accessibility/run_narrator.h"
#include "window/qt_window_ops.h"
#include "window/run_guard.h"
#include "window/tally_sounding.h"
#include "window/theory_view.h"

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
    TheoryView& theory;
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
  // An arrow, Home or End on a bar has brought the focus to `row`, or left
  // it there at an edge: after a run, the row's note as the sweep has it,
  // cutting whatever sounds; nothing before any run, nor during one.
  void StepOnBar(int row);
  // ] and [ on a bar: every sweep and step a step of about √2 faster
  // (`faster`) or slower, also one under way, until the program ends; the
  // new pace is told, and at either end that it is one.
  void ChangePace(bool faster);

  // M on a bar: the theory shown on the bars, or no longer; in any state.
  void ToggleTheory();
  // T on a bar: sounds the theory, when idle; silences the sweep, when
  // sounding; nothing during a run.
  void TheoryOnBar();
  // I on a bar: tells how the tally compares with the theory, when idle
  // or sounding; nothing during a run.
  void CompareOnBar();
  // Ctrl+C outside the boxes: the tally so far on the clipboard, in any
  // state.
  void CopyTally();

  // The coin box changed. Before any run, and after a run of none, the
  // theory shown follows it.
  void CoinBoxChanged();

  // The coins whose theory the bars show, if they show one.
  std::optional<int> theoryShown() const { return theoryOn_ ? theoryCoins_ : std::nullopt; }

 private:
  void EndRun(std::exception_ptr stopped, const RunEnded& ended);
  // The coins of the tally on screen: those of the run under way or of
  // the last one, or, before any run and after a run of none, the coin
  // box as a run would read it; none when a run could not read it.
  std::optional<int> TallyCoins();
  std::span<const std::int16_t> Tally() const;
  void ShowTheory();

  Parts parts_;
  Mode mode_ = Mode::kIdle;
  // How many coins the last run tossed, and so the rows it can have filled.
  int coins_ = 0;
  // The theory on the bars, and the coins it is for (none: the box could
  // not be read, and nothing is shown).
  bool theoryOn_ = false;
  std::optional<int> theoryCoins_;
  // Of kSweepSlots: the pace of every sweep and step, 250 ms a row at first.
  std::size_t pace_ = 2;
};

}  // namespace morvesta
