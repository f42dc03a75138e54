// What a screen reader hears of each bar box: its row, the row's count and
// its share, as the row's labels show them ("表が6枚: 4回, 0.80"), kept
// current as the labels change.
#pragma once

#include "platform/controls.h"
#include "window/form_builder.h"

namespace morvesta {

class TallyReadings {
 public:
  // Reads every row as the window shows it now.
  explicit TallyReadings(const FormWidgets& widgets);

  // Brings the bar of `label`'s row up to date, if `label` is a count or a
  // share; any other control leaves every bar as it is.
  void CaptionChanged(ControlRef label);

 private:
  void Read(int row);

  const FormWidgets& widgets_;
};

}  // namespace morvesta
