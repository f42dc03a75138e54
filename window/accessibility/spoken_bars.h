// Gives each bar box what a screen reader hears of it: its row, the row's
// count and its share, as the row's labels show them (spoken_words.h has the
// words), and keeps it current as the labels change.
//
// While a run lasts, only the bar with the focus follows its row at once;
// any other catches up when the focus comes to it, or when the run ends
// (qt_window_ops.h says why).
#pragma once

#include <QMetaObject>
#include <array>

#include "platform/controls.h"
#include "window/form_builder.h"

namespace morvesta {

class TallyReadings {
 public:
  // Reads every row as the window shows it now.
  explicit TallyReadings(const FormWidgets& widgets);
  ~TallyReadings();
  TallyReadings(const TallyReadings&) = delete;
  TallyReadings& operator=(const TallyReadings&) = delete;

  // Brings the bar of `label`'s row up to date, if `label` is a count or a
  // share; any other control leaves every bar as it is. During a run
  // (`running`) a bar without the focus is left to catch up later.
  void CaptionChanged(ControlRef label, bool running);

  // Brings every bar left behind up to date; the run is over.
  void CatchUp();

 private:
  PictureBox* Bar(int row) const;
  void Read(int row);

  const FormWidgets& widgets_;
  std::array<bool, kTallyRows> behind_{};
  QMetaObject::Connection focus_;
};

}  // namespace morvesta
