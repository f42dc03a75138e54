// Form1 is the program's only window: built from the layout table, it owns the
// experiment and wires the two buttons. The run is the engine's; the toss
// sound is whatever player the caller hands in.
#pragma once

#include <QWidget>
#include <exception>

#include "engine/experiment.h"
#include "platform/sound/sound_player.h"
#include "platform/uniform_random.h"
#include "window/accessibility/run_narrator.h"
#include "window/form_builder.h"
#include "window/qt_window_ops.h"
#include "window/run_guard.h"

namespace morvesta {

class Form1 final : public QWidget {
 public:
  explicit Form1(SoundPlayer& sound);

  const FormWidgets& widgets() const { return widgets_; }
  const Experiment& experiment() const { return experiment_; }
  bool running() const { return guard_.running(); }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void StartClicked();
  void RunEnded(std::exception_ptr stopped);
  void ExitClicked();

  FormWidgets widgets_;
  RunGuard guard_;
  SoundPlayer& sound_;
  QtWindowOps ops_;
  UniformRandom random_;
  Experiment experiment_;
  RunNarrator narrator_;
};

// The text of the message shown when a box holds a number beyond 16 bits.
QString OverflowMessage();

}  // namespace morvesta
