// Form1 is the program's only window: built from the layout table, it owns the
// experiment and wires the two buttons and the bars' keys. The run is the
// engine's, what the window is doing FormState's; the toss sound and the
// tally's sweep are whatever players the caller hands in.
#pragma once

#include <QWidget>

#include "engine/experiment.h"
#include "platform/sound/sound_player.h"
#include "platform/sound/sweep_player.h"
#include "platform/uniform_random.h"
#include "window/accessibility/bar_hint.h"
#include "window/accessibility/bar_keys.h"
#include "window/accessibility/run_narrator.h"
#include "window/form_builder.h"
#include "window/form_state.h"
#include "window/qt_window_ops.h"
#include "window/run_guard.h"
#include "window/tally_sounding.h"
#include "window/theory_view.h"

namespace morvesta {

class Form1 final : public QWidget {
 public:
  Form1(SoundPlayer& sound, SweepPlayer& sweep);
  ~Form1() override;

  const FormWidgets& widgets() const { return widgets_; }
  const Experiment& experiment() const { return experiment_; }
  FormState::Mode mode() const { return state_.mode(); }
  const FormState& state() const { return state_; }
  bool running() const { return mode() == FormState::Mode::kRunning; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void StartClicked();
  void RunEnded(bool overflowed);
  void ExitClicked();
  // F1: the list of every key, in a message box.
  void ShowKeys();

  FormWidgets widgets_;
  RunGuard guard_;
  QtWindowOps ops_;
  UniformRandom random_;
  Experiment experiment_;
  RunNarrator narrator_;
  TallySounding tally_;
  TheoryView theory_;
  FormState state_;
  BarKeys barKeys_;
  BarHint hint_;
  QMetaObject::Connection focus_;
};

// The text of the message shown when a box holds a number beyond 16 bits.
QString OverflowMessage();

}  // namespace morvesta
