// Tells a screen reader how a run goes, wherever the focus is: now and then
// how far the run has come, and at the end what it produced, each message a
// notification of its own (Announcer says how).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "window/accessibility/announcer.h"

class QWidget;

namespace morvesta {

class RunNarrator final : public QObject {
 public:
  // How far a run has come: the trials done so far.
  using Progress = std::function<int()>;

  // `progress` is asked, during a run, once every `every`; the messages are
  // `window`'s and each is kept for `keep`.
  RunNarrator(QWidget& window, Progress progress, std::chrono::milliseconds every,
              std::chrono::milliseconds keep = Announcer::kKeep);

  void Begin();
  // The run is over after `trialsDone` trials that left `tally`, slot k the
  // trials with k heads.
  void End(int trialsDone, std::span<const std::int16_t> tally);
  // The run is over without anything to tell of it.
  void Stop();

 private:
  Progress progress_;
  QTimer ticks_;
  Announcer announcer_;
};

}  // namespace morvesta
