// Gives each bar box what a screen reader hears of it: its row, the row's
// count and its share, as the row's labels show them (spoken_words.h has the
// words), kept current as the labels change, and read from the box whenever
// a screen reader asks (widget_roles.cpp says why nothing is sent with it).
//
// While a run lasts, the bar with the focus is told as it changes, as an
// aside of the window's messages (announcer.h): at most once every
// `every`, with its reading as it is then, and never sooner than
// `afterMessage` after one of the window's messages, so that a message
// stays on the braille display for its time and speech never falls behind
// the run. Other bars are not told: a screen reader reads them as they are
// when the focus comes to them.
#pragma once

#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <optional>

#include "platform/binomial_theory.h"
#include "platform/controls.h"
#include "window/accessibility/announcer.h"
#include "window/form_builder.h"

namespace morvesta {

class TallyReadings {
 public:
  // Orca keeps a flashed message on the braille display for 5 s unless
  // told otherwise; a bar's reading takes some 4 s to say in Japanese.
  static constexpr std::chrono::seconds kEvery{5};
  static constexpr std::chrono::seconds kAfterMessage{5};

  // Reads every row as the window shows it now.
  explicit TallyReadings(const FormWidgets& widgets, std::chrono::milliseconds every = kEvery,
                         std::chrono::milliseconds afterMessage = kAfterMessage);
  ~TallyReadings();
  TallyReadings(const TallyReadings&) = delete;
  TallyReadings& operator=(const TallyReadings&) = delete;

  // Brings the bar of `label`'s row up to date, if `label` is a count or a
  // share; any other control leaves every bar as it is. During a run
  // (`running`) the focused bar's change is told as an aside, in time.
  void CaptionChanged(ControlRef label, bool running);

  // The run is over: a change not yet told is not told; the run's end is.
  void RunEnded();

  // Each bar's reading adds its row's share in `theory` while there is
  // one; none, the readings are as before.
  void SetTheory(const std::optional<BinomialTheory>& theory);

 private:
  PictureBox* Bar(int row) const;
  PictureBox* FocusedBar() const;
  void Read(int row);
  // Tells the focused bar now, or as soon as it may be told.
  void TellInTime();

  const FormWidgets& widgets_;
  const std::chrono::milliseconds every_;
  const std::chrono::milliseconds afterMessage_;
  Announcer announcer_;
  QTimer due_;
  std::optional<BinomialTheory> theory_;
  bool pending_ = false;
  std::chrono::steady_clock::time_point lastTold_{};
  QMetaObject::Connection focus_;
};

}  // namespace morvesta
