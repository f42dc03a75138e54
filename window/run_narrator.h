// Tells a screen reader how a run goes, where the listener is: the
// description of whatever control has the focus says, now and then, how far
// the run has come, and at the end what it produced. Nothing of it is seen
// on screen. A control gets its own description back once the focus leaves
// it or the next run starts, so that it is never read stale.
//
// Each of these is also said by the window's announcer, since Orca does not
// speak a change of description from a Qt program (Qt hands it the control,
// not the text); it reads the description only as the focus arrives.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "window/announcer.h"

class QWidget;

namespace morvesta {

class RunNarrator final : public QObject {
 public:
  // How far a run has come: the trials done so far.
  using Progress = std::function<int()>;

  // `progress` is asked, during a run, once every `every`; the announcer
  // is one of `window`'s.
  RunNarrator(QWidget& window, Progress progress, std::chrono::milliseconds every);

  void Begin();
  // The run is over after `trialsDone` trials that left `tally`, slot k the
  // trials with k heads.
  void End(int trialsDone, std::span<const std::int16_t> tally);
  // The run is over without anything to tell of it.
  void Stop();

  const Announcer& announcer() const { return announcer_; }

 private:
  void Tell(const QString& words);
  void Restore();

  Progress progress_;
  QTimer ticks_;
  QPointer<QWidget> told_;
  QString own_;
  Announcer announcer_;
};

// What is told at the end of a run: the trials done and the row, or rows,
// with the most of them.
QString RunOutcome(int trialsDone, std::span<const std::int16_t> tally);

}  // namespace morvesta
