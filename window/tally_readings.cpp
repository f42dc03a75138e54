/*
 * Rebuilds a row's whole reading from both of its labels, so a change to either is enough,
 * provided the label already holds its new text when CaptionChanged is called.
 */
#include "window/tally_readings.h"

namespace morvesta {

TallyReadings::TallyReadings(const FormWidgets& widgets) : widgets_(widgets) {
  for (int row = 0; row <= 10; ++row) Read(row);
}

void TallyReadings::CaptionChanged(ControlRef label) {
  if (label.name == ControlName::CountText || label.name == ControlName::ProbBox) Read(label.index);
}

void TallyReadings::Read(int row) {
  const auto index = static_cast<std::int16_t>(row);
  const QString count = widgets_.At<QLabel>({ControlName::CountText, index})->text().trimmed();
  const QString share = widgets_.At<QLabel>({ControlName::ProbBox, index})->text().trimmed();
  // toInt gives 0 for a count that is empty or not a number.
  widgets_.At<PictureBox>({ControlName::CounterBar, index})
      ->SetReading(QStringLiteral("表が%1枚: %2回, %3").arg(row).arg(count, share), count.toInt());
}

}  // namespace morvesta
