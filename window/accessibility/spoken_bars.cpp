/*
 * Turns each row's count and share labels into the reading of its bar. A change is either read at
 * once or noted in behind_, and a focus change or CatchUp reads the rows noted there. Read clears
 * the note, so a row caught up once is not read again for it.
 */
#include "window/accessibility/spoken_bars.h"

#include <QApplication>

#include "window/accessibility/spoken_words.h"

namespace morvesta {

TallyReadings::TallyReadings(const FormWidgets& widgets) : widgets_(widgets) {
  for (int row = 0; row < kTallyRows; ++row) Read(row);
  focus_ = QObject::connect(qApp, &QApplication::focusChanged, [this](QWidget*, QWidget* now) {
    for (int row = 0; row < kTallyRows; ++row) {
      if (behind_[row] && now == Bar(row)) Read(row);
    }
  });
}

TallyReadings::~TallyReadings() {
  // The connection has no context object to end it, so without this the lambda would run on a
  // destroyed object.
  QObject::disconnect(focus_);
}

void TallyReadings::CaptionChanged(ControlRef label, bool running) {
  if (label.name != ControlName::CountText && label.name != ControlName::ProbBox) return;
  if (running && QApplication::focusWidget() != Bar(label.index)) {
    behind_[label.index] = true;
    return;
  }
  Read(label.index);
}

void TallyReadings::CatchUp() {
  for (int row = 0; row < kTallyRows; ++row) {
    if (behind_[row]) Read(row);
  }
}

PictureBox* TallyReadings::Bar(int row) const {
  return widgets_.At<PictureBox>({ControlName::CounterBar, static_cast<std::int16_t>(row)});
}

void TallyReadings::Read(int row) {
  behind_[row] = false;
  const auto index = static_cast<std::int16_t>(row);
  const QString count = widgets_.At<QLabel>({ControlName::CountText, index})->text().trimmed();
  const QString share = widgets_.At<QLabel>({ControlName::ProbBox, index})->text().trimmed();
  // An empty count label gives 0 here.
  Bar(row)->SetReading(BarReading(row, count, share), count.toInt());
}

}  // namespace morvesta
